// Field nodes: every typed item of the schema (a table or view column, a
// domain, a procedure parameter, an argument of an external function).
//
// A field node is filled from one row of a catalogue query by LoadFieldRow
// and renders its type as text: the domain statement, the column type clause
// of CREATE TABLE, the parameter type clause of procedures and the argument
// clause of external functions. Names are held in node form (MetaQuote of
// the trimmed catalogue name); every text is UTF-8.
//
// LoadFieldRow needs the node to hang in its owner's list already: a column
// reaches the database's domain list through its owner chain. Errors of the
// queries propagate unchanged; a scaled type code that has no precision
// raises EDatabaseError "Erreur inattendue.".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "db/character_set.h"
#include "metadata/nodes/loading_options.h"
#include "metadata/nodes/meta_node.h"

namespace tandelo {

namespace db {
class Statement;
class Transaction;
}  // namespace db

class TMetaDomain;

// The data types; the ordinal values are fixed, later types come last.
// Firebird 4 added INT128, DECFLOAT(16), DECFLOAT(34) and the two types
// with a time zone.
enum TFieldType : uint8_t {
  uftUnKnown, uftNumeric, uftChar, uftVarchar, uftCstring, uftSmallint,
  uftInteger, uftQuad, uftFloat, uftDoublePrecision, uftTimestamp, uftBlob,
  uftBlobId, uftDate, uftTime, uftInt64, uftArray, uftBoolean,
  uftInt128, uftDecFloat16, uftDecFloat34, uftTimeTZ, uftTimestampTZ,
};

// True for CHAR, VARCHAR and CSTRING.
bool IsTextType(TFieldType type);

// Catalogue text without the characters of code 32 or below (blanks, line
// breaks, tabs) at both ends.
std::string_view TrimCatalogue(std::string_view text);

// A name read from a CHAR column of the catalogue, without the padding at
// its end. Blanks at its start belong to the name: " X" and "X" are two
// tables.
std::string_view TrimCatalogueName(std::string_view name);

// One dimension of an array column or domain.
struct TArrayBound {
  int32_t LowerBound = 0;
  int32_t HigherBound = 0;
};

// The kinds of key and index a table column takes part in.
enum TTableFieldInfo { fiPrimary, fiForeign, fiIndice, fiUnique };
using TTableFieldInfos = TOptionSet<TTableFieldInfo, 4>;

// Domains: every user domain of the database (system domains left out).
inline constexpr std::string_view kDomainQuery =
    "select   FLD.RDB$FIELD_TYPE, FLD.RDB$FIELD_SCALE, FLD.RDB$FIELD_LENGTH, "
    "FLD.RDB$FIELD_PRECISION, FLD.RDB$CHARACTER_SET_ID, FLD.RDB$COLLATION_ID, "
    "COL.RDB$COLLATION_NAME, FLD.RDB$FIELD_SUB_TYPE, FLD.RDB$DEFAULT_SOURCE, "
    "FLD.RDB$FIELD_NAME, FLD.RDB$SEGMENT_LENGTH, FLD.RDB$NULL_FLAG, "
    "FLD.RDB$VALIDATION_SOURCE, FLD.RDB$DIMENSIONS from   RDB$FIELDS FLD "
    "left outer join RDB$COLLATIONS COL on (COL.RDB$CHARACTER_SET_ID = "
    "FLD.RDB$CHARACTER_SET_ID and COL.RDB$COLLATION_ID = FLD.RDB$COLLATION_ID) "
    "where   not (FLD.RDB$FIELD_NAME starting with 'RDB$') and "
    "(FLD.RDB$SYSTEM_FLAG is null or FLD.RDB$SYSTEM_FLAG <> 1)";

// Columns of one table or view; parameter 0: its catalogue name. A computed
// column keeps its collation in its field, any other column in itself. An
// identity column names its sequence, whose initial value and increment come along;
// the column before the increment tells a system domain (RDB$USER) from the
// implicit domain of a plain type. The query starts from the table's own
// columns, and the outer join keeps that order (every column has its
// field): in a database whose system indices have no statistics yet (one
// never restored), the optimizer would otherwise read every field of the
// database for each table.
inline constexpr std::string_view kColumnQuery =
    "select   FLD.RDB$FIELD_TYPE, FLD.RDB$FIELD_SCALE, FLD.RDB$FIELD_LENGTH, "
    "FLD.RDB$FIELD_PRECISION, FLD.RDB$CHARACTER_SET_ID, COL.RDB$COLLATION_ID, "
    "COL.RDB$COLLATION_NAME, FLD.RDB$FIELD_SUB_TYPE, RFR.RDB$DEFAULT_SOURCE, "
    "RFR.RDB$FIELD_NAME, FLD.RDB$SEGMENT_LENGTH, RFR.RDB$NULL_FLAG, "
    "FLD.RDB$VALIDATION_SOURCE, FLD.RDB$DIMENSIONS, RFR.RDB$FIELD_SOURCE, "
    "FLD.RDB$COMPUTED_SOURCE, RDB$VALIDATION_SOURCE, RFR.RDB$IDENTITY_TYPE, "
    "GEN.RDB$INITIAL_VALUE, RFR.RDB$GENERATOR_NAME, FLD.RDB$SYSTEM_FLAG, "
    "GEN.RDB$GENERATOR_INCREMENT from   "
    "RDB$RELATION_FIELDS RFR "
    "left outer join RDB$FIELDS FLD on (RFR.RDB$FIELD_SOURCE = "
    "FLD.RDB$FIELD_NAME) left outer join RDB$COLLATIONS COL on "
    "(COL.RDB$COLLATION_ID = iif(FLD.RDB$COMPUTED_BLR is null, "
    "RFR.RDB$COLLATION_ID, FLD.RDB$COLLATION_ID) and COL.RDB$CHARACTER_SET_ID "
    "= FLD.RDB$CHARACTER_SET_ID) left outer join RDB$GENERATORS GEN on "
    "(GEN.RDB$GENERATOR_NAME = RFR.RDB$GENERATOR_NAME) where   "
    "(RFR.RDB$RELATION_NAME = ?) order by   RFR.RDB$FIELD_POSITION, "
    "RFR.RDB$FIELD_NAME";

// Parameters of one procedure; parameter 0: its catalogue name, parameter 1:
// 0 for inputs, 1 for outputs. Columns as TMetaRoutineParameter reads them.
// A parameter declared with a domain takes the domain's default from the
// domain: only a default of the parameter's own is read.
inline constexpr std::string_view kProcedureParameterQuery =
    "select   FLD.RDB$FIELD_TYPE , FLD.RDB$FIELD_SCALE , FLD.RDB$FIELD_LENGTH , "
    "FLD.RDB$FIELD_PRECISION , FLD.RDB$CHARACTER_SET_ID , FLD.RDB$COLLATION_ID "
    ", COL.RDB$COLLATION_NAME , FLD.RDB$FIELD_SUB_TYPE , PPA.RDB$DEFAULT_SOURCE "
    ", PPA.RDB$PARAMETER_NAME , FLD.RDB$SEGMENT_LENGTH , "
    "PPA.RDB$PARAMETER_NUMBER , PPA.RDB$FIELD_SOURCE , "
    "PPA.RDB$PARAMETER_MECHANISM , PPA.RDB$RELATION_NAME , PPA.RDB$FIELD_NAME , "
    "PPA.RDB$NULL_FLAG , ACO.RDB$COLLATION_NAME , FLD.RDB$SYSTEM_FLAG  from    "
    "RDB$PROCEDURES PRO join RDB$PROCEDURE_PARAMETERS PPA on "
    "(PPA.RDB$PROCEDURE_NAME = PRO.RDB$PROCEDURE_NAME) join RDB$FIELDS FLD on "
    "(FLD.RDB$FIELD_NAME = PPA.RDB$FIELD_SOURCE) left outer join "
    "RDB$COLLATIONS COL on (FLD.RDB$COLLATION_ID = COL.RDB$COLLATION_ID and "
    "FLD.RDB$CHARACTER_SET_ID = COL.RDB$CHARACTER_SET_ID) left outer join "
    "RDB$COLLATIONS ACO on (ACO.RDB$COLLATION_ID = PPA.RDB$COLLATION_ID and "
    "ACO.RDB$CHARACTER_SET_ID = FLD.RDB$CHARACTER_SET_ID) where   "
    "(PRO.RDB$PROCEDURE_NAME = ?) and (PPA.RDB$PARAMETER_TYPE = ?) and "
    "(PRO.RDB$PACKAGE_NAME is null) and (PPA.RDB$PACKAGE_NAME is null) order "
    "by   PRO.RDB$PROCEDURE_NAME, PPA.RDB$PARAMETER_TYPE, "
    "PPA.RDB$PARAMETER_NUMBER";

// Arguments of one external function; parameter 0: its catalogue name.
// Packaged routines may share a standalone routine's name: only the
// standalone one's parameters are read, here and in the procedure query.
inline constexpr std::string_view kUDFArgumentQuery =
    "select   RDB$FIELD_TYPE, RDB$FIELD_SCALE, RDB$FIELD_LENGTH, "
    "RDB$FIELD_PRECISION, RDB$CHARACTER_SET_ID, NULL, NULL, RDB$FIELD_SUB_TYPE, "
    "NULL, RDB$ARGUMENT_POSITION, RDB$MECHANISM from   RDB$FUNCTION_ARGUMENTS "
    "where   RDB$FUNCTION_NAME = ? and RDB$PACKAGE_NAME is null order by   "
    "RDB$ARGUMENT_POSITION";

// Bounds of one array field; parameter 0: the field source's catalogue name.
inline constexpr std::string_view kArrayDimensionQuery =
    "select   RDB$LOWER_BOUND, RDB$UPPER_BOUND from   RDB$FIELD_DIMENSIONS DIM "
    "where   DIM.RDB$FIELD_NAME = ? order by   DIM.RDB$DIMENSION";

// The common part of every field: its type. SaveToDDLNode writes the
// parameter type clause (type, default, character set, collation).
class TMetaBaseField : public TMetaNode {
 public:
  explicit TMetaBaseField(TMetaNode* owner) : TMetaNode(owner) {}

