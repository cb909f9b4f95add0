// What Firebird 4 added to the objects a copy writes, from hand-made nodes:
// SQL SECURITY in every text that takes it, roles with system privileges
// and granted to roles or as DEFAULT, the publication's statements, and
// the lines that name what a Firebird 3 server cannot hold (none for what
// is only Firebird 4's default).
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "metadata/nodes/meta_database.h"
#include "metadata/nodes/meta_database_trigger.h"
#include "metadata/nodes/meta_field.h"
#include "metadata/nodes/meta_function.h"
#include "metadata/nodes/meta_grant.h"
#include "metadata/nodes/meta_package.h"
#include "metadata/nodes/meta_procedure.h"
#include "metadata/nodes/meta_publication.h"
#include "metadata/nodes/meta_role.h"
#include "metadata/nodes/meta_table.h"
#include "metadata/nodes/meta_trigger.h"
#include "metadata/nodes/reader_limits.h"
#include "metadata/nodes/system_privileges.h"
#include "tests/support/test_support.h"

namespace tandelo {
namespace {

using test::Lines;

// Checks the Firebird 4 additions on trees filled through setters, without a server. Each test
// gives nodes their attributes, asks them for their statements and compares the exact text. Most
// then ask UnheldBy, for one node, or ObjectsUnheldBy, for the whole tree, what a server of a
// given major version cannot hold: version 3 gives lines and version 4 gives none. Role members
// pass through LoadRoleGrants first, which turns catalogue rows into grant nodes. The publication
// tests share a fixture whose tables decide what has to be excluded after INCLUDE ALL.
constexpr int16_t kPreserveRows = 4;

void AddColumn(TMetaTable& table, const std::string& name) {
  auto& field = table.AddChild<TMetaTableField>(TMetaTable::kFields);
  field.SetName(name);
  field.SetFieldType(uftInteger);
}

// SQL SECURITY stands in a different place in each kind of statement: after the column list of a
// table, on the header line of a package, on a line of its own before AS in a procedure or
// function, and just before the source in a trigger.
TEST(SqlSecurityDDLTest, EveryKindNamesItWhereItsStatementTakesIt) {
  TMetaDatabase database;
  auto& table = database.AddChild<TMetaTable>(TMetaDatabase::kTables);
  table.SetName("T");
  AddColumn(table, "A");
  table.SetSqlSecurity(TSqlSecurity::kDefiner);
  auto& temporary = database.AddChild<TMetaTable>(TMetaDatabase::kTables);
  temporary.SetName("G");
  AddColumn(temporary, "A");
  // The relation type alone turns the text into CREATE GLOBAL TEMPORARY TABLE with ON COMMIT
  // PRESERVE ROWS; nothing else marks this table as temporary.
  temporary.SetRelationType(kPreserveRows);
  temporary.SetSqlSecurity(TSqlSecurity::kInvoker);
  auto& procedure = database.AddChild<TMetaProcedure>(TMetaDatabase::kProcedures);
  procedure.SetName("P");
  procedure.SetSource("begin end");
  procedure.SetSqlSecurity(TSqlSecurity::kDefiner);
  auto& function = database.AddChild<TMetaFunction>(TMetaDatabase::kFunctions);
  function.SetName("F");
  function.SetSource("begin return 1; end");
  // DETERMINISTIC is set so that the expected text also fixes its place, on the RETURNS line and
  // ahead of SQL SECURITY.
  function.SetDeterministic(true);
  function.AddChild<TMetaFunctionArgument>(TMetaFunction::kResult).SetFieldType(uftInteger);
  function.SetSqlSecurity(TSqlSecurity::kInvoker);
  auto& package = database.AddChild<TMetaPackage>(TMetaDatabase::kPackages);
  package.SetName("PK");
  package.SetHeaderSource("begin procedure X; end");
  package.SetSqlSecurity(TSqlSecurity::kDefiner);
  // The trigger is a child of the table, which is where the FOR T in its statement comes from.
  auto& trigger = table.AddChild<TMetaTrigger>(TMetaTable::kTriggers);
  trigger.SetName("TR");
  trigger.SetSuffix({TTriggerSuffix::tsInsert});
  trigger.SetSource("as begin end");
  trigger.SetSqlSecurity(TSqlSecurity::kInvoker);
  auto& on_connect = database.AddChild<TMetaDatabaseTrigger>(TMetaDatabase::kDatabaseTriggers);
  on_connect.SetName("TC");
  on_connect.SetType(8192);
  on_connect.SetSource("as begin end");
  on_connect.SetSqlSecurity(TSqlSecurity::kDefiner);
  database.SetDefaultSqlSecurity(TSqlSecurity::kInvoker);

  // The texts are rendered while this array is initialised and kept as strings, so the changes to
  // the table and the database further down do not reach them.
  const struct {
    const char* label;
    std::string text;
    const char* expected;
  } cases[] = {
      {"table", table.AsDDLNode(), "CREATE TABLE T (\r\n   A INTEGER\r\n) SQL SECURITY DEFINER;"},
      // A temporary table's options go in one list.
      {"temporary table", temporary.AsDDLNode(),
       "CREATE GLOBAL TEMPORARY TABLE G (\r\n   A INTEGER\r\n) ON COMMIT PRESERVE ROWS, "
       "SQL SECURITY INVOKER;"},
      // An ALTER that names none would unset it: every text names it.
      {"empty procedure", procedure.AsCreateEmptyDDL(),
       "CREATE OR ALTER PROCEDURE P\r\nSQL SECURITY DEFINER\r\nAS\r\nbegin\r\n  exit;\r\nend;"},
      {"procedure body", procedure.AsAlterDDL(),
       "ALTER PROCEDURE P\r\nSQL SECURITY DEFINER\r\nAS \r\nbegin end;"},
      {"function body", function.AsAlterDDL(),
       "ALTER FUNCTION F\r\nRETURNS INTEGER DETERMINISTIC\r\nSQL SECURITY INVOKER\r\nAS \r\n"
       "begin return 1; end;"},
      {"package", package.AsDDLNode(),
       "CREATE PACKAGE PK SQL SECURITY DEFINER\r\nAS\r\nbegin procedure X; end;"},
      {"table trigger", trigger.AsDDLNode(),
       "CREATE TRIGGER TR FOR T\r\nBEFORE INSERT POSITION 0\r\nSQL SECURITY INVOKER\r\n"
       "as begin end;"},
      {"database trigger", on_connect.AsDDLNode(),
       "CREATE TRIGGER TC\r\nON CONNECT POSITION 0\r\nSQL SECURITY DEFINER\r\nas begin end;"},
      {"database default", database.AsDefaultSqlSecurityDDL(),
       "ALTER DATABASE SET DEFAULT SQL SECURITY INVOKER;"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.text, c.expected) << c.label;

  // Unset, nothing is said.
  table.SetSqlSecurity(TSqlSecurity::kUnset);
  // With no default set, the database gives an empty string rather than a statement, so a caller
  // has to expect that there is nothing to run.
  database.SetDefaultSqlSecurity(TSqlSecurity::kUnset);
  EXPECT_EQ(table.AsDDLNode(), "CREATE TABLE T (\r\n   A INTEGER\r\n);");
  EXPECT_EQ(database.AsDefaultSqlSecurityDDL(), "");
}

TEST(SystemPrivilegesTest, CatalogueBytesGiveNamesInBitOrder) {
  // MONITOR_ANY_ATTACHMENT (7), TRACE_ANY_ATTACHMENT (6), CREATE_DATABASE
  // (9) and REPLICATE_INTO_DATABASE (26), as Firebird 4 stores them.
  const std::string bytes("\xC0\x02\x00\x04\x00\x00\x00\x00", 8);
  // The bytes are read with the lowest first: byte n holds bits 8n to 8n + 7, so bit 9 lies in the
  // second byte and bit 26 in the fourth. The string needs its explicit length of 8, since it
  // contains zero bytes that would otherwise end it early.
  const uint64_t mask = SystemPrivilegeMask(bytes);
  EXPECT_EQ(mask, (uint64_t{1} << 6) | (uint64_t{1} << 7) | (uint64_t{1} << 9) |
                      (uint64_t{1} << 26));
  // Names follow the bit numbers, so TRACE_ANY_ATTACHMENT (6) comes before MONITOR_ANY_ATTACHMENT
  // (7).
  EXPECT_EQ(SystemPrivilegeList(mask),
            "TRACE_ANY_ATTACHMENT, MONITOR_ANY_ATTACHMENT, CREATE_DATABASE, "
            "REPLICATE_INTO_DATABASE");
  EXPECT_EQ(SystemPrivilegeMask(std::string(8, '\0')), 0u);
}

// The rows of a role's grant query as Firebird 4 gives them: members by
// user type (8 user, 13 role), ADMIN as grant option 2, DEFAULT as 'D'.
TEST(RoleGrantDDLTest, RolesAndDefaultMembersGoInStatementsOfTheirOwn) {
  TMetaDatabase database;
  auto& role = database.AddChild<TMetaRole>(TMetaDatabase::kRoles);
  role.SetName("R_CLERK");
  role.SetOwner("SYSDBA");
  role.SetSystemPrivileges(uint64_t{1} << 7);
  const std::vector<TGrantRow> rows = {
      {"ANNE", "SYSDBA", 'M', 0, 8, ""},
      {"R_BOSS", "SYSDBA", 'M', 0, 13, ""},
      {"BOB", "SYSDBA", 'M', 0, 8, "D"},
      {"R_AUDIT", "SYSDBA", 'M', 0, 13, "D"},
      {"CAROL", "SYSDBA", 'M', 2, 8, ""},
      {"R_HEAD", "SYSDBA", 'M', 2, 13, "D"},
  };
  // Rows that agree on both DEFAULT and ADMIN share one grant node, because those words apply to a
  // whole statement. The six rows therefore become four grants: ANNE with R_BOSS, BOB with
  // R_AUDIT, and CAROL and R_HEAD each alone.
  LoadRoleGrants(role, rows);

  EXPECT_EQ(role.AsDDLNode(),
            "CREATE ROLE R_CLERK SET SYSTEM PRIVILEGES TO MONITOR_ANY_ATTACHMENT; "
            "/* By user SYSDBA */");
  std::vector<std::string> statements, names;
  for (int i = 0; i < role.GrantsCount(); ++i) {
    statements.push_back(role.Grants(i).AsDDL());
    names.push_back(role.Grants(i).Name());
  }
  // A member that is a role is written with ROLE before its name and a user without it, so both
  // kinds can stand in one list.
  EXPECT_EQ(Lines(statements),
            Lines({"GRANT \"R_CLERK\" TO ANNE, ROLE R_BOSS;",
                   "GRANT DEFAULT \"R_CLERK\" TO BOB, ROLE R_AUDIT;",
                   "GRANT \"R_CLERK\" TO CAROL WITH ADMIN OPTION;",
                   "GRANT DEFAULT \"R_CLERK\" TO ROLE R_HEAD WITH ADMIN OPTION;"}));
  // All four grants concern the same role, so the suffixes are what tells their names apart.
  EXPECT_EQ(Lines(names), Lines({"R_CLERK", "R_CLERK [DEFAULT]", "R_CLERK [ADMIN]",
                                 "R_CLERK [DEFAULT] [ADMIN]"}));

  // Firebird 3 holds the plain grants to users only.
  EXPECT_EQ(Lines(role.UnheldBy(3)),
            Lines({"SYSTEM PRIVILEGES MONITOR_ANY_ATTACHMENT", "granted to role R_BOSS",
                   "granted to user BOB as DEFAULT", "granted to role R_AUDIT as DEFAULT",
                   "granted to role R_HEAD as DEFAULT"}));
  // The list for version 3 does not mention CAROL: ADMIN OPTION for a user is no obstacle there,
  // only a role as member or DEFAULT is. For version 4 nothing is left to name.
  EXPECT_TRUE(role.UnheldBy(4).empty());
}

// A database's tables, and a publication over some of them.
class PublicationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"A", "B", "C", "\"Log\""})
      database_.AddChild<TMetaTable>(TMetaDatabase::kTables).SetName(name);
    // Neither a temporary nor an external table can join a publication.
    auto& temporary = database_.AddChild<TMetaTable>(TMetaDatabase::kTables);
    temporary.SetName("G");
    temporary.SetRelationType(kPreserveRows);
    // The external table and the temporary one above are there to be ignored: INCLUDE ALL passes
    // them over, so they must not turn up in the EXCLUDE list either.
    auto& external = database_.AddChild<TMetaTable>(TMetaDatabase::kTables);
    external.SetName("X");
    external.SetExternalFile("/data/x.dat");
    publication_.SetName("RDB$DEFAULT");
  }

  // Joins each statement's name to its SQL, so that one comparison covers both texts and the order
  // of the statements.
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const TPublicationStatement& statement : publication_.Statements())
      texts.push_back(statement.name + " | " + statement.sql);
    return texts;
  }

  TMetaDatabase database_;
  // This initialiser adds a child to database_, which must therefore be declared first. It runs
  // before SetUp, so the publication is in the tree before any table is.
  TMetaPublication& publication_ =
      database_.AddChild<TMetaPublication>(TMetaDatabase::kPublications);
};

