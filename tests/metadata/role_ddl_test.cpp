// Role nodes: CREATE ROLE with the owner, and look-up by name.
#include "metadata/nodes/meta_role.h"

#include <gtest/gtest.h>

#include "metadata/nodes/meta_database.h"

namespace tandelo {
namespace {

// SetOwner keeps the blanks that pad the second owner; only the comment in the statement is
// trimmed, so Owner() still equals the padded text. Names are given in node form, quotes included,
// and go into the statement as they are: "Sales Team" is not quoted a second time.
TEST(RoleDDLTest, CreateRoleNamesTheTrimmedOwner) {
  const struct {
    const char* name;
    const char* owner;
    const char* text;
  } cases[] = {
      {"SALES", "SYSDBA", "CREATE ROLE SALES; /* By user SYSDBA */"},
      {"SALES", "ANNE                           ", "CREATE ROLE SALES; /* By user ANNE */"},
      {"\"Sales Team\"", "SYSDBA", "CREATE ROLE \"Sales Team\"; /* By user SYSDBA */"},
  };
  for (const auto& c : cases) {
    TMetaDatabase database;
    auto& role = database.AddChild<TMetaRole>(TMetaDatabase::kRoles);
    role.SetName(c.name);
    role.SetOwner(c.owner);
    EXPECT_EQ(role.AsFullDDL(), c.text);
    EXPECT_EQ(role.Owner(), c.owner);  // held as stored
    EXPECT_EQ(role.Name(), c.name);
  }
}

TEST(RoleDDLTest, DatabaseFindsRolesIgnoringCase) {
  TMetaDatabase database;
  auto& role = database.AddChild<TMetaRole>(TMetaDatabase::kRoles);
  role.SetName("SALES");
  EXPECT_EQ(&database.Roles(0), &role);
  // The fold runs from the lower-case argument to the stored SALES. SALE then guards the other
  // side: a shared beginning is no match, and a miss comes back as null.
  EXPECT_EQ(database.FindRoleName("sales"), &role);
  EXPECT_EQ(database.FindRoleName("SALE"), nullptr);
}

}  // namespace
}  // namespace tandelo
