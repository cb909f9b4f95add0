// TMetaRole: one role, its owner, the system privileges it carries
// (Firebird 4) and who holds it.
//
// The node hangs in the database's list 7; the grants of the role to its
// members (users and, from Firebird 4 on, roles) are TMetaRoleGrant nodes in
// its list 0. Firebird's own roles (such as RDB$ADMIN) are not listed: the
// target has them already. The node renders its CREATE ROLE statement;
// rendering cannot fail.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "metadata/nodes/catalogue_query.h"
#include "metadata/nodes/loading_options.h"
#include "metadata/nodes/meta_node.h"

namespace tandelo {

namespace db {
class Statement;
}

class TMetaRoleGrant;

// The user roles, in the order the server returns them. Columns: 0 name,
// 1 owner, 2 system privileges (Firebird 4's catalogue: eight bytes; NULL on
// Firebird 3's).
#define TANDELO_ROLE_LIST(SYSTEM_PRIVILEGES)                                   \
  "select   RDB$ROLE_NAME, RDB$OWNER_NAME, " SYSTEM_PRIVILEGES " from   "       \
  "RDB$ROLES where   (RDB$SYSTEM_FLAG is null or RDB$SYSTEM_FLAG = 0)"
inline constexpr TCatalogueQuery kRoleListQuery = {
    TANDELO_ROLE_LIST("cast(null as char(8) character set octets)"),
    TANDELO_ROLE_LIST("RDB$SYSTEM_PRIVILEGES")};
#undef TANDELO_ROLE_LIST

class TMetaRole : public TMetaNode {
 public:
  // Child list index.
  static constexpr int kGrants = 0;

  explicit TMetaRole(TMetaNode* owner);

  std::string_view NodeClass() const override { return "Role"; }
  TMetaNodeType NodeType() const override { return TMetaNodeType::MetaRole; }
  // What Firebird 3 cannot hold: its system privileges, its grants to roles
  // and its DEFAULT grants, one phrase each.
  std::vector<std::string> UnheldBy(int reader) const override;

  // Fills the node from the current row of the role list and, when the
  // options select them, its grants through `grants` (the object-grant
  // query).
  void LoadRole(db::Statement& list, db::Statement& grants, TOIDRoles options);

  // "CREATE ROLE <name>[ SET SYSTEM PRIVILEGES TO <names>]; /* By user
  // <owner> */"; the options change nothing.
  void SaveToDDLNode(std::string& stream, TDDLOptions options) const override;

  // The user name of the role's owner, as stored (not the node's parent).
  const std::string& Owner() const { return FOwner; }
  void SetOwner(std::string owner) { FOwner = std::move(owner); }
  // Bit n: the system privilege n of kSystemPrivilegeNames.
  void SetSystemPrivileges(uint64_t mask) { FSystemPrivileges = mask; }

  int GrantsCount() const { return ChildCount(kGrants); }
  TMetaRoleGrant& Grants(int i) const;

 private:
  std::string FOwner;
  uint64_t FSystemPrivileges = 0;
};

}  // namespace tandelo
