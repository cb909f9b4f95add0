// TMetaFunction: one stored function written in PSQL, with its arguments,
// its result and the EXECUTE grants on it.
//
// The node hangs in the database's function list; external functions
// (declared from a module) are TMetaUDF nodes instead, and the functions of a
// package come with the package. Like a procedure, a function renders a
// CREATE OR ALTER statement with its real arguments and an empty body, which
// the clone run and the script execute before the tables, and an ALTER
// statement with the stored body, executed at the end: every function then
// exists with its final signature before any object that calls one.
//
// An argument typed after a table column (TYPE OF COLUMN) cannot be declared
// before its table exists, so the empty text gives it the column's present
// type and the ALTER text restores the reference. Rendering cannot fail.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "db/character_set.h"
#include "metadata/nodes/external_code.h"
#include "metadata/nodes/meta_field.h"
#include "metadata/nodes/meta_node.h"

namespace tandelo {

namespace db {
class Statement;
}

class TMetaFunctionGrant;

// The user's PSQL and external-engine functions outside packages (the
// functions of modules declared as UDFs are not among them), in name order.
// Columns: 0 name, 1 source, 2 deterministic flag, 3 external engine,
// 4 entry point.
inline constexpr std::string_view kFunctionListQuery =
    "select   RDB$FUNCTION_NAME, RDB$FUNCTION_SOURCE, RDB$DETERMINISTIC_FLAG, "
    "RDB$ENGINE_NAME, RDB$ENTRYPOINT "
    "from   RDB$FUNCTIONS where   ((RDB$SYSTEM_FLAG is null) or "
    "(RDB$SYSTEM_FLAG = 0)) and   (RDB$MODULE_NAME is null) and "
    "(RDB$PACKAGE_NAME is null) order by   "
    "RDB$FUNCTION_NAME";

// The arguments of one PSQL function outside packages, its result (position
// 0) first. Parameter 0: the function's catalogue name. Columns 0 to 10 as
// the other field queries (type, scale, length, precision, character set,
// collation id and name, sub-type, default source, name, segment length),
// then 11 position, 12 field source, 13 mechanism (1: TYPE OF), 14 relation
// and 15 column of TYPE OF COLUMN, 16 null flag, 17 the collation the
// argument itself names, 18 the system flag of the field source.
inline constexpr std::string_view kFunctionArgumentQuery =
    "select   FLD.RDB$FIELD_TYPE, FLD.RDB$FIELD_SCALE, FLD.RDB$FIELD_LENGTH, "
    "FLD.RDB$FIELD_PRECISION, FLD.RDB$CHARACTER_SET_ID, FLD.RDB$COLLATION_ID, "
    "COL.RDB$COLLATION_NAME, FLD.RDB$FIELD_SUB_TYPE, ARG.RDB$DEFAULT_SOURCE, "
    "ARG.RDB$ARGUMENT_NAME, FLD.RDB$SEGMENT_LENGTH, ARG.RDB$ARGUMENT_POSITION, "
    "ARG.RDB$FIELD_SOURCE, ARG.RDB$ARGUMENT_MECHANISM, ARG.RDB$RELATION_NAME, "
    "ARG.RDB$FIELD_NAME, ARG.RDB$NULL_FLAG, ACO.RDB$COLLATION_NAME, "
    "FLD.RDB$SYSTEM_FLAG from   "
    "RDB$FUNCTION_ARGUMENTS ARG join RDB$FIELDS FLD on (FLD.RDB$FIELD_NAME = "
    "ARG.RDB$FIELD_SOURCE) left outer join RDB$COLLATIONS COL on "
    "(COL.RDB$COLLATION_ID = FLD.RDB$COLLATION_ID and COL.RDB$CHARACTER_SET_ID "
    "= FLD.RDB$CHARACTER_SET_ID) left outer join RDB$COLLATIONS ACO on "
    "(ACO.RDB$COLLATION_ID = ARG.RDB$COLLATION_ID and ACO.RDB$CHARACTER_SET_ID "
    "= FLD.RDB$CHARACTER_SET_ID) where   (ARG.RDB$FUNCTION_NAME = ?) and "
    "(ARG.RDB$PACKAGE_NAME is null) order by   ARG.RDB$ARGUMENT_POSITION";

// One argument of a PSQL function, or its result (position 0). Its DDL is the
// declared type: a TYPE OF COLUMN reference, a domain (TYPE OF or not), or a
// data type with character set and collation; then NOT NULL, an explicit
// collation and the default as stored ("= 5" or "DEFAULT 5").
class TMetaFunctionArgument : public TMetaRoutineParameter {
 public:
  explicit TMetaFunctionArgument(TMetaNode* owner) : TMetaRoutineParameter(owner) {}

