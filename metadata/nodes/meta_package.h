// TMetaPackage: one package, its header and body as stored, and the EXECUTE
// grants on it.
//
// The node hangs in the database's package list. The procedures and
// functions of a package are not nodes of their own: the header and the body
// declare them, and they are not listed with the standalone ones. The clone
// run and the script create the header early (it compiles without the body,
// and then every routine of the package can be called), and the body at the
// end, with the procedure bodies (or before a view that reaches one of its
// procedures through another view). A header whose routines take a parameter
// typed after a table column can only compile once that table exists, so
// such a package is created right after the tables instead. Rendering cannot
// fail.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "metadata/nodes/catalogue_query.h"
#include "metadata/nodes/meta_node.h"
#include "metadata/nodes/sql_security.h"

namespace tandelo {

namespace db {
class Statement;
}

class TMetaPackageGrant;

// The user packages, in name order. Columns: 0 name, 1 header source,
// 2 body source, 3 the number of parameters of its routines typed after a
// table column, 4 SQL SECURITY (Firebird 4's catalogue; NULL on Firebird
// 3's).
#define TANDELO_PACKAGE_LIST(SQL_SECURITY)                                         \
  "select   PKG.RDB$PACKAGE_NAME, PKG.RDB$PACKAGE_HEADER_SOURCE, "                   \
  "PKG.RDB$PACKAGE_BODY_SOURCE, (select count(*) from RDB$PROCEDURE_PARAMETERS "     \
  "PPA where PPA.RDB$PACKAGE_NAME = PKG.RDB$PACKAGE_NAME and "                       \
  "PPA.RDB$RELATION_NAME is not null) + (select count(*) from "                      \
  "RDB$FUNCTION_ARGUMENTS ARG where ARG.RDB$PACKAGE_NAME = "                         \
  "PKG.RDB$PACKAGE_NAME and ARG.RDB$RELATION_NAME is not null), " SQL_SECURITY " "   \
  "from   RDB$PACKAGES PKG where   ((PKG.RDB$SYSTEM_FLAG is null) or "              \
  "(PKG.RDB$SYSTEM_FLAG = 0)) order by   PKG.RDB$PACKAGE_NAME"
inline constexpr TCatalogueQuery kPackageListQuery = {
    TANDELO_PACKAGE_LIST("cast(null as boolean)"), TANDELO_PACKAGE_LIST("PKG.RDB$SQL_SECURITY")};
#undef TANDELO_PACKAGE_LIST

class TMetaPackage : public TMetaNode {
 public:
  // Child list index: the EXECUTE grants.
  static constexpr int kGrants = 0;

  explicit TMetaPackage(TMetaNode* owner);

  std::string_view NodeClass() const override { return "Package"; }
  // Its SQL SECURITY, which Firebird 3 lacks.
  std::vector<std::string> UnheldBy(int reader) const override;

  // Fills the node from the current row of kPackageListQuery and its
  // EXECUTE grants through `grants` (the object-grant query).
  void LoadPackage(db::Statement& list, db::Statement& grants);

  // "CREATE PACKAGE <name>", " SQL SECURITY ..." when set (its routines
  // cannot name one), CR LF, "AS", CR LF, the header source, ";".
  void SaveToDDLNode(std::string& stream, TDDLOptions options) const override;
  // "CREATE PACKAGE BODY <name>", CR LF, "AS", CR LF, the body source, ";".
  void SaveToBodyDDL(std::string& stream) const;
  std::string AsBodyDDL() const;

  // The header and body sources as stored (from BEGIN on, not trimmed); the
  // body is empty for a package that has none.
  const std::string& HeaderSource() const { return FHeaderSource; }
  const std::string& BodySource() const { return FBodySource; }
  bool HasBody() const;
  // True when the package can only be created once the tables exist.
  bool UsesColumnTypes() const { return FUsesColumnTypes; }

  void SetHeaderSource(std::string source) { FHeaderSource = std::move(source); }
  void SetBodySource(std::string source) { FBodySource = std::move(source); }
  void SetUsesColumnTypes(bool uses) { FUsesColumnTypes = uses; }
  TSqlSecurity SqlSecurity() const { return FSqlSecurity; }
  void SetSqlSecurity(TSqlSecurity security) { FSqlSecurity = security; }

  int GrantsCount() const { return ChildCount(kGrants); }
  TMetaPackageGrant& Grants(int i) const;

 private:
  std::string FHeaderSource;
  std::string FBodySource;
  bool FUsesColumnTypes = false;
  TSqlSecurity FSqlSecurity = TSqlSecurity::kUnset;
};

}  // namespace tandelo
