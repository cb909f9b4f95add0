#include "metadata/nodes/meta_role.h"

#include "db/ascii_text.h"
#include "db/statement.h"
#include "metadata/names/identifier_quoting.h"
#include "metadata/nodes/meta_database.h"
#include "metadata/nodes/meta_field.h"
#include "metadata/nodes/meta_grant.h"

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
  if (!options.Contains(OIDRoleGrant)) return;
  grants.SetParam(0, kRoleObjectType);
  grants.SetParam(1, UnquoteIdentifier(FName));
  grants.Open();
  LoadRoleGrants(*this, grants);
}

void TMetaRole::SaveToDDLNode(std::string& stream, TDDLOptions) const {
  stream += "CREATE ROLE ";
  stream += Name();
  stream += "; /* By user ";
  stream += TrimCatalogue(FOwner);
  stream += " */";
}

TMetaRole& TMetaDatabase::Roles(int i) const {
  return Child<TMetaRole>(kRoles, i);
}

TMetaRole* TMetaDatabase::FindRoleName(std::string_view name) const {
  for (int i = 0; i < RolesCount(); ++i) {
    TMetaRole& role = Roles(i);
    if (SameIgnoringAsciiCase(role.Name(), name)) return &role;
  }
  return nullptr;
}

}  // namespace tandelo
