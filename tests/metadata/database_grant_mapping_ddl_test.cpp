// Privileges that belong to no table or routine, and mappings: the
// statement each catalogue row gives back, and how rows group into grants.
#include "metadata/nodes/meta_database_grant.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "metadata/nodes/meta_database.h"
#include "metadata/nodes/meta_mapping.h"

namespace tandelo {
namespace {

// Checks privilege and mapping statements as plain strings, with no server involved. Row builds
// one catalogue row whose defaults describe a user U1 without grant option, so a case spells out
// just what it is about. Single rows go straight to DatabasePrivilegeText, while a list of rows
// goes through LoadDatabaseGrants into a TMetaDatabase and comes back as grouped statements.
// Mapping rows are assigned one at a time to a node of a fresh database, whose DDL is then
// compared.
TDatabaseGrantRow Row(char privilege, int32_t object_type, std::string object = "",
                      std::string user = "U1", int32_t user_type = kGranteeUser,
                      int32_t option = 0) {
  return {{std::move(user), "SYSDBA", privilege, option, user_type, ""},
          object_type,
          std::move(object)};
}

TEST(DatabaseGrantTest, EachRowKindGivesItsPrivilegeText) {
  struct Case {
    TDatabaseGrantRow row;
    const char* text;
  };
  // The letter picks the verb: 'G' gives USAGE, 'C' CREATE, 'L' ALTER and 'O' DROP. Number 22
  // shows why the name has to decide the kind: with SQL$VIEWS it is a view, with SQL$TABLES a
  // table.
  for (const Case& c : {
           Case{Row('G', 14, "SEQ_A"), "USAGE ON SEQUENCE SEQ_A"},
           Case{Row('G', 7, "ex b"), "USAGE ON EXCEPTION \"ex b\""},
           Case{Row('C', 21, "SQL$TABLES"), "CREATE TABLE"},
           Case{Row('L', 23, "SQL$PROCEDURES"), "ALTER ANY PROCEDURE"},
           Case{Row('O', 22, "SQL$VIEWS"), "DROP ANY VIEW"},
           Case{Row('C', 30, "SQL$CHARSETS"), "CREATE CHARACTER SET"},
           Case{Row('C', 32, "SQL$FILTERS"), "CREATE FILTER"},
           Case{Row('L', 20, "SQL$DATABASE"), "ALTER DATABASE"},
           Case{Row('O', 20, "SQL$DATABASE"), "DROP DATABASE"},
           // Firebird 4 numbers these object types one higher: the name tells.
           Case{Row('C', 22, "SQL$TABLES"), "CREATE TABLE"},
           Case{Row('L', 24, "SQL$PROCEDURES"), "ALTER ANY PROCEDURE"},
           Case{Row('C', 33, "SQL$FILTERS"), "CREATE FILTER"},
           Case{Row('O', 21, "SQL$DATABASE"), "DROP DATABASE"},
       }) {
    EXPECT_EQ(DatabasePrivilegeText(c.row), c.text);
  }
  // A letter the kind does not take is refused, never guessed.
  EXPECT_THROW(DatabasePrivilegeText(Row('S', 14, "SEQ_A")), std::runtime_error);
  // The database kind takes 'L' and 'O' above but not 'C', so this row has to throw.
  EXPECT_THROW(DatabasePrivilegeText(Row('C', 20, "SQL$DATABASE")), std::runtime_error);
  // Number 33 passes above with SQL$FILTERS, so here it is the unknown name that causes the
  // refusal.
  EXPECT_THROW(DatabasePrivilegeText(Row('C', 33, "SQL$NEW")), std::runtime_error);
}

TEST(DatabaseGrantTest, GranteesOfOnePrivilegeAndOptionShareOneStatement) {
  TMetaDatabase database;
  LoadDatabaseGrants(database, std::vector<TDatabaseGrantRow>{
                                   Row('G', 14, "S", "ALICE"),
                                   Row('G', 14, "S", "BOB"),
                                   Row('G', 14, "S", "R_DEV", kGranteeRole),
                                   Row('G', 14, "S", "PUBLIC"),
                                   Row('G', 14, "S", "CAROL", kGranteeUser, 1),
                                   Row('C', 21, "SQL$TABLES", "CAROL"),
                               });
  // Six rows give three grants: four grantees share USAGE on S, CAROL's row stands apart because
  // its option is 1, and CREATE TABLE is another privilege.
  ASSERT_EQ(database.DatabaseGrantsCount(), 3);
  // Grantees are ordered by kind, not by row: R_DEV is loaded before PUBLIC yet written last.
  // PUBLIC has the user type but takes no USER word.
  EXPECT_EQ(database.DatabaseGrants(0).AsFullDDL(),
            "GRANT USAGE ON SEQUENCE S TO USER ALICE, USER BOB, PUBLIC, ROLE R_DEV;");
  EXPECT_EQ(database.DatabaseGrants(1).AsFullDDL(),
            "GRANT USAGE ON SEQUENCE S TO USER CAROL WITH GRANT OPTION;");
  // The [GRANT] mark keeps this name distinct from that of the same privilege without the option.
  EXPECT_EQ(database.DatabaseGrants(1).Name(), "USAGE ON SEQUENCE S [GRANT]");
  EXPECT_EQ(database.DatabaseGrants(2).AsFullDDL(), "GRANT CREATE TABLE TO USER CAROL;");
}

TEST(MappingTest, EachMethodAndSourceGivesItsStatement) {
  struct Case {
    TMappingRow row;
    const char* text;
  };
  // The second field picks the USING clause, and 'P' with an empty plugin becomes ANY PLUGIN. A
  // source name of "*" turns into ANY, and the number before the target chooses USER (0) or ROLE
  // (1). Names are quoted only where needed: "jim" for its lower case, X not at all.
  for (const Case& c : {
           Case{{"M1", "P", "SRP", "", "USER", "jim", 0, "JAMES"},
                "CREATE MAPPING M1 USING PLUGIN SRP FROM \"USER\" \"jim\" TO USER JAMES;"},
           Case{{"M2", "P", "", "", "USER", "*", 1, "R_OPS"},
                "CREATE MAPPING M2 USING ANY PLUGIN FROM ANY \"USER\" TO ROLE R_OPS;"},
           Case{{"M3", "M", "", "", "GROUP", "adm", 1, "R_OPS"},
                "CREATE MAPPING M3 USING MAPPING FROM \"GROUP\" \"adm\" TO ROLE R_OPS;"},
           Case{{"M4", "*", "", "OTHER", "USER", "X", 0, ""},
                "CREATE MAPPING M4 USING * IN OTHER FROM \"USER\" X TO USER;"},
           Case{{"m 5", "S", "", "", "USER", "*", 0, ""},
                "CREATE MAPPING \"m 5\" USING ANY PLUGIN SERVERWIDE FROM ANY \"USER\" TO USER;"},
           Case{{"M6", "P", "SRP", "OTHER", "USER", "*", 0, ""},
                "CREATE MAPPING M6 USING PLUGIN SRP IN OTHER FROM ANY \"USER\" TO USER;"},
       }) {
    TMetaDatabase database;
    auto& mapping = database.AddChild<TMetaMapping>(TMetaDatabase::kMappings);
    mapping.Assign(c.row);
    EXPECT_EQ(mapping.AsFullDDL(), c.text);
  }
}

}  // namespace
}  // namespace tandelo