  // "Result" for the result, which has no name.
  std::string_view NodeClass() const override {
    return FPosition == 0 ? "Result" : "Argument";
  }
  // Fills the node from the current row of kFunctionArgumentQuery.
  void LoadFieldRow(db::Statement& field, db::Statement& charsets,
                    db::Statement& dimensions,
                    TCharacterSet default_charset) override;

  int16_t Position() const { return FPosition; }
  // The default as stored, trimmed, with its "=" or DEFAULT.
  const std::string& DefaultSource() const { return FDefaultSource; }

  // Plain setters, for tests.
  void SetPosition(int16_t position) { FPosition = position; }
  void SetDefaultSourceText(std::string source) {
    FDefaultSource = std::move(source);
  }

 protected:
  void SaveDefaultToDDL(std::string& stream) const override;

 private:
  int16_t FPosition = 0;
  std::string FDefaultSource;
};

class TMetaFunction : public TMetaNode {
 public:
  // Child list indices: the arguments in position order, the result alone,
  // the EXECUTE grants.
  static constexpr int kArguments = 0, kResult = 1, kGrants = 2;

  explicit TMetaFunction(TMetaNode* owner);

  std::string_view NodeClass() const override { return "Function"; }

  // Fills the node from the current row of kFunctionListQuery, then its
  // arguments and result (through `arguments`, kFunctionArgumentQuery) and
  // its EXECUTE grants (through `grants`, the object-grant query). The node
  // must already hang in the database.
  void LoadFunction(db::Statement& list, db::Statement& arguments,
                    db::Statement& charsets, db::Statement& dimensions,
                    db::Statement& grants, TCharacterSet default_charset);

  // CREATE FUNCTION with the stored body, or the external clause of a
  // function of an external engine.
  void SaveToDDLNode(std::string& stream, TDDLOptions options) const override;
  // ALTER FUNCTION with the stored body or the external clause.
  void SaveToAlterDDL(std::string& stream, TDDLOptions options) const;
  // CREATE OR ALTER FUNCTION with an empty body that returns NULL.
  void SaveToCreateEmptyDDL(std::string& stream, TDDLOptions options) const;
  std::string AsAlterDDL() const;
  std::string AsCreateEmptyDDL() const;

  // The body after AS, as stored (not trimmed).
  const std::string& Source() const { return FSource; }
  bool Deterministic() const { return FDeterministic; }
  void SetSource(std::string source) { FSource = std::move(source); }
  void SetDeterministic(bool deterministic) { FDeterministic = deterministic; }
  const TExternalCode& External() const { return FExternal; }
  void SetExternal(TExternalCode external) { FExternal = std::move(external); }
  // False when the catalogue keeps only the compiled form.
  bool HasCode() const;

  int ArgumentsCount() const { return ChildCount(kArguments); }
  TMetaFunctionArgument& Arguments(int i) const;
  // The result; nullptr when the catalogue holds none.
  TMetaFunctionArgument* Result() const;
  int GrantsCount() const { return ChildCount(kGrants); }
  TMetaFunctionGrant& Grants(int i) const;

 private:
  void SaveHeadToDDL(std::string& stream, std::string_view keyword,
                     bool resolve_columns) const;

  std::string FSource;
  bool FDeterministic = false;
  TExternalCode FExternal;
};

}  // namespace tandelo