  std::string_view NodeClass() const override { return "Field"; }
  TMetaNodeType NodeType() const override {
    return TMetaNodeType::MetaBaseField;
  }
  void SaveToDDLNode(std::string& stream, TDDLOptions options) const override;

  // Fills the node from the current row of `field`; `charsets` is the kept
  // character-set statement, `dimensions` the array-dimension statement.
  virtual void LoadFieldRow(db::Statement& field, db::Statement& charsets,
                            db::Statement& dimensions,
                            TCharacterSet default_charset);
  // The type in short: NUMERIC(p,s), VARCHAR(n), or the bare type name.
  virtual std::string ShortFieldType() const;
  // The type text of a type Firebird 3 lacks (INT128, NUMERIC and DECIMAL
  // beyond 18 digits, DECFLOAT, the time-zone types) when the reader is
  // older than Firebird 4.
  std::vector<std::string> UnheldBy(int reader) const override;

  uint16_t Scale() const { return FScale; }
  int16_t Length() const { return FLength; }
  int16_t Precision() const { return FPrecision; }
  TFieldType FieldType() const { return FFieldType; }
  const std::string& CharSet() const { return FCharSet; }
  const std::string& Collation() const { return FCollation; }
  int16_t SegmentLength() const { return FSegmentLength; }
  int16_t SubType() const { return FSubType; }
  int16_t BytesPerCharacter() const { return FBytesPerCharacter; }
  const std::string& DefaultValue() const { return FDefaultValue; }