// Tables named one by one go into a single INCLUDE statement, and enabling comes after it. Names
// are passed in node form, with the quotes that "Log" needs.
TEST_F(PublicationTest, ItsTablesAreIncludedThenItIsEnabled) {
  publication_.AddTable("A");
  publication_.AddTable("\"Log\"");
  publication_.SetEnabled(true);
  EXPECT_EQ(Lines(Texts()),
            Lines({"INCLUDE TABLE A, \"Log\" TO PUBLICATION | "
                   "ALTER DATABASE INCLUDE TABLE A, \"Log\" TO PUBLICATION;",
                   "ENABLE PUBLICATION | ALTER DATABASE ENABLE PUBLICATION;"}));
  EXPECT_EQ(Lines(publication_.UnheldBy(3)), Lines({"enabled", "tables A, \"Log\""}));
}

// INCLUDE ALL takes every table that keeps its rows and makes later ones
// join; what the source left out is excluded again.
TEST_F(PublicationTest, LaterTablesJoiningIncludeAllBarWhatTheSourceLeftOut) {
  // The excluded tables are those that could join less those added here: A, B, C and "Log" without
  // A and C leave B and "Log". The publication is not enabled, so no ENABLE statement follows.
  publication_.SetIncludesLaterTables(true);
  publication_.AddTable("A");
  publication_.AddTable("C");
  EXPECT_EQ(Lines(Texts()),
            Lines({"INCLUDE ALL TO PUBLICATION | ALTER DATABASE INCLUDE ALL TO PUBLICATION;",
                   "EXCLUDE TABLE B, \"Log\" FROM PUBLICATION | "
                   "ALTER DATABASE EXCLUDE TABLE B, \"Log\" FROM PUBLICATION;"}));
  EXPECT_EQ(Lines(publication_.UnheldBy(3)),
            Lines({"the tables created later join it", "tables A, C"}));
  EXPECT_TRUE(publication_.UnheldBy(4).empty());
}

