#include "metadata/nodes/meta_field.h"

#include <cstdlib>
#include <stdexcept>

#include "db/ascii_text.h"
#include "db/database_error.h"
#include "db/statement.h"
#include "db/transaction.h"
#include "metadata/names/identifier_quoting.h"
#include "metadata/names/sql_text.h"
#include "metadata/nodes/charset_lookup.h"
#include "metadata/nodes/field_types.h"
#include "metadata/nodes/meta_database.h"
#include "metadata/nodes/meta_generator.h"

namespace tandelo {

namespace {

// Catalogue columns of the field queries, by position.
enum FieldColumn {
  kTypeCode = 0, kScale, kLength, kPrecision, kCharsetId, kCollationId,
  kCollationName, kSubType, kDefaultSource, kName, kSegmentLength, kNullFlag,
  kValidationSource, kDimensions, kFieldSource, kComputedSource,
  kRelationValidationSource, kIdentityType, kIdentityStart, kIdentitySequence,
  kSystemFlag, kIdentityIncrement,
};
// The argument query has the position and mechanism where names stand.
constexpr int kArgumentPosition = kName, kMechanism = kSegmentLength;

constexpr int16_t kTextBlob = 1;  // blob sub-type of text
// The sub-type Firebird 4 gives a CHAR or VARCHAR of OCTETS declared as
// BINARY or VARBINARY (0: declared with its character set).
constexpr int16_t kBinaryText = 1;

std::string_view TypeName(TFieldType type) { return kFieldTypeNames[type]; }

const TTypeCode* FindTypeCode(int16_t code) {
  for (const TTypeCode& entry : kTypeCodes)
    if (entry.Code == code) return &entry;
  return nullptr;
}

}  // namespace

bool IsTextType(TFieldType type) {
  return type == uftChar || type == uftVarchar || type == uftCstring;
}

std::string_view TrimCatalogue(std::string_view text) {
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

std::string_view TrimCatalogueName(std::string_view name) {
  while (!name.empty() && static_cast<unsigned char>(name.back()) <= 32) name.remove_suffix(1);
  return name;
}

// --- TMetaBaseField ---------------------------------------------------------

void TMetaBaseField::SetCatalogueType(int16_t type_code, int16_t scale,
                                      int16_t length, int16_t precision) {
  FScale = static_cast<uint16_t>(std::abs(scale));
  FLength = length;
  FPrecision = precision;
  const TTypeCode* code = FindTypeCode(type_code);
  if (FScale != 0) {
    FFieldType = uftNumeric;
    if (FPrecision == 0) {
      if (code == nullptr || code->ScaledPrecision == 0)
        throw EDatabaseError("Erreur inattendue.");
      FPrecision = code->ScaledPrecision;
    }
  } else if (code != nullptr) {
    FFieldType = code->Type;
  }
}

void TMetaBaseField::SetCharacterSet(std::string_view name,
                                     int16_t bytes_per_character,
                                     TCharacterSet default_charset) {
  FBytesPerCharacter = bytes_per_character;
  FCharSet = name == CharacterSetName(default_charset) ? std::string()
                                                       : std::string(name);
}

void TMetaBaseField::SetDefaultSource(std::string_view stored) {
  // The catalogue keeps the clause as written: "DEFAULT " and the value, or,
  // for a procedure parameter declared with "= value", the equals sign.
  std::string_view source = TrimCatalogue(stored);
  if (!source.empty() && source.front() == '=')
    FDefaultValue = std::string(TrimCatalogue(source.substr(1)));
  else
    FDefaultValue = source.size() > 8 ? std::string(source.substr(8)) : "";
}

void TMetaBaseField::LoadBaseColumns(db::Statement& field,
                                     db::Statement& charsets,
                                     TCharacterSet default_charset) {
  SetCatalogueType(field.AsInt16(kTypeCode), field.AsInt16(kScale),
                   field.AsInt16(kLength), field.AsInt16(kPrecision));
  FSubType = field.AsInt16(kSubType);
  // NUMERIC(15,0) and DECIMAL(3,0) are stored in an integer type with scale
  // 0 (NUMERIC(38,0) in an INT128); the sub-type (1 NUMERIC, 2 DECIMAL) tells them from a plain SMALLINT,
  // INTEGER or BIGINT, and they keep their declaration and precision.
  if ((FFieldType == uftSmallint || FFieldType == uftInteger ||
       FFieldType == uftInt64 || FFieldType == uftInt128) &&
      (FSubType == 1 || FSubType == 2) && FPrecision > 0)
    FFieldType = uftNumeric;
  FBytesPerCharacter = 1;
  // Text blobs keep their character set too: their bytes are copied as they
  // are, so the target column must read them in the same set.
  const bool text_blob = FFieldType == uftBlob && FSubType == kTextBlob;
  if ((IsTextType(FFieldType) || text_blob) && !field.IsNull(kCharsetId)) {
    auto charset = LookUpCharacterSet(charsets, field.AsInt16(kCharsetId));
    if (charset)
      SetCharacterSet(charset->Name, charset->BytesPerCharacter,
                      default_charset);
    if (text_blob) FBytesPerCharacter = 1;
    if (!field.IsNull(kCollationId) && field.AsInt16(kCollationId) != 0)
      FCollation = MetaQuote(TrimCatalogueName(field.AsString(kCollationName)));
  }
  if (!field.IsNull(kDefaultSource))
    SetDefaultSource(field.AsBlobText(kDefaultSource));
}

void TMetaBaseField::LoadFieldRow(db::Statement& field, db::Statement& charsets,
                                  db::Statement&,
                                  TCharacterSet default_charset) {
  LoadBaseColumns(field, charsets, default_charset);
}

std::vector<std::string> TMetaBaseField::UnheldBy(int reader) const {
  const bool wide_numeric = FFieldType == uftNumeric && FPrecision > kMostDigitsInBigint;
  if (kFieldTypeSince[FFieldType] > reader || (wide_numeric && reader < 4))
    return {TypeText()};
  return {};
}

bool TMetaBaseField::WrittenAsBinary() const {
  return (FFieldType == uftChar || FFieldType == uftVarchar) && FCharSet == "OCTETS" &&
         FSubType == kBinaryText && ReaderMajorVersion() >= 4;
}

std::string TMetaBaseField::CharacterSetClause() const {
  if (FCharSet.empty() || WrittenAsBinary()) return {};
  return " CHARACTER SET " + FCharSet;
}

std::string TMetaBaseField::TypeText() const {
  if (FFieldType == uftNumeric)
    return std::string(FSubType == 2 ? "DECIMAL(" : "NUMERIC(") +
           std::to_string(FPrecision) + "," + std::to_string(FScale) + ")";
  if (IsTextType(FFieldType)) {
    // A character set the catalogue gives no width for counts as one byte.
    const int width = FBytesPerCharacter > 0 ? FBytesPerCharacter : 1;
    const std::string_view name = !WrittenAsBinary()        ? TypeName(FFieldType)
                                  : FFieldType == uftChar ? "BINARY"
                                                          : "VARBINARY";
    return std::string(name) + "(" + std::to_string(FLength / width) + ")";
  }
  if (FFieldType == uftBlob)
    return "BLOB SUB_TYPE " + std::to_string(FSubType) + " SEGMENT SIZE " +
           std::to_string(FSegmentLength);
  return std::string(TypeName(FFieldType));
}

std::string TMetaBaseField::ShortFieldType() const {
  if (FFieldType == uftNumeric || IsTextType(FFieldType)) return TypeText();
  return std::string(TypeName(FFieldType));
}

// The server wants the character set and collation before the default.
void TMetaBaseField::SaveToDDLNode(std::string& stream, TDDLOptions) const {
  stream += TypeText();
  if (IsTextType(FFieldType)) {
    stream += CharacterSetClause();
    if (!FCollation.empty()) stream += " COLLATE " + FCollation;
  }
  if (!FDefaultValue.empty())
    stream += " DEFAULT " + SpliceableText(CodeForReader(FDefaultValue));
}

// --- TMetaField -------------------------------------------------------------

void TMetaField::SaveToDDL(std::string& stream, TDDLOptions options) const {
  stream += Name();
  stream += ' ';
  SaveToDDLNode(stream, options);
}

void TMetaField::LoadFieldRow(db::Statement& field, db::Statement& charsets,
                              db::Statement& dimensions,
                              TCharacterSet default_charset) {
  TMetaBaseField::LoadFieldRow(field, charsets, dimensions, default_charset);
  FName = MetaQuote(TrimCatalogueName(field.AsString(kName)));
  FSegmentLength = field.AsInt16(kSegmentLength);
}

// --- TMetaRoutineParameter ------------------------------------------------

namespace {

// Columns of the routine parameter queries after those of every field.
enum ParameterColumn {
  kParameterFieldSource = 12, kParameterMechanism, kParameterRelation,
  kParameterColumn, kParameterNullFlag, kParameterCollation,
  kParameterSystemFlag,
};
// RDB$PARAMETER_MECHANISM and RDB$ARGUMENT_MECHANISM of TYPE OF.
constexpr int16_t kTypeOfMechanism = 1;

std::string TrimmedText(db::Statement& row, int column) {
  return row.IsNull(column) ? std::string()
                            : std::string(TrimCatalogueName(row.AsString(column)));
}

}  // namespace

void TMetaRoutineParameter::LoadFieldRow(db::Statement& field,
                                         db::Statement& charsets,
                                         db::Statement& dimensions,
                                         TCharacterSet default_charset) {
  TMetaField::LoadFieldRow(field, charsets, dimensions, default_charset);
  FTypeOf = field.AsInt16(kParameterMechanism) == kTypeOfMechanism;
  FNotNull = field.AsInt16(kParameterNullFlag) == 1;
  FArgumentCollation = MetaQuote(TrimmedText(field, kParameterCollation));
  const std::string relation = TrimmedText(field, kParameterRelation);
  FColumnName = relation.empty() ? std::string()
                                 : MetaQuote(relation) + "." +
                                       MetaQuote(TrimmedText(field, kParameterColumn));
  // The server names the implicit domain of a plain type RDB$<n>; a system
  // domain (RDB$USER) is named as the domain it is, since its stored length
  // and character set would not give its type back.
  const std::string source = TrimmedText(field, kParameterFieldSource);
  const bool system_domain = field.AsInt16(kParameterSystemFlag) == 1;
  FDomainName = source.compare(0, 4, "RDB$") == 0 && !system_domain
                    ? std::string()
                    : MetaQuote(source);
}

void TMetaRoutineParameter::SaveTypeToDDL(std::string& stream,
                                          bool resolve_columns) const {
  std::string collation = FArgumentCollation;
  if (!FColumnName.empty() && !resolve_columns) {
    stream += "TYPE OF COLUMN ";
    stream += FColumnName;
  } else if (!FDomainName.empty() && FColumnName.empty()) {
    if (FTypeOf) stream += "TYPE OF ";
    stream += FDomainName;
  } else {
    stream += TypeText();
    if (IsTextType(FFieldType) || FFieldType == uftBlob) stream += CharacterSetClause();
    // A plain type keeps its collation in its implicit domain; one over a
    // domain or a column names it on the parameter.
    if ((IsTextType(FFieldType) || FFieldType == uftBlob) && !FCollation.empty())
      collation = FCollation;
  }
  if (FNotNull) stream += " NOT NULL";
  if (!collation.empty()) stream += " COLLATE " + collation;
}

void TMetaRoutineParameter::SaveDefaultToDDL(std::string& stream) const {
  if (!FDefaultValue.empty())
    stream += " DEFAULT " + SpliceableText(CodeForReader(FDefaultValue));
}

void TMetaRoutineParameter::SaveDeclarationToDDL(std::string& stream,
                                                 bool resolve_columns) const {
  stream += Name();
  stream += ' ';
  SaveTypeToDDL(stream, resolve_columns);
  SaveDefaultToDDL(stream);
}

void TMetaRoutineParameter::SaveToDDLNode(std::string& stream, TDDLOptions) const {
  SaveTypeToDDL(stream, false);
  SaveDefaultToDDL(stream);
}

// --- TMetaTableField --------------------------------------------------------

TMetaDomain* TMetaTableField::Domain() const {
  if (FDomain < 0) return nullptr;
  return &GetDatabase().Domains(FDomain);
}

const TArrayBound& TMetaTableField::ArrayBounds(int i) const {
  if (i < 0 || i >= ArrayBoundsCount())
    throw std::logic_error(std::to_string(i) + " " + std::string(NodeClass()));
  return FArrayBounds[static_cast<size_t>(i)];
}

void TMetaTableField::LoadFieldRow(db::Statement& field,
                                   db::Statement& charsets,
                                   db::Statement& dimensions,
                                   TCharacterSet default_charset) {
  TMetaField::LoadFieldRow(field, charsets, dimensions, default_charset);
  FNotNull = field.AsInt16(kNullFlag) == 1;
  FDomain = -1;
  const bool domain = NodeType() == TMetaNodeType::MetaDomain;
  std::string source;  // the field source: the domain, implicit or not
  if (domain) {
    source = std::string(TrimCatalogueName(field.AsString(kName)));
  } else {
    source = std::string(TrimCatalogueName(field.AsString(kFieldSource)));
    TMetaDatabase& database = GetDatabase();
    if (database.OIDDatabases.Contains(OIDDomain) &&
        !field.IsNull(kFieldSource) && source.compare(0, 4, "RDB$") != 0)
      FDomain = database.FindDomainIndex(MetaQuote(source));
    if (source.compare(0, 4, "RDB$") == 0 && field.AsInt16(kSystemFlag) == 1)
      FSystemDomain = MetaQuote(source);
    FComputedSource = field.IsNull(kComputedSource)
                          ? std::string()
                          : field.AsBlobText(kComputedSource);
    if (!field.IsNull(kIdentityType)) {
      FIdentityType = field.AsInt16(kIdentityType);
      FIdentityStart = field.AsInt64(kIdentityStart);
      FIdentityIncrement = field.IsNull(kIdentityIncrement) ? 1 : field.AsInt32(kIdentityIncrement);
      FIdentitySequence =
          std::string(TrimCatalogueName(field.AsString(kIdentitySequence)));
    }
  }
  if (FDomain < 0 || Domain()->ValidationSource().empty())
    FValidationSource = field.IsNull(kValidationSource)
                            ? std::string()
                            : field.AsBlobText(kValidationSource);
  const int count = field.AsInt16(kDimensions);
  if (count > 0) {
    dimensions.SetParam(0, source);
    dimensions.Open();
    for (; !dimensions.Eof() && ArrayBoundsCount() < count; dimensions.Next())
      AddArrayBound(dimensions.AsInt32(0), dimensions.AsInt32(1));
    dimensions.Close();
  }
}

std::vector<std::string> TMetaTableField::UnheldBy(int reader) const {
  std::vector<std::string> unheld = TMetaField::UnheldBy(reader);
  if (reader >= 4 || !IsIdentity()) return unheld;
  if (FIdentityType == 0) unheld.emplace_back("GENERATED ALWAYS AS IDENTITY");
  if (FIdentityIncrement != 1)
    unheld.push_back("identity INCREMENT BY " + std::to_string(FIdentityIncrement));
  return unheld;
}

void TMetaTableField::LoadIdentityValue(db::Transaction& transaction) {
  if (!IsIdentity()) return;
  db::Statement value(transaction);
  value.SetSQL("select gen_id(" + MetaQuote(FIdentitySequence) +
               ", 0) from rdb$database");
  value.Open();
  FIdentityValue = value.AsInt64(0);
}

void TMetaTableField::SaveToRestartDDL(std::string& stream) const {
  stream += "ALTER TABLE ";
  stream += Parent() != nullptr ? Parent()->Name() : std::string();
  stream += " ALTER COLUMN ";
  stream += Name();
  stream += " RESTART WITH ";
  stream += std::to_string(SequenceRules(*this).RestartWith(FIdentityValue, FIdentityIncrement));
  stream += ';';
}

std::string TMetaTableField::AsRestartDDL() const {
  std::string stream;
  SaveToRestartDDL(stream);
  return stream;
}

std::string TMetaTableField::ArrayBoundsText() const {
  std::string text;
  for (const TArrayBound& bound : FArrayBounds) {
    text += text.empty() ? " [" : ",";
    text += std::to_string(bound.LowerBound) + ":" +
            std::to_string(bound.HigherBound);
  }
  if (!text.empty()) text += "]";
  return text;
}

// A scaled number of sub-type 0 was never declared (NUMERIC and DECIMAL
// set 1 and 2): its type is the expression's, which a server of the
// source's version derives again from the same expression. A server of
// another version derives types by other rules (Firebird 4 makes
// NUMERIC(38,2) of what Firebird 3 made NUMERIC(18,2), and NUMERIC or
// DECIMAL of its sub-type 0), so for it the stored type is declared, as
// NUMERIC: the clients read the numbers they read. A text with a collation
// other than its set's default is left to the expression all the same: no
// declared type of a computed column can name it; it came from the
// expression's collated operand, and comes back from it.
bool TMetaTableField::DeclaresComputedType() const {
  return FFieldType != uftUnKnown && !(IsTextType(FFieldType) && FLength == 0) &&
         !(FFieldType == uftNumeric && FSubType == 0 &&
           ReaderMajorVersion() == CatalogueMajorVersion()) &&
         !((IsTextType(FFieldType) || FFieldType == uftBlob) && !FCollation.empty());
}

// The type is written out: without it the server derives one from the
// expression, which need not be the declared one (NUMERIC(18, 2) of an
// expression that gives NUMERIC(18, 1) would round differently), and a
// text keeps its character set. A text of no length cannot be declared and
// is left to the expression.
void TMetaTableField::SaveComputedToDDL(std::string& stream,
                                        std::string_view source) const {
  if (DeclaresComputedType()) {
    stream += TypeText();
    if (IsTextType(FFieldType) || FFieldType == uftBlob) stream += CharacterSetClause();
    stream += ' ';
  }
  stream += "COMPUTED BY ";
  stream += SpliceableText(CodeForReader(source));
}

void TMetaTableField::SaveToComputedDDL(std::string& stream) const {
  stream += "ALTER TABLE ";
  stream += Parent() != nullptr ? Parent()->Name() : std::string();
  stream += " ALTER ";
  stream += Name();
  stream += DeclaresComputedType() ? " TYPE " : " ";
  SaveComputedToDDL(stream, FComputedSource);
  stream += ';';
}

std::string TMetaTableField::AsComputedDDL() const {
  std::string stream;
  SaveToComputedDDL(stream);
  return stream;
}

std::string TMetaTableField::ShortFieldType() const {
  return TMetaBaseField::ShortFieldType() + ArrayBoundsText();
}

void TMetaTableField::SaveToDDLNode(std::string& stream, TDDLOptions) const {
  if (FDomain >= 0) {
    stream += Domain()->Name();
  } else if (!FSystemDomain.empty()) {
    stream += FSystemDomain;
  } else if (!FComputedSource.empty()) {
    SaveComputedToDDL(stream, FComputedAfterTables ? "(NULL)" : FComputedSource);
  } else {
    stream += TypeText();
    stream += ArrayBoundsText();
    if (IsTextType(FFieldType) || FFieldType == uftBlob) stream += CharacterSetClause();
  }
  if (IsIdentity()) {
    // The sequence keeps the source's initial value and increment; where it
    // stands now is set after the data (SaveToRestartDDL).
    stream += FIdentityType == 0 ? " GENERATED ALWAYS AS IDENTITY"
                                 : " GENERATED BY DEFAULT AS IDENTITY";
    std::string options;
    if (FIdentityStart != SequenceRules(*this).DefaultInitialValue())
      options += "START WITH " + std::to_string(FIdentityStart);
    if (FIdentityIncrement != 1)
      options += (options.empty() ? "" : " ") + std::string("INCREMENT BY ") +
                 std::to_string(FIdentityIncrement);
    if (!options.empty()) stream += " (" + options + ")";
  }
  if (!FDefaultValue.empty()) {
    // The server keeps a line comment between a domain's default and its
    // check in both texts: written once, it comes back as it was.
    std::string_view value = FDefaultValue;
    const size_t comment = TrailingLineComment(value);
    if (comment != std::string_view::npos && !FNotNull &&
        std::string_view(FValidationSource).starts_with(value.substr(comment)))
      value = TrimCatalogue(value.substr(0, comment));
    stream += " DEFAULT " + SpliceableText(CodeForReader(value));
  }
  if (FNotNull) stream += " NOT NULL";
  // A domain takes its check before its collation, so the check goes first.
  if (!FValidationSource.empty())
    stream += " " + SpliceableText(CodeForReader(FValidationSource));
  // A column names its own collation over its domain's, and a text blob has
  // one as a text has.
  if (FComputedSource.empty() && !FCollation.empty() &&
      (IsTextType(FFieldType) || FFieldType == uftBlob))
    stream += " COLLATE " + FCollation;
}

// --- TMetaDomain ------------------------------------------------------------

void TMetaDomain::SaveToDDLNode(std::string& stream,
                                TDDLOptions options) const {
  stream += "CREATE DOMAIN " + Name() + " AS ";
  TMetaTableField::SaveToDDLNode(stream, options);
  stream += ";";
}

void TMetaDomain::SaveToDDL(std::string& stream, TDDLOptions options) const {
  SaveToDDLNode(stream, options);
}

// --- TMetaUDFField ----------------------------------------------------------

void TMetaUDFField::SetPosition(int16_t position) {
  FPosition = position;
  FName = "Field " + std::to_string(position);
}

void TMetaUDFField::LoadFieldRow(db::Statement& field, db::Statement& charsets,
                                 db::Statement& dimensions,
                                 TCharacterSet default_charset) {
  TMetaBaseField::LoadFieldRow(field, charsets, dimensions, default_charset);
  SetPosition(field.AsInt16(kArgumentPosition));
  FMechanism = field.AsInt16(kMechanism);
}

void TMetaUDFField::SaveToDDLNode(std::string& stream,
                                  TDDLOptions options) const {
  if (FFieldType == uftBlob)
    stream += "BLOB";
  else
    TMetaBaseField::SaveToDDLNode(stream, options);
  // A negative mechanism is a result the function allocates; 5 is a
  // reference that may be NULL (a blob argument keeps its plain form).
  // Without their words a copy would pass the value another way than the
  // module expects.
  switch (FMechanism) {
    case -2: stream += " BY DESCRIPTOR FREE_IT"; break;
    case -1: stream += " FREE_IT"; break;
    case 0: stream += " BY VALUE"; break;
    case 2: stream += " BY DESCRIPTOR"; break;
    case 5:
      if (FFieldType != uftBlob) stream += " NULL";
      break;
    default: break;
  }
}

// --- TMetaDatabase: domains -------------------------------------------------

TMetaDomain& TMetaDatabase::Domains(int i) const {
  return Child<TMetaDomain>(kDomains, i);
}

int TMetaDatabase::FindDomainIndex(std::string_view name) const {
  for (int i = 0; i < DomainsCount(); ++i)
    if (Domains(i).Name() == name) return i;
  throw std::runtime_error("Domain " + std::string(name) + " not found.");
}

TMetaDomain* TMetaDatabase::FindDomainName(std::string_view name) const {
  for (int i = 0; i < DomainsCount(); ++i)
    if (SameIgnoringAsciiCase(Domains(i).Name(), name)) return &Domains(i);
  return nullptr;
}

}  // namespace tandelo