  // Type from the catalogue columns (type code, scale, length, precision):
  // a scale makes the field NUMERIC with a precision derived from the code
  // when none is stored (EDatabaseError "Erreur inattendue." for a code
  // without one); an unknown code leaves the type as it was.
  void SetCatalogueType(int16_t type_code, int16_t scale, int16_t length,
                        int16_t precision);
  // Character set of a text field: `name` is the catalogue name (empty when
  // the field has none); the database default gives the empty text.
  void SetCharacterSet(std::string_view name, int16_t bytes_per_character,
                       TCharacterSet default_charset);
  // The default as the catalogue stores it ("DEFAULT 'abc'", or "= 'abc'"
  // for a procedure parameter); the stored keyword or equals sign is
  // dropped, an empty text gives no default.
  void SetDefaultSource(std::string_view stored);

  // Plain setters, for loaders of other node kinds and for tests.
  void SetFieldType(TFieldType type) { FFieldType = type; }
  void SetScale(uint16_t scale) { FScale = scale; }
  void SetLength(int16_t length) { FLength = length; }
  void SetPrecision(int16_t precision) { FPrecision = precision; }
  void SetCollation(std::string collation) { FCollation = std::move(collation); }
  // Names a set of its own (catalogue name); empty: the database default.
  void SetCharSet(std::string charset) { FCharSet = std::move(charset); }
  void SetSegmentLength(int16_t length) { FSegmentLength = length; }
  void SetSubType(int16_t sub_type) { FSubType = sub_type; }

