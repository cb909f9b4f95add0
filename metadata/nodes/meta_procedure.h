// TMetaProcedure: one stored procedure, with its input and output parameters
// and the EXECUTE grants on it.
//
// The node hangs in the database's list 3. It renders three texts: the full
// CREATE PROCEDURE statement, the ALTER PROCEDURE statement that sets the
// body, and a CREATE OR ALTER statement with the real parameters and an empty
// body. The clone run and the script create every procedure empty first, so
// that all procedures exist with their final parameters before any object
// that calls one, and set the bodies at the end, or, for a procedure that a
// view reaches through another view, before that view (see
// TMetaDatabase::ViewsAfterCode). Rendering cannot fail.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "db/character_set.h"
#include "metadata/nodes/catalogue_query.h"
#include "metadata/nodes/external_code.h"
#include "metadata/nodes/loading_options.h"
#include "metadata/nodes/meta_node.h"
#include "metadata/nodes/sql_security.h"

namespace tandelo {

namespace db {
class Statement;
}

class TMetaProcInField;
class TMetaProcOutField;
class TMetaProcedureGrant;

// Every procedure of the catalogue outside packages (those come with their
// package), in name order. Columns: 0 name, 1 source, 2 external engine,
// 3 entry point, 4 SQL SECURITY (Firebird 4's catalogue; NULL on Firebird
// 3's).
#define TANDELO_PROCEDURE_LIST(SQL_SECURITY)                                  \
  "select   RDB$PROCEDURE_NAME, RDB$PROCEDURE_SOURCE, RDB$ENGINE_NAME, "        \
  "RDB$ENTRYPOINT, " SQL_SECURITY " from   RDB$PROCEDURES "                   \
  "where   RDB$PACKAGE_NAME is null order by   RDB$PROCEDURE_NAME"
inline constexpr TCatalogueQuery kProcedureListQuery = {
    TANDELO_PROCEDURE_LIST("cast(null as boolean)"), TANDELO_PROCEDURE_LIST("RDB$SQL_SECURITY")};
#undef TANDELO_PROCEDURE_LIST

// A stored routine body as the DDL texts write it: trimmed, and indented by
// two blanks when it opens with its variable declarations, as the routine's
// own statements are.
std::string RoutineBodyText(std::string_view source);

class TMetaProcedure : public TMetaNode {
 public:
  // Child list indices.
  static constexpr int kInputFields = 0, kOutputFields = 1, kGrants = 2;

  explicit TMetaProcedure(TMetaNode* owner);

  std::string_view NodeClass() const override { return "Procedure"; }
  TMetaNodeType NodeType() const override { return TMetaNodeType::MetaProcedure; }
  // Its SQL SECURITY, which Firebird 3 lacks.
  std::vector<std::string> UnheldBy(int reader) const override;

  // Fills the node from the current row of the procedure list, then, as the
  // options select, its input parameters, output parameters (both through
  // `parameters`, the parameter query) and EXECUTE grants (through `grants`,
  // the object-grant query). The node must already hang in the database.
  void LoadProcedure(db::Statement& list, db::Statement& parameters,
                     db::Statement& charsets, db::Statement& dimensions,
                     db::Statement& grants, TOIDProcedures options,
                     TCharacterSet default_charset);

  // Each text names the procedure's SQL SECURITY, when set, after its
  // parameters (an ALTER without it would unset it).
  // CREATE PROCEDURE with the stored body, or the external clause of a
  // procedure of an external engine.
  void SaveToDDLNode(std::string& stream, TDDLOptions options) const override;
  // ALTER PROCEDURE with the stored body or the external clause.
  void SaveToAlterDDL(std::string& stream, TDDLOptions options) const;
  // CREATE OR ALTER PROCEDURE with an empty body (suspend when the procedure
  // has outputs, exit otherwise).
  void SaveToCreateEmptyDDL(std::string& stream, TDDLOptions options) const;
  std::string AsAlterDDL() const;
  std::string AsCreateEmptyDDL() const;

  // The body after AS, as stored (not trimmed); for an external engine,
  // the text it is given, if any.
  const std::string& Source() const { return FSource; }
  void SetSource(std::string source) { FSource = std::move(source); }
  const TExternalCode& External() const { return FExternal; }
  void SetExternal(TExternalCode external) { FExternal = std::move(external); }
  TSqlSecurity SqlSecurity() const { return FSqlSecurity; }
  void SetSqlSecurity(TSqlSecurity security) { FSqlSecurity = security; }
  // False when the catalogue keeps only the compiled form: no text can
  // recreate the procedure.
  bool HasCode() const;

  int InputFieldsCount() const { return ChildCount(kInputFields); }
  TMetaProcInField& InputFields(int i) const;
  int OutputFieldsCount() const { return ChildCount(kOutputFields); }
  TMetaProcOutField& OutputFields(int i) const;
  int GrantsCount() const { return ChildCount(kGrants); }
  TMetaProcedureGrant& Grants(int i) const;

 private:
  void SaveHeadToDDL(std::string& stream, std::string_view keyword,
                     bool resolve_columns) const;

  std::string FSource;
  TExternalCode FExternal;
  TSqlSecurity FSqlSecurity = TSqlSecurity::kUnset;
};

}  // namespace tandelo
