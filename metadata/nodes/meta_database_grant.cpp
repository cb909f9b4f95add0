/*
 * Turns catalogue rows for privileges on sequences, exceptions and kinds of DDL object into grant
 * nodes, and writes each node back as one GRANT statement. The statement loader copies the query's
 * columns into row records; the record loader then gets each row's privilege text from
 * DatabasePrivilegeText, and that text both decides which node the row joins and is what
 * SaveToDDLNode later writes. Rows are compared only with the latest node and the latest grantee,
 * so they must arrive in the order of the query.
 */
#include "metadata/nodes/meta_database_grant.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <vector>

#include "db/statement.h"
#include "metadata/names/identifier_quoting.h"
#include "metadata/nodes/meta_database.h"
#include "metadata/nodes/meta_field.h"

namespace tandelo {
namespace {

constexpr int32_t kExceptionObject = 7, kSequenceObject = 14;

// The kinds of the DDL privileges, by the name of their object; the first
// is the database itself.
struct TDdlKind {
  std::string_view Object;  // RDB$RELATION_NAME of the privilege
  std::string_view Kind;    // as GRANT names it
};
constexpr std::array<TDdlKind, 13> kDdlKinds = {{
    {"SQL$DATABASE", "DATABASE"},
    {"SQL$TABLES", "TABLE"},
    {"SQL$VIEWS", "VIEW"},
    {"SQL$PROCEDURES", "PROCEDURE"},
    {"SQL$FUNCTIONS", "FUNCTION"},
    {"SQL$PACKAGES", "PACKAGE"},
    {"SQL$GENERATORS", "GENERATOR"},
    {"SQL$DOMAINS", "DOMAIN"},
    {"SQL$EXCEPTIONS", "EXCEPTION"},
    {"SQL$ROLES", "ROLE"},
    {"SQL$CHARSETS", "CHARACTER SET"},
    {"SQL$COLLATIONS", "COLLATION"},
    {"SQL$FILTERS", "FILTER"},
}};
constexpr int32_t kFirstDdlObject = 20;  // Firebird 3's; Firebird 4's is one more

constexpr int32_t kWithGrantOption = 1;

[[noreturn]] void Unsupported(const TDatabaseGrantRow& row) {
  // A zero privilege is left out of the message, since a one-character string of it would embed a
  // NUL.
  throw std::runtime_error("Unsupported GRANT PRIVILEGE " +
                           (row.Grant.Privilege == 0 ? std::string()
                                                     : std::string(1, row.Grant.Privilege)) +
                           " ON " + row.ObjectName);
}

// Users and roles are named as such: a DDL privilege granted to a name
// that is both would otherwise land on the user.
void SaveGrantee(const TMetaNode& grantee, std::string_view kind, std::string& stream) {
  // PUBLIC is written without USER in front; a role of that name still gets ROLE.
  if (!(kind == "USER " && grantee.Name() == "PUBLIC")) stream += kind;
  stream += MetaQuote(grantee.Name());
}

}  // namespace

std::string DatabasePrivilegeText(const TDatabaseGrantRow& row) {
  if (row.ObjectType == kExceptionObject || row.ObjectType == kSequenceObject) {
    if (row.Grant.Privilege != 'G') Unsupported(row);
    return std::string(row.ObjectType == kSequenceObject ? "USAGE ON SEQUENCE "
                                                         : "USAGE ON EXCEPTION ") +
           MetaQuote(row.ObjectName);
  }
  // The type is only a lower bound, so 20 and 21 both pass; the object name below decides the
  // kind.
  if (row.ObjectType < kFirstDdlObject) Unsupported(row);
  // The match is exact, so the name must already be trimmed of catalogue padding.
  const auto found = std::find_if(kDdlKinds.begin(), kDdlKinds.end(), [&](const TDdlKind& kind) {
    return kind.Object == row.ObjectName;
  });
  if (found == kDdlKinds.end()) Unsupported(row);
  const std::string kind(found->Kind);
  // Recognised by position, so the database entry must stay first in the table. It changes the
  // wording: 'L' on SQL$VIEWS gives "ALTER ANY VIEW", on SQL$DATABASE "ALTER DATABASE".
  const bool database = found == kDdlKinds.begin();
  switch (row.Grant.Privilege) {
    case 'C':
      if (database) Unsupported(row);
      return "CREATE " + kind;
    case 'L': return database ? "ALTER " + kind : "ALTER ANY " + kind;
    case 'O': return database ? "DROP " + kind : "DROP ANY " + kind;
    default: Unsupported(row);
  }
}

std::string TMetaDatabaseGrant::Name() const {
  return FPrivilege + (Option() ? " [GRANT]" : "");
}

void TMetaDatabaseGrant::SaveToDDLNode(std::string& stream, TDDLOptions) const {
  stream += "GRANT ";
  stream += FPrivilege;
  stream += " TO ";
  // Counts across all grantee lists, so a comma also separates the last user from the first role.
  int written = 0;
  for (int list = 0; list < NodeCount(); ++list) {
    for (int i = 0; i < ChildCount(list); ++i) {
      if (written++ > 0) stream += ", ";
      const TMetaNode& grantee = GetChild(list, i);
      if (list == kUserGrantees)
        SaveGrantee(grantee, "USER ", stream);
      else if (list == kRoleGrantees)
        SaveGrantee(grantee, "ROLE ", stream);
      else
        grantee.SaveToDDLNode(stream, {});
    }
  }
  if (written > 0 && Option()) stream += " WITH GRANT OPTION";
  stream += ';';
}

void LoadDatabaseGrants(TMetaDatabase& database, std::span<const TDatabaseGrantRow> rows) {
  TMetaDatabaseGrant* grant = nullptr;
  std::string previous_user;
  int32_t previous_type = 0;
  for (const TDatabaseGrantRow& row : rows) {
    // Raises before this row adds anything, but nodes built from earlier rows stay in the tree.
    std::string privilege = DatabasePrivilegeText(row);
    const bool option = row.Grant.GrantOption == kWithGrantOption;
    // A change of text or option starts a new node: CREATE TABLE granted plainly and with the
    // option gives two. The duplicate test below applies only within a node, so a user who ends
    // one privilege can begin the next.
    if (grant == nullptr || grant->Privilege() != privilege || grant->Option() != option) {
      grant = &database.AddChild<TMetaDatabaseGrant>(TMetaDatabase::kDatabaseGrants);
      grant->SetPrivilege(std::move(privilege));
    }
    else if (row.Grant.User == previous_user && row.Grant.UserType == previous_type)
      continue;  // the same grantee from another grantor
    // The first grantor in row order is the one kept for a repeated grantee. The option reaches
    // the node here, not where it is created.
    grant->AddGrantee({row.Grant.User, row.Grant.UserType, row.Grant.Grantor, option});
    previous_user = row.Grant.User;
    previous_type = row.Grant.UserType;
  }
}

void LoadDatabaseGrants(TMetaDatabase& database, db::Statement& list) {
  std::vector<TDatabaseGrantRow> rows;
  for (list.Open(); !list.Eof(); list.Next()) {
    TDatabaseGrantRow row;
    row.Grant.User = TrimCatalogue(list.AsString(0));
    row.Grant.Grantor = TrimCatalogue(list.AsString(1));
    const std::string privilege = list.AsString(2);
    // An empty privilege becomes a zero character, which no case accepts, so the row is refused as
    // unsupported.
    row.Grant.Privilege = privilege.empty() ? '\0' : privilege.front();
    row.Grant.GrantOption = list.AsInt32(3);
    row.Grant.UserType = list.AsInt32(4);
    row.ObjectType = list.AsInt32(5);
    row.ObjectName = TrimCatalogue(list.AsString(6));
    rows.push_back(std::move(row));
  }
  LoadDatabaseGrants(database, rows);
}

TMetaDatabaseGrant& TMetaDatabase::DatabaseGrants(int i) const {
  return Child<TMetaDatabaseGrant>(kDatabaseGrants, i);
}

}  // namespace tandelo