 protected:
  // The type text: NUMERIC(p,s), DECIMAL(p,s), VARCHAR(n) in characters,
  // BLOB SUB_TYPE n SEGMENT SIZE m, or the type name. A text of character
  // set OCTETS declared as BINARY(n) or VARBINARY(n) (sub-type 1) keeps
  // that name for a reader of Firebird 4 or later; Firebird 3 knows it as
  // CHAR(n) or VARCHAR(n) CHARACTER SET OCTETS.
  std::string TypeText() const;
  // True when TypeText names BINARY or VARBINARY, which carry their set.
  bool WrittenAsBinary() const;
  // " CHARACTER SET <name>" for a field that names its own set and whose
  // type text does not carry it; empty otherwise.
  std::string CharacterSetClause() const;
  // Steps common to every kind: type, character set, collation, sub-type
  // and default, from columns 0 to 8.
  void LoadBaseColumns(db::Statement& field, db::Statement& charsets,
                       TCharacterSet default_charset);

  uint16_t FScale = 0;            // absolute value of the catalogue scale
  int16_t FLength = 0;            // length in bytes
  int16_t FPrecision = 0;         // precision of exact numerics
  TFieldType FFieldType = uftUnKnown;
  std::string FCharSet;           // empty: none, or the database default
  std::string FCollation;         // node form; empty: none, or the set's default
  int16_t FSegmentLength = 0;     // blob segment size
  int16_t FSubType = 0;           // 1 NUMERIC / 2 DECIMAL; blob sub-type
  int16_t FBytesPerCharacter = 1; // of the character set; 1 for non-text
  std::string FDefaultValue;      // default expression, keyword dropped
};

// A named field: view column, procedure parameter, and the base of table
// columns and domains. SaveToDDL writes the name, a blank and the clause.
class TMetaField : public TMetaBaseField {
 public:
  explicit TMetaField(TMetaNode* owner) : TMetaBaseField(owner) {}

  TMetaNodeType NodeType() const override { return TMetaNodeType::MetaField; }
  void SaveToDDL(std::string& stream, TDDLOptions options) const override;
  void LoadFieldRow(db::Statement& field, db::Statement& charsets,
                    db::Statement& dimensions,
                    TCharacterSet default_charset) override;
};

// A parameter of a stored procedure or of a PSQL function, as declared: a
// TYPE OF COLUMN reference, a domain (TYPE OF or not, a system domain such
// as RDB$USER included), or a data type with its character set and
// collation; then NOT NULL and a collation named over the domain's.
// LoadFieldRow reads columns 0 to 10 as the other field queries, then 11 the
// position, 12 the field source, 13 the mechanism (1: TYPE OF), 14 the
// relation and 15 the column of TYPE OF COLUMN, 16 the null flag, 17 the
// collation the parameter itself names and 18 the system flag of the field
// source. SaveToDDLNode writes the type clause and the default.
class TMetaRoutineParameter : public TMetaField {
 public:
  explicit TMetaRoutineParameter(TMetaNode* owner) : TMetaField(owner) {}

  void SaveToDDLNode(std::string& stream, TDDLOptions options) const override;
  void LoadFieldRow(db::Statement& field, db::Statement& charsets,
                    db::Statement& dimensions,
                    TCharacterSet default_charset) override;

  // The type clause; with `resolve_columns` a TYPE OF COLUMN reference is
  // written as the column's present type instead (for routines created
  // before the tables).
  void SaveTypeToDDL(std::string& stream, bool resolve_columns) const;
  // The name, a blank, the type clause and the default.
  void SaveDeclarationToDDL(std::string& stream, bool resolve_columns) const;

  // The domain the parameter is declared with (node form); empty for none.
  const std::string& DomainName() const { return FDomainName; }
  // True for TYPE OF <domain> and TYPE OF COLUMN.
  bool TypeOf() const { return FTypeOf; }
  // The column of TYPE OF COLUMN, as "<table>.<column>" in node form; empty
  // for none.
  const std::string& ColumnName() const { return FColumnName; }
  bool NotNull() const { return FNotNull; }
  // The collation the parameter names over its domain's; empty for none.
  const std::string& ArgumentCollation() const { return FArgumentCollation; }