// Every line a Firebird 3 target gets for a tree that holds one of each
// thing it lacks, in tree order; what is only Firebird 4's default (SQL
// SECURITY unset, an identity BY DEFAULT with increment 1, a role without
// privileges, a plain grant to a user) gives none.
TEST(UnheldByFirebird3Test, EachThingFirebird3LacksIsNamedOnce) {
  TMetaDatabase database;
  database.SetDefaultSqlSecurity(TSqlSecurity::kDefiner);
  auto& table = database.AddChild<TMetaTable>(TMetaDatabase::kTables);
  table.SetName("T");
  table.SetSqlSecurity(TSqlSecurity::kInvoker);
  auto& always = table.AddChild<TMetaTableField>(TMetaTable::kFields);
  always.SetName("ID");
  // The first argument, 0, makes the identity GENERATED ALWAYS, and the last is the increment of
  // 5. Each is reported on a line of its own, so this column gives two.
  always.SetIdentity(0, 10, 0, 5);
  auto& by_default = table.AddChild<TMetaTableField>(TMetaTable::kFields);
  by_default.SetName("N");
  // Here 1 stands for BY DEFAULT and the increment is left at its default, so the column gives no
  // line.
  by_default.SetIdentity(1, 1, 0);
  auto& trigger = table.AddChild<TMetaTrigger>(TMetaTable::kTriggers);
  trigger.SetName("TR");
  trigger.SetSqlSecurity(TSqlSecurity::kDefiner);
  auto& plain = database.AddChild<TMetaTable>(TMetaDatabase::kTables);
  plain.SetName("PLAIN");
  auto& procedure = database.AddChild<TMetaProcedure>(TMetaDatabase::kProcedures);
  procedure.SetName("P");
  procedure.SetSqlSecurity(TSqlSecurity::kDefiner);
  auto& role = database.AddChild<TMetaRole>(TMetaDatabase::kRoles);
  role.SetName("R");
  const std::vector<TGrantRow> members = {{"ANNE", "SYSDBA", 'M', 0, 8, ""},
                                          {"R2", "SYSDBA", 'M', 0, 13, ""}};
  LoadRoleGrants(role, members);
  // R2 has neither privileges nor members and gives no line of its own; it is named only as a
  // member of R.
  database.AddChild<TMetaRole>(TMetaDatabase::kRoles).SetName("R2");
  auto& function = database.AddChild<TMetaFunction>(TMetaDatabase::kFunctions);
  function.SetName("F");
  function.SetSqlSecurity(TSqlSecurity::kInvoker);
  auto& package = database.AddChild<TMetaPackage>(TMetaDatabase::kPackages);
  package.SetName("PK");
  package.SetSqlSecurity(TSqlSecurity::kDefiner);
  auto& on_connect = database.AddChild<TMetaDatabaseTrigger>(TMetaDatabase::kDatabaseTriggers);
  on_connect.SetName("TC");
  on_connect.SetSqlSecurity(TSqlSecurity::kInvoker);
  auto& publication = database.AddChild<TMetaPublication>(TMetaDatabase::kPublications);
  publication.SetName("RDB$DEFAULT");
  publication.SetEnabled(true);

  EXPECT_EQ(Lines(ObjectsUnheldBy(database, 3).lines),
            Lines({"Database: DEFAULT SQL SECURITY DEFINER",
                   "Table T: SQL SECURITY INVOKER",
                   "Column ID of T: GENERATED ALWAYS AS IDENTITY",
                   "Column ID of T: identity INCREMENT BY 5",
                   "Trigger TR of T: SQL SECURITY DEFINER",
                   "Procedure P: SQL SECURITY DEFINER",
                   "Role R: granted to role R2",
                   "Function F: SQL SECURITY INVOKER",
                   "Package PK: SQL SECURITY DEFINER",
                   "Database Trigger TC: SQL SECURITY INVOKER",
                   "Publication RDB$DEFAULT: enabled"}));
  // Objects are counted, not lines: the eleven lines name ten objects, because column ID has two
  // of them.
  EXPECT_EQ(ObjectsUnheldBy(database, 3).objects, 10);
  EXPECT_TRUE(ObjectsUnheldBy(database, 4).lines.empty());
}

}  // namespace
}  // namespace tandelo
