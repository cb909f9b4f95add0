/*
 * Turns the rows of the grant queries into grant nodes under roles, procedures, functions,
 * packages and tables, and renders each node as one GRANT statement. A loader reads its statement
 * into rows, joins adjacent rows of one grantee, and hands the grantee to a grant node that agrees
 * with it in option and privileges, adding a node when none does. Role members skip the joining
 * step, since one row describes a whole membership. Rendering runs the other way: the grant writes
 * its head and object name, then its grantee children write themselves between commas. The option
 * is kept on the grant node, so grantees with different options must never share one.
 */
#include "metadata/nodes/meta_grant.h"

#include <array>
#include <optional>
#include <stdexcept>

#include "db/statement.h"
#include "metadata/names/identifier_quoting.h"
#include "metadata/nodes/meta_field.h"
#include "metadata/nodes/meta_function.h"
#include "metadata/nodes/meta_package.h"
#include "metadata/nodes/meta_procedure.h"
#include "metadata/nodes/meta_role.h"
#include "metadata/nodes/meta_table.h"

namespace tandelo {
namespace {

// RDB$GRANT_OPTION values that carry the option.
constexpr int32_t kWithGrantOption = 1;
// Role membership is tested against this value and the other grants against 1. The test is for
// equality, so neither value counts as the other's option.
constexpr int32_t kWithAdminOption = 2;

// TablePrivilegesText casts the index in this array to TTablePrivilege, so the words must stay in
// the order of the enumerators.
constexpr std::array<std::string_view, 5> kTablePrivilegeWords = {
    "SELECT", "INSERT", "UPDATE", "DELETE", "REFERENCES"};

// The letter as message text; a null privilege has none.
std::string LetterText(char letter) {
  // Without the test a null privilege would put a NUL character into the exception text.
  return letter == 0 ? std::string() : std::string(1, letter);
}

// Raises for any other letter, including the '\0' that ReadGrantRows stores for an empty
// privilege. Nodes already added to the parent stay there when this happens.
TTablePrivilege TablePrivilegeOf(char letter) {
  switch (letter) {
    case 'S': return TTablePrivilege::tpSelect;
    case 'I': return TTablePrivilege::tpInsert;
    case 'U': return TTablePrivilege::tpUpdate;
    case 'D': return TTablePrivilege::tpDelete;
    case 'R': return TTablePrivilege::tpReference;
    default:
      throw std::runtime_error("Unsupported GRANT PRIVILEGE " +
                               LetterText(letter));
  }
}

TFieldPrivilege FieldPrivilegeOf(char letter) {
  switch (letter) {
    case 'U': return TFieldPrivilege::fpUpdate;
    case 'R': return TFieldPrivilege::fpReference;
    default:
      throw std::runtime_error("Unsupported FIELD GRANT PRIVILEGE " +
                               LetterText(letter));
  }
}

// The caller chooses which stored number means "with option". Default is not set here;
// LoadRoleGrants fills it in afterwards.
TGrantee GranteeOf(const TGrantRow& row, int32_t option_value) {
  return {row.User, row.UserType, row.Grantor, row.GrantOption == option_value};
}

// The grantor counts too: one user granted the same right by two grantors stays two grantees.
bool SameGrantee(const TGrantee& a, const TGrantee& b) {
  return a.UserType == b.UserType && a.User == b.User &&
         a.Grantor == b.Grantor && a.Option == b.Option;
}

// Reads from the statement's current row to its end, so the caller must have opened it, and it
// stands at Eof afterwards. Rows keep the query's order, on which the grouping in the loaders
// depends.
std::vector<TGrantRow> ReadGrantRows(db::Statement& grants, bool with_field) {
  std::vector<TGrantRow> rows;
  for (; !grants.Eof(); grants.Next()) {
    TGrantRow row;
    row.User = TrimCatalogueName(grants.AsString(0));
    row.Grantor = TrimCatalogueName(grants.AsString(1));
    const std::string privilege = grants.AsString(2);
    // front() on an empty string is undefined, so an empty privilege becomes '\0' instead.
    row.Privilege = privilege.empty() ? '\0' : privilege.front();
    row.GrantOption = grants.AsInt32(3);
    row.UserType = grants.AsInt32(4);
    // Holds the column name for column grants; for role members it carries the DEFAULT mark that
    // LoadRoleGrants compares with "D".
    if (with_field) row.Field = TrimCatalogueName(grants.AsString(5));
    rows.push_back(std::move(row));
  }
  return rows;
}

// EXECUTE grantees of a procedure, function or package: consecutive rows of
// one grantee make one grantee, and every grantee joins the parent's grant
// node of its option.
template <class Grant>
void LoadGranteeGrants(TMetaNode& parent, int list,
                       std::span<const TGrantRow> rows, int32_t option_value) {
  // Stays empty until the first row, which makes close() do nothing for an object without grants.
  std::optional<TGrantee> current;
  auto close = [&] {
    if (!current) return;
    for (int i = 0; i < parent.ChildCount(list); ++i) {
      auto& grant = parent.Child<Grant>(list, i);
      // WITH GRANT OPTION stands once per statement and covers every grantee in it, so the option
      // decides which node a grantee joins. For example, A without, B with and C without the
      // option give two nodes: A and C, and B.
      if (grant.Option() == current->Option) {
        grant.AddGrantee(*current);
        return;
      }
    }
    // The new node takes its option from this first grantee, inside AddGrantee.
    parent.AddChild<Grant>(list).AddGrantee(*current);
  };
  for (const TGrantRow& row : rows) {
    TGrantee grantee = GranteeOf(row, option_value);
    // The privilege letter is not looked at on this path. Only adjacent repeats are dropped; the
    // same grantee further down would be added again.
    if (current && SameGrantee(*current, grantee)) continue;
    close();
    current = std::move(grantee);
  }
  // The loop closes a grantee only when a different one follows, so the last one is still pending
  // here.
  close();
}

// Grantees of every list, list 0 first; the count written.
int SaveGranteeLists(const TMetaNode& grant, std::string& stream,
                     TDDLOptions options) {
  // Counts across all lists, not per list, so the comma is right even when the lists between two
  // grantees are empty.
  int written = 0;
  for (int list = 0; list < grant.NodeCount(); ++list) {
    for (int i = 0; i < grant.ChildCount(list); ++i) {
      if (written++ > 0) stream += ", ";
      grant.GetChild(list, i).SaveToDDLNode(stream, options);
    }
  }
  return written;
}

// Column names of a column grant: quoted for DDL, as stored for display.
std::string ColumnList(const TMetaFieldGrant& grant, bool quoted) {
  std::string text;
  for (int i = 0; i < grant.FieldsCount(); ++i) {
    if (i > 0) text += ", ";
    text += quoted ? MetaQuote(grant.Fields(i)) : grant.Fields(i);
  }
  return text;
}

}  // namespace

// A partial set is joined by commas without blanks, in the order of the word table: select and
// update give "SELECT,UPDATE". An empty set gives empty text.
std::string TablePrivilegesText(TTablePrivileges privileges) {
  if (privileges == TTablePrivileges::All()) return "ALL PRIVILEGES";
  std::string text;
  for (size_t i = 0; i < kTablePrivilegeWords.size(); ++i) {
    if (!privileges.Contains(static_cast<TTablePrivilege>(i))) continue;
    if (!text.empty()) text += ',';
    text += kTablePrivilegeWords[i];
  }
  return text;
}

// ---- grantees ----

void TMetaGrantee::SaveToDDLNode(std::string& stream, TDDLOptions) const {
  // A grantee's name comes from the rows in catalogue form and is quoted here, unlike a grant's
  // own FName, which the object grants write as it stands.
  stream += MetaQuote(FName);
}

// The object kind must precede the name; without it the server would look for a user or role of
// that name.
void TMetaProcedureGrantee::SaveToDDLNode(std::string& stream,
                                          TDDLOptions options) const {
  stream += "PROCEDURE ";
  TMetaGrantee::SaveToDDLNode(stream, options);
}

void TMetaTriggerGrantee::SaveToDDLNode(std::string& stream,
                                        TDDLOptions options) const {
  stream += "TRIGGER ";
  TMetaGrantee::SaveToDDLNode(stream, options);
}

void TMetaViewGrantee::SaveToDDLNode(std::string& stream,
                                     TDDLOptions options) const {
  stream += "VIEW ";
  TMetaGrantee::SaveToDDLNode(stream, options);
}

void TMetaFunctionGrantee::SaveToDDLNode(std::string& stream,
                                         TDDLOptions options) const {
  stream += "FUNCTION ";
  TMetaGrantee::SaveToDDLNode(stream, options);
}

void TMetaPackageGrantee::SaveToDDLNode(std::string& stream,
                                        TDDLOptions options) const {
  stream += "PACKAGE ";
  TMetaGrantee::SaveToDDLNode(stream, options);
}

// ---- grants ----

TMetaGrant::TMetaGrant(TMetaNode* owner) : TMetaNode(owner) {
  // Copies the owner's name once, at construction, as the object name for the statement and the
  // display text.
  if (owner != nullptr) FName = owner->Name();
}

void TMetaGrant::SaveToDDLNode(std::string& stream, TDDLOptions) const {
  stream += "GRANT ";
}

// Finishes the statement for the object and table grants. The option comes after the last grantee
// and applies to the whole list; it is left out when no grantee was written.
void TMetaGrant::SaveGranteesToDDLNode(std::string& stream,
                                       std::string_view option_keyword,
                                       TDDLOptions options) const {
  if (SaveGranteeLists(*this, stream, options) > 0 && FOption) {
    stream += " WITH ";
    stream += option_keyword;
    stream += " OPTION";
  }
  stream += ';';
}

TMetaRoleGrant::TMetaRoleGrant(TMetaNode* owner) : TMetaGrant(owner) {
  // A list's index is its order of creation, so these two calls must follow the order of the
  // constants.
  AddChildList();  // kUserGrantees
  AddChildList();  // kRoleGrantees
}

std::string TMetaRoleGrant::Name() const {
  return FName + (FDefault ? " [DEFAULT]" : "") + (Option() ? " [ADMIN]" : "");
}

// Every user type other than role lands in the user list; nothing raises here, unlike in
// TMetaObjectGrant.
void TMetaRoleGrant::AddGrantee(const TGrantee& grantee) {
  // The two branches yield different classes, so the cast to the common base gives the conditional
  // expression one type.
  TMetaGrantee& node = grantee.UserType == kGranteeRole
                           ? static_cast<TMetaGrantee&>(AddChild<TMetaRoleGrantee>(kRoleGrantees))
                           : AddChild<TMetaUserGrantee>(kUserGrantees);
  node.SetName(grantee.User);
  node.SetGrantor(grantee.Grantor);
  // Each grantee overwrites the option and DEFAULT of the whole node. LoadRoleGrants therefore
  // passes only members that agree with those already in it.
  SetOption(grantee.Option);
  FDefault = grantee.Default;
}

// The role is always written between double quotes, from its catalogue form;
// a user member bare as ever, a role member after ROLE.
void TMetaRoleGrant::SaveToDDLNode(std::string& stream,
                                   TDDLOptions options) const {
  TMetaGrant::SaveToDDLNode(stream, options);
  if (FDefault) stream += "DEFAULT ";
  stream += '"';
  // The quotes of the node form are removed first, so that only quotes belonging to the name are
  // doubled: a role named A"B is written as "A""B".
  for (char c : UnquoteIdentifier(FName)) {
    if (c == '"') stream += '"';
    stream += c;
  }
  stream += "\" TO ";
  int written = 0;
  // SaveGranteeLists is not used because role members need the word ROLE before them. The count
  // again runs over both lists to place the commas.
  for (int list : {kUserGrantees, kRoleGrantees})
    for (int i = 0; i < ChildCount(list); ++i) {
      if (written++ > 0) stream += ", ";
      if (list == kRoleGrantees) stream += "ROLE ";
      GetChild(list, i).SaveToDDLNode(stream, options);
    }
  if (written > 0 && Option()) stream += " WITH ADMIN OPTION";
  stream += ';';
}

TMetaObjectGrant::TMetaObjectGrant(TMetaNode* owner) : TMetaGrant(owner) {
  // Relies on the list constants being consecutive from 0, with kUserGrantees first and
  // kPackageGrantees last.
  for (int list = kUserGrantees; list <= kPackageGrantees; ++list) AddChildList();
}

void TMetaObjectGrant::AddGrantee(const TGrantee& grantee) {
  TMetaGrantee* node = nullptr;
  switch (grantee.UserType) {
    case kGranteeUser: node = &AddChild<TMetaUserGrantee>(kUserGrantees); break;
    case kGranteeRole: node = &AddChild<TMetaRoleGrantee>(kRoleGrantees); break;
    case kGranteeProcedure:
      node = &AddChild<TMetaProcedureGrantee>(kProcedureGrantees);
      break;
    case kGranteeTrigger:
      node = &AddChild<TMetaTriggerGrantee>(kTriggerGrantees);
      break;
    case kGranteeView: node = &AddChild<TMetaViewGrantee>(kViewGrantees); break;
    case kGranteeFunction:
      node = &AddChild<TMetaFunctionGrantee>(kFunctionGrantees);
      break;
    case kGranteePackage:
      node = &AddChild<TMetaPackageGrantee>(kPackageGrantees);
      break;
    default:
      // Raised before a child is added or the option is set, so this grant keeps the state it had.
      throw std::runtime_error("Unsupported GRANT USER_TYPE " +
                               std::to_string(grantee.UserType));
  }
  node->SetName(grantee.User);
  node->SetGrantor(grantee.Grantor);
  SetOption(grantee.Option);
}

std::string TMetaProcedureGrant::Name() const {
  return FName + " : EXECUTE" + (Option() ? " [GRANT]" : "");
}

// For a procedure P, a grantee A and the option set, the pieces add up to: GRANT EXECUTE ON
// PROCEDURE P TO A WITH GRANT OPTION;
void TMetaProcedureGrant::SaveToDDLNode(std::string& stream,
                                        TDDLOptions options) const {
  TMetaGrant::SaveToDDLNode(stream, options);
  stream += "EXECUTE ON PROCEDURE ";
  stream += FName;
  stream += " TO ";
  SaveGranteesToDDLNode(stream, "GRANT", options);
}

std::string TMetaFunctionGrant::Name() const {
  return FName + " : EXECUTE" + (Option() ? " [GRANT]" : "");
}

void TMetaFunctionGrant::SaveToDDLNode(std::string& stream,
                                       TDDLOptions options) const {
  TMetaGrant::SaveToDDLNode(stream, options);
  stream += "EXECUTE ON FUNCTION ";
  stream += FName;
  stream += " TO ";
  SaveGranteesToDDLNode(stream, "GRANT", options);
}

std::string TMetaPackageGrant::Name() const {
  return FName + " : EXECUTE" + (Option() ? " [GRANT]" : "");
}

void TMetaPackageGrant::SaveToDDLNode(std::string& stream,
                                      TDDLOptions options) const {
  TMetaGrant::SaveToDDLNode(stream, options);
  stream += "EXECUTE ON PACKAGE ";
  stream += FName;
  stream += " TO ";
  SaveGranteesToDDLNode(stream, "GRANT", options);
}

std::string TMetaTableGrant::Name() const {
  return FName + " : " + TablePrivilegesText(FPrivileges) +
         (Option() ? " [GRANT]" : "");
}

void TMetaTableGrant::SaveToDDLNode(std::string& stream,
                                    TDDLOptions options) const {
  TMetaGrant::SaveToDDLNode(stream, options);
  stream += TablePrivilegesText(FPrivileges);
  stream += " ON ";
  stream += FName;
  stream += " TO ";
  SaveGranteesToDDLNode(stream, "GRANT", options);
}

// Display text such as "T : UPDATE(A, B) [GRANT]", with the column names unquoted; the statement
// below quotes them and uses the keyword REFERENCES.
std::string TMetaFieldGrant::Name() const {
  return FName + " : " +
         (FPrivilege == TFieldPrivilege::fpUpdate ? "UPDATE(" : "REFERENCE(") +
         ColumnList(*this, false) + ") " + (Option() ? "[GRANT]" : "");
}

void TMetaFieldGrant::SaveToDDLNode(std::string& stream,
                                    TDDLOptions options) const {
  TMetaGrant::SaveToDDLNode(stream, options);
  stream += FPrivilege == TFieldPrivilege::fpUpdate ? "UPDATE(" : "REFERENCES(";
  stream += ColumnList(*this, true);
  stream += ") ON ";
  stream += FName;
  stream += " TO ";
  SaveGranteesToDDLNode(stream, "GRANT", options);
}

// ---- loaders ----

void LoadRoleGrants(TMetaRole& parent, db::Statement& grants) {
  // The temporary vector lives until the call returns, so the span over it stays valid. The callee
  // must not keep the span.
  LoadRoleGrants(parent, ReadGrantRows(grants, true));
}

// Each row is one member; members whose option and DEFAULT agree share one
// grant node.
void LoadRoleGrants(TMetaRole& parent, std::span<const TGrantRow> rows) {
  for (const TGrantRow& row : rows) {
    TGrantee grantee = GranteeOf(row, kWithAdminOption);
    grantee.Default = row.Field == "D";
    TMetaRoleGrant* grant = nullptr;
    for (int i = 0; i < parent.ChildCount(TMetaRole::kGrants) && grant == nullptr; ++i) {
      auto& candidate = parent.Child<TMetaRoleGrant>(TMetaRole::kGrants, i);
      // DEFAULT and ADMIN OPTION each stand once per statement, so both must agree. Members A
      // (admin), B (admin, default) and C (admin) give one node for A and C and another for B.
      if (candidate.Option() == grantee.Option && candidate.Default() == grantee.Default)
        grant = &candidate;
    }
    if (grant == nullptr) grant = &parent.AddChild<TMetaRoleGrant>(TMetaRole::kGrants);
    grant->AddGrantee(grantee);
  }
}

void LoadProcedureGrants(TMetaProcedure& parent, db::Statement& grants) {
  LoadProcedureGrants(parent, ReadGrantRows(grants, false));
}

void LoadProcedureGrants(TMetaProcedure& parent,
                         std::span<const TGrantRow> rows) {
  LoadGranteeGrants<TMetaProcedureGrant>(parent, TMetaProcedure::kGrants, rows,
                                         kWithGrantOption);
}

void LoadFunctionGrants(TMetaFunction& parent, db::Statement& grants) {
  LoadFunctionGrants(parent, ReadGrantRows(grants, false));
}

void LoadFunctionGrants(TMetaFunction& parent, std::span<const TGrantRow> rows) {
  LoadGranteeGrants<TMetaFunctionGrant>(parent, TMetaFunction::kGrants, rows,
                                        kWithGrantOption);
}

void LoadPackageGrants(TMetaPackage& parent, db::Statement& grants) {
  LoadPackageGrants(parent, ReadGrantRows(grants, false));
}

void LoadPackageGrants(TMetaPackage& parent, std::span<const TGrantRow> rows) {
  LoadGranteeGrants<TMetaPackageGrant>(parent, TMetaPackage::kGrants, rows,
                                       kWithGrantOption);
}

void LoadTableGrants(TMetaBaseTable& parent, db::Statement& grants) {
  LoadTableGrants(parent, ReadGrantRows(grants, false));
}

// The rows of one grantee carry one privilege each; grantees whose whole
// privilege set and option agree share one grant node.
void LoadTableGrants(TMetaBaseTable& parent, std::span<const TGrantRow> rows) {
  // The parent supplies the index of its grant list, so no fixed position is assumed here.
  const int list = parent.GrantsClassIndex();
  std::optional<TGrantee> current;
  TTablePrivileges privileges;
  // Files the collected grantee under a node with exactly the same privilege set. With A holding S
  // and I, B holding S and I, and C holding S, A and B share "SELECT,INSERT" while C gets a node
  // of its own.
  auto close = [&] {
    if (!current) return;
    TMetaTableGrant* grant = nullptr;
    for (int i = 0; i < parent.ChildCount(list) && grant == nullptr; ++i) {
      auto& candidate = parent.Child<TMetaTableGrant>(list, i);
      if (candidate.Privileges() == privileges &&
          candidate.Option() == current->Option)
        grant = &candidate;
    }
    if (grant == nullptr) {
      grant = &parent.AddChild<TMetaTableGrant>(list);
      grant->SetPrivileges(privileges);
    }
    grant->AddGrantee(*current);
    // Without this reset the next grantee would inherit the privileges of the one just filed.
    privileges = TTablePrivileges();
  };
  for (const TGrantRow& row : rows) {
    TGrantee grantee = GranteeOf(row, kWithGrantOption);
    // A grantee's rows must be adjacent; if another grantee came between them, its privileges
    // would be split over two nodes.
    if (!current || !SameGrantee(*current, grantee)) {
      close();
      current = std::move(grantee);
    }
    // Must follow close(), so that the letter counts for the new grantee and not for the previous
    // one. A repeated letter changes nothing in the set.
    privileges.Include(TablePrivilegeOf(row.Privilege));
  }
  close();
}

void LoadFieldGrants(TMetaBaseTable& parent, db::Statement& field_grants) {
  LoadFieldGrants(parent, ReadGrantRows(field_grants, true));
}

// The rows of one grantee and privilege carry one column each; grantees whose
// privilege, option and columns agree share one grant node.
void LoadFieldGrants(TMetaBaseTable& parent, std::span<const TGrantRow> rows) {
  const int list = parent.FieldsGrantsClassIndex();
  std::optional<TGrantee> current;
  // The starting value is never used for a grant: it is compared or stored only once current is
  // set, and the first row replaces it.
  TFieldPrivilege privilege = TFieldPrivilege::fpUpdate;
  std::vector<std::string> fields;
  auto close = [&] {
    if (!current) return;
    TMetaFieldGrant* grant = nullptr;
    for (int i = 0; i < parent.ChildCount(list) && grant == nullptr; ++i) {
      auto& candidate = parent.Child<TMetaFieldGrant>(list, i);
      if (candidate.Privilege() == privilege &&
          candidate.Option() == current->Option && candidate.HasFields(fields))
        grant = &candidate;
    }
    if (grant == nullptr) {
      grant = &parent.AddChild<TMetaFieldGrant>(list);
      grant->SetPrivilege(privilege);
      grant->AssignFields(fields);
    }
    grant->AddGrantee(*current);
  };
  for (const TGrantRow& row : rows) {
    const TFieldPrivilege row_privilege = FieldPrivilegeOf(row.Privilege);
    TGrantee grantee = GranteeOf(row, kWithGrantOption);
    // A change of privilege also ends the group, since a node holds one privilege with its
    // columns. For one user, the rows U on A, U on B and R on A give UPDATE(A, B) and
    // REFERENCES(A).
    if (current && row_privilege == privilege && SameGrantee(*current, grantee)) {
      fields.push_back(row.Field);
      continue;
    }
    // close() reads the privilege and columns of the finished group, so it must run before the
    // lines below replace them.
    close();
    current = std::move(grantee);
    privilege = row_privilege;
    // Starts the new group's column list with this row, which also discards the old columns.
    fields.assign(1, row.Field);
  }
  close();
}

}  // namespace tandelo