  // Plain setters, for tests.
  void SetDomainName(std::string domain) { FDomainName = std::move(domain); }
  void SetTypeOf(bool type_of) { FTypeOf = type_of; }
  void SetColumnName(std::string column) { FColumnName = std::move(column); }
  void SetNotNull(bool not_null) { FNotNull = not_null; }
  void SetArgumentCollation(std::string collation) {
    FArgumentCollation = std::move(collation);
  }

 protected:
  // The default as the declaration writes it, after the type clause.
  virtual void SaveDefaultToDDL(std::string& stream) const;

  std::string FDomainName;
  bool FTypeOf = false;
  std::string FColumnName;
  bool FNotNull = false;
  std::string FArgumentCollation;
};

class TMetaProcInField : public TMetaRoutineParameter {
 public:
  explicit TMetaProcInField(TMetaNode* owner) : TMetaRoutineParameter(owner) {}
  std::string_view NodeClass() const override { return "Input parameter"; }
  TMetaNodeType NodeType() const override {
    return TMetaNodeType::MetaProcInField;
  }
};

class TMetaProcOutField : public TMetaRoutineParameter {
 public:
  explicit TMetaProcOutField(TMetaNode* owner) : TMetaRoutineParameter(owner) {}
  std::string_view NodeClass() const override { return "Output parameter"; }
  TMetaNodeType NodeType() const override {
    return TMetaNodeType::MetaProcOutField;
  }
};

// A table column (and, through TMetaDomain, a domain). SaveToDDLNode writes
// the column type clause: domain name, COMPUTED BY, or type with array
// bounds and character set; then the identity clause, default, NOT NULL,
// check and collation.
class TMetaTableField : public TMetaField {
 public:
  explicit TMetaTableField(TMetaNode* owner) : TMetaField(owner) {}
  std::string_view NodeClass() const override { return "Column"; }

  TMetaNodeType NodeType() const override {
    return TMetaNodeType::MetaTableField;
  }
  // Beside what its type needs: the identity options Firebird 3 lacks
  // (GENERATED ALWAYS, an increment other than 1).
  std::vector<std::string> UnheldBy(int reader) const override;
  void SaveToDDLNode(std::string& stream, TDDLOptions options) const override;
  void LoadFieldRow(db::Statement& field, db::Statement& charsets,
                    db::Statement& dimensions,
                    TCharacterSet default_charset) override;
  // The short type followed by the array bounds, if any.
  std::string ShortFieldType() const override;

  bool NotNull() const { return FNotNull; }
  // The linked user domain; nullptr when the column has none.
  TMetaDomain* Domain() const;
  // The system domain the column is declared with (RDB$USER), node form;
  // empty for none. Its stored length and character set would not give its
  // type back, so the column names it.
  const std::string& SystemDomain() const { return FSystemDomain; }
  void SetSystemDomain(std::string domain) { FSystemDomain = std::move(domain); }
  int32_t DomainIndex() const { return FDomain; }
  TTableFieldInfos FieldInfos() const { return FInfos; }
  const std::string& ComputedSource() const { return FComputedSource; }
  // A computed column whose expression reads another table or a view: the
  // table is created with a placeholder expression and the real one is set
  // once every table and view exists (SaveToComputedDDL).
  bool ComputedAfterTables() const { return FComputedAfterTables; }
  void SetComputedAfterTables(bool later) { FComputedAfterTables = later; }
  // The other tables and the views that expression reads (node form).
  const std::vector<std::string>& ComputedReads() const { return FComputedReads; }
  void AddComputedRead(std::string relation) {
    FComputedAfterTables = true;
    FComputedReads.push_back(std::move(relation));
  }
  // "ALTER TABLE <table> ALTER <column> TYPE <type> COMPUTED BY <source>;".
  void SaveToComputedDDL(std::string& stream) const;
  std::string AsComputedDDL() const;
  const std::string& ValidationSource() const { return FValidationSource; }
  int ArrayBoundsCount() const { return static_cast<int>(FArrayBounds.size()); }
  const TArrayBound& ArrayBounds(int i) const;

  // Records that the column takes part in a key or index of that kind.
  void AddFieldInfo(TTableFieldInfo info) { FInfos.Include(info); }

