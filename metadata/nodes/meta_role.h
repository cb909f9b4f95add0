// TMetaRole: one role, its owner and who holds it.
//
// The node hangs in the database's list 7; the grants of the role to its
// members are TMetaRoleGrant nodes in its list 0. Firebird's own roles (such
// as RDB$ADMIN) are not listed: the target has them already. The node renders
// its CREATE ROLE statement; rendering cannot fail.
#pragma once

#include <string>
#include <string_view>

#include "metadata/nodes/loading_options.h"
#include "metadata/nodes/meta_node.h"

namespace tandelo {

namespace db {
class Statement;
}

class TMetaRoleGrant;

// The user roles, in the order the server returns them. Columns: 0 name,
// 1 owner.
inline constexpr std::string_view kRoleListQuery =
    "select   RDB$ROLE_NAME, RDB$OWNER_NAME from   RDB$ROLES where   "
    "(RDB$SYSTEM_FLAG is null or RDB$SYSTEM_FLAG = 0)";

class TMetaRole : public TMetaNode {
 public:
  // Child list index.
  static constexpr int kGrants = 0;

  explicit TMetaRole(TMetaNode* owner);

  std::string_view NodeClass() const override { return "Role"; }
  TMetaNodeType NodeType() const override { return TMetaNodeType::MetaRole; }

  // Fills the node from the current row of the role list and, when the
  // options select them, its grants through `grants` (the object-grant
  // query).
  void LoadRole(db::Statement& list, db::Statement& grants, TOIDRoles options);

  // "CREATE ROLE <name>; /* By user <owner> */"; the options change nothing.
  void SaveToDDLNode(std::string& stream, TDDLOptions options) const override;

  // The user name of the role's owner, as stored (not the node's parent).
  const std::string& Owner() const { return FOwner; }
  void SetOwner(std::string owner) { FOwner = std::move(owner); }

  int GrantsCount() const { return ChildCount(kGrants); }
  TMetaRoleGrant& Grants(int i) const;

 private:
  std::string FOwner;
};

}  // namespace tandelo
