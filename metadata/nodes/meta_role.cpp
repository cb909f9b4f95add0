/*
 * Loads a role from the catalogue, renders its CREATE ROLE statement and lists what a Firebird 3
 * reader cannot hold of it. LoadRole fills the owner, the privilege mask and, if selected, the
 * grants, which the other methods read. The grants are not part of the rendered statement.
 */
#include "metadata/nodes/meta_role.h"

#include "db/ascii_text.h"
#include "db/statement.h"
#include "metadata/names/identifier_quoting.h"
#include "metadata/nodes/meta_database.h"
#include "metadata/nodes/meta_field.h"
#include "metadata/nodes/meta_grant.h"
#include "metadata/nodes/system_privileges.h"

namespace tandelo {
namespace {

// RDB$OBJECT_TYPE of roles in RDB$USER_PRIVILEGES.
constexpr int32_t kRoleObjectType = 13;

}  // namespace

TMetaRole::TMetaRole(TMetaNode* owner) : TMetaNode(owner) {
  AddChildList();  // kGrants
}

TMetaRoleGrant& TMetaRole::Grants(int i) const {
  return Child<TMetaRoleGrant>(kGrants, i);
}

void TMetaRole::LoadRole(db::Statement& list, db::Statement& grants,
                         TOIDRoles options) {
  FName = MetaQuote(TrimCatalogueName(list.AsString(0)));
  FOwner = list.AsString(1);
  // NULL, as a Firebird 3 catalogue gives, becomes mask 0, the same as a role without system
  // privileges; the DDL and UnheldBy then leave them out.
  FSystemPrivileges = list.IsNull(2) ? 0 : SystemPrivilegeMask(list.AsBytes(2));
  // Without the option the grant list stays empty, and UnheldBy then reports no grants.
  if (!options.Contains(OIDRoleGrant)) return;
  grants.SetParam(0, kRoleObjectType);
  grants.SetParam(1, UnquoteIdentifier(FName));
  grants.Open();
  LoadRoleGrants(*this, grants);
}

void TMetaRole::SaveToDDLNode(std::string& stream, TDDLOptions) const {
  stream += "CREATE ROLE ";
  stream += Name();
  if (FSystemPrivileges != 0)
    stream += " SET SYSTEM PRIVILEGES TO " + SystemPrivilegeList(FSystemPrivileges);
  // The owner stands in a comment after the semicolon, so running the statement does not set it.
  stream += "; /* By user ";
  stream += TrimCatalogue(FOwner);
  stream += " */";
}

std::vector<std::string> TMetaRole::UnheldBy(int reader) const {
  std::vector<std::string> unheld;
  if (reader >= 4) return unheld;
  if (FSystemPrivileges != 0)
    unheld.push_back("SYSTEM PRIVILEGES " + SystemPrivilegeList(FSystemPrivileges));
  // A grant to a user is Firebird 3's too, unless it is a DEFAULT one.
  for (int i = 0; i < GrantsCount(); ++i) {
    const TMetaRoleGrant& grant = Grants(i);
    const std::string as_default = grant.Default() ? " as DEFAULT" : "";
    for (int list : {TMetaRoleGrant::kUserGrantees, TMetaRoleGrant::kRoleGrantees}) {
      const bool role = list == TMetaRoleGrant::kRoleGrantees;
      // A plain grant to user U adds nothing, a DEFAULT one adds "granted to user U as DEFAULT",
      // and a grant to a role is listed either way.
      if (!role && !grant.Default()) continue;
      for (int g = 0; g < grant.ChildCount(list); ++g)
        unheld.push_back(std::string(role ? "granted to role " : "granted to user ") +
                         MetaQuote(grant.GetChild(list, g).Name()) + as_default);
    }
  }
  return unheld;
}

TMetaRole& TMetaDatabase::Roles(int i) const {
  return Child<TMetaRole>(kRoles, i);
}

// Returns the first role whose name matches regardless of ASCII case, or null.
TMetaRole* TMetaDatabase::FindRoleName(std::string_view name) const {
  for (int i = 0; i < RolesCount(); ++i) {
    TMetaRole& role = Roles(i);
    if (SameIgnoringAsciiCase(role.Name(), name)) return &role;
  }
  return nullptr;
}

}  // namespace tandelo