  // Identity columns: the column takes its values from a sequence of its
  // own unless a value is given.
  bool IsIdentity() const { return FIdentityType >= 0; }
  // RDB$IDENTITY_TYPE: 0 ALWAYS, 1 BY DEFAULT; -1 for an ordinary column.
  int16_t IdentityType() const { return FIdentityType; }
  // The initial value of the column's sequence, as stored.
  int64_t IdentityStart() const { return FIdentityStart; }
  // Where the sequence stood (its current value) when the schema was loaded.
  int64_t IdentityValue() const { return FIdentityValue; }
  const std::string& IdentitySequence() const { return FIdentitySequence; }
  // Reads where the column's sequence stands, with a statement of its own in
  // `transaction`; nothing for an ordinary column.
  void LoadIdentityValue(db::Transaction& transaction);
  // "ALTER TABLE <table> ALTER COLUMN <column> RESTART WITH <n>;": puts
  // the sequence where it stood on the source, so that the next row
  // continues after the rows copied with their own values (n as the reader
  // takes it, TSequenceRules).
  void SaveToRestartDDL(std::string& stream) const;
  std::string AsRestartDDL() const;

  // Plain setters, for tests.
  void SetNotNull(bool not_null) { FNotNull = not_null; }
  void SetIdentity(int16_t type, int64_t start, int64_t value, int32_t increment = 1) {
    FIdentityType = type;
    FIdentityStart = start;
    FIdentityValue = value;
    FIdentityIncrement = increment;
  }
  void SetDomainIndex(int32_t domain) { FDomain = domain; }
  void SetComputedSource(std::string source) {
    FComputedSource = std::move(source);
  }
  void SetValidationSource(std::string source) {
    FValidationSource = std::move(source);
  }
  void AddArrayBound(int32_t lower, int32_t higher) {
    FArrayBounds.push_back({lower, higher});
  }

 protected:
  // " [l:h,l:h]" for an array, empty otherwise.
  std::string ArrayBoundsText() const;
  // Whether a computed column's type can be declared (see SaveComputedToDDL).
  bool DeclaresComputedType() const;
  // The declared type of a computed column, its character set included,
  // then " COMPUTED BY " and `source`.
  void SaveComputedToDDL(std::string& stream, std::string_view source) const;

  bool FNotNull = false;
  int32_t FDomain = -1;             // position in the domain list; -1: none
  std::string FSystemDomain;        // a system domain, node form; or empty
  TTableFieldInfos FInfos;
  std::string FValidationSource;    // check text (domain: with CHECK)
  std::string FComputedSource;      // computed-by expression as stored
  bool FComputedAfterTables = false;
  std::vector<std::string> FComputedReads;
  std::vector<TArrayBound> FArrayBounds;
  int16_t FIdentityType = -1;       // -1: not an identity column
  int64_t FIdentityStart = 0;       // RDB$INITIAL_VALUE of the column's sequence
  int32_t FIdentityIncrement = 1;   // its RDB$GENERATOR_INCREMENT
  int64_t FIdentityValue = 0;       // its value when loaded
  std::string FIdentitySequence;    // the sequence, catalogue form
};

// A user domain, held in the database's list 0. Both DDL operations write
// "CREATE DOMAIN name AS <column type clause>;".
class TMetaDomain : public TMetaTableField {
 public:
  explicit TMetaDomain(TMetaNode* owner) : TMetaTableField(owner) {}

  std::string_view NodeClass() const override { return "Domain"; }
  TMetaNodeType NodeType() const override { return TMetaNodeType::MetaDomain; }
  void SaveToDDLNode(std::string& stream, TDDLOptions options) const override;
  void SaveToDDL(std::string& stream, TDDLOptions options) const override;
};

// An argument of an external function, named "Field <position>". Its DDL is
// the argument clause alone, without a name.
class TMetaUDFField : public TMetaBaseField {
 public:
  explicit TMetaUDFField(TMetaNode* owner) : TMetaBaseField(owner) {}
  std::string_view NodeClass() const override { return "Argument"; }

  TMetaNodeType NodeType() const override {
    return TMetaNodeType::MetaUDFField;
  }
  void SaveToDDLNode(std::string& stream, TDDLOptions options) const override;
  void LoadFieldRow(db::Statement& field, db::Statement& charsets,
                    db::Statement& dimensions,
                    TCharacterSet default_charset) override;

  int16_t Position() const { return FPosition; }
  int16_t Mechanism() const { return FMechanism; }

  // Plain setters, for tests.
  void SetPosition(int16_t position);
  void SetMechanism(int16_t mechanism) { FMechanism = mechanism; }

 private:
  int16_t FPosition = 0;   // argument position
  int16_t FMechanism = 0;  // -1 FREE_IT, 0 by value, 2 by descriptor
};

}  // namespace tandelo
