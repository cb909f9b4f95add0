// TMetaDatabaseGrant: a privilege that belongs to no table, view or
// routine: USAGE on a sequence or an exception, and the privileges on DDL
// (CREATE TABLE, ALTER ANY PROCEDURE, DROP DATABASE, ...).
//
// The nodes hang in the database's list of such grants, one per privilege,
// object and option, each owning its grantees. They are loaded with the
// roles and granted after every other grant. Rendering cannot fail; a row of
// a kind the loader does not know raises std::runtime_error.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "metadata/nodes/meta_grant.h"

namespace tandelo {

class TMetaDatabase;

// USAGE on the exceptions (object type 7) and sequences (14), and the DDL
// privileges, each naming a kind through a relation name such as
// SQL$TABLES. Their object types start at 20 in Firebird 3 and at 21 in
// Firebird 4, where 20 is taken; the name tells the kind in both.
// Columns: 0 user, 1 grantor, 2 privilege, 3 grant option, 4 user type,
// 5 object type, 6 object name.
inline constexpr std::string_view kDatabaseGrantQuery =
    "select   RDB$USER, RDB$GRANTOR, RDB$PRIVILEGE, RDB$GRANT_OPTION, "
    "RDB$USER_TYPE, RDB$OBJECT_TYPE, RDB$RELATION_NAME from   "
    "RDB$USER_PRIVILEGES where   (RDB$USER <> RDB$GRANTOR) and   "
    "(RDB$OBJECT_TYPE in (7, 14) or (RDB$OBJECT_TYPE >= 20 and "
    "RDB$RELATION_NAME starting with 'SQL$')) "
    "order by   RDB$OBJECT_TYPE, RDB$RELATION_NAME, RDB$PRIVILEGE, "
    "RDB$GRANT_OPTION, RDB$USER_TYPE, RDB$USER, RDB$GRANTOR";

class TMetaDatabaseGrant : public TMetaObjectGrant {
 public:
  explicit TMetaDatabaseGrant(TMetaNode* owner) : TMetaObjectGrant(owner) {}
  std::string_view NodeClass() const override { return "Database Grant"; }
  // "<privilege> [GRANT]", such as "USAGE ON SEQUENCE S" or "CREATE TABLE".
  std::string Name() const override;
  // "GRANT <privilege> TO <grantees>;", users and roles named as such.
  void SaveToDDLNode(std::string& stream, TDDLOptions options) const override;

  // The privilege as the statement writes it, names quoted.
  const std::string& Privilege() const { return FPrivilege; }
  void SetPrivilege(std::string privilege) { FPrivilege = std::move(privilege); }

 private:
  std::string FPrivilege;
};

// One row of the query above: the grant row and what the privilege is on.
struct TDatabaseGrantRow {
  TGrantRow Grant;
  int32_t ObjectType = 0;
  std::string ObjectName;  // trimmed, catalogue form
};

// The privilege text of one row ("USAGE ON EXCEPTION E", "ALTER ANY VIEW",
// "DROP DATABASE"); raises std::runtime_error "Unsupported GRANT PRIVILEGE
// %s" for a letter, object type or DDL object name it does not know.
std::string DatabasePrivilegeText(const TDatabaseGrantRow& row);

// Appends to `database`'s grant list one node per privilege and option,
// holding every grantee of the rows, which come in the order of the query.
void LoadDatabaseGrants(TMetaDatabase& database, std::span<const TDatabaseGrantRow> rows);
// The same for every row of kDatabaseGrantQuery, opened on `list`.
void LoadDatabaseGrants(TMetaDatabase& database, db::Statement& list);

}  // namespace tandelo
