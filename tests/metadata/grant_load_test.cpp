// Roles and grants read from a real database through the grant queries, and
// the statements they render replayed on a target that then holds the same
// privileges.
#include "metadata/nodes/meta_grant.h"

#include <gtest/gtest.h>

#include "db/connection.h"
#include "db/statement.h"
#include "db/transaction.h"
#include "metadata/nodes/meta_database.h"
#include "metadata/nodes/meta_procedure.h"
#include "metadata/nodes/meta_role.h"
#include "metadata/nodes/meta_table.h"
#include "tests/support/test_support.h"

namespace tandelo {
namespace {

using test::AttachedDatabase;

// The objects without any role or grant, so the replay test can build its target from the same
// text. T comes first because the view and the trigger depend on it. The terminator is switched to
// ^ while the procedure and the trigger are created, as their bodies contain semicolons.
constexpr const char* kObjects =
    "create table T (A integer, B varchar(10));\n"
    "create view V as select A from T;\n"
    "set term ^;\n"
    "create procedure P returns (Y integer) as begin Y = 1; suspend; end^\n"
    "create trigger TR_AD for T after delete as begin end^\n"
    "set term ;^\n";

// Runs after kObjects, and creates the roles before the grants that name them. ANNE and the quoted
// "anne" are two different users. U1 gets UPDATE on the whole of T and also on its columns A and
// B, which have to come back as separate grants, one in each list of the table.
constexpr const char* kRolesAndGrants =
    "create role SALES;\n"
    "create role \"Mixed\";\n"
    "grant SALES to ANNE with admin option;\n"
    "grant SALES to BOB;\n"
    "grant \"Mixed\" to \"anne\";\n"
    "grant select, update on T to U1, U2;\n"
    "grant all on T to U3 with grant option;\n"
    "grant select on T to role SALES;\n"
    "grant select on T to view V;\n"
    "grant select on T to procedure P;\n"
    "grant select on T to trigger TR_AD;\n"
    "grant select on T to \"anne\";\n"
    "grant update(A, B) on T to U1;\n"
    "grant references(A) on T to U4;\n"
    "grant update(A) on T to procedure P;\n"
    "grant select on V to U5;\n"
    "grant update(A) on V to U5;\n"
    "grant execute on procedure P to U1;\n"
    "grant execute on procedure P to U2 with grant option;\n";

// Roles, and the grants on T, V and P, read as the schema load does.
struct LoadedGrants {
  // Does all the reading in the constructor. T, V and P are made by hand with just a name, because
  // the grant queries need no more than that, while the roles are loaded with their own data.
  explicit LoadedGrants(db::Connection& connection)
      : table(database.AddChild<TMetaTable>(TMetaDatabase::kTables)),
        view(database.AddChild<TMetaView>(TMetaDatabase::kViews)),
        procedure(database.AddChild<TMetaProcedure>(TMetaDatabase::kProcedures)) {
    table.SetName("T");
    view.SetName("V");
    procedure.SetName("P");
    // One snapshot for all the queries, so that roles and grants belong to the same state of the
    // database.
    db::Transaction transaction(connection, db::TransactionOptions::ReadOnlySnapshot());
    db::Statement list(transaction), grants(transaction), field_grants(transaction);
    grants.SetSQL(std::string(kObjectGrantQuery));
    field_grants.SetSQL(std::string(kFieldGrantQuery));

    // The text of the role query depends on the server's major version, unlike the two grant
    // queries.
    list.SetSQL(std::string(kRoleListQuery.For(test::FirebirdMajorVersion())));
    // LoadRole is handed the grants statement while the role list is still open, so the two cannot
    // be one statement.
    for (list.Open(); !list.Eof(); list.Next())
      database.AddChild<TMetaRole>(TMetaDatabase::kRoles)
          .LoadRole(list, grants, TOIDRoles::All());

    // The casts give the list a single element type, since a table pointer and a view pointer are
    // different types.
    for (TMetaBaseTable* relation : {static_cast<TMetaBaseTable*>(&table),
                                     static_cast<TMetaBaseTable*>(&view)}) {
      for (db::Statement* statement : {&grants, &field_grants}) {
        // Tables and views are both asked for with object type 0. The parameters have to be set
        // before Open, which runs the query with them.
        statement->SetParam(0, int32_t{0});
        statement->SetParam(1, relation->Name());
        statement->Open();
      }
      LoadTableGrants(*relation, grants);
      LoadFieldGrants(*relation, field_grants);
    }
    // The statement that read the relations is used again with 5, Firebird's object type for
    // procedures. The column query is not needed here.
    grants.SetParam(0, int32_t{5});
    grants.SetParam(1, "P");
    grants.Open();
    LoadProcedureGrants(procedure, grants);
  }

  // Every GRANT statement, roles first.
  std::vector<std::string> Statements() const {
    // The order is fixed, so the results from two databases can be compared as plain vectors.
    // CREATE ROLE is not among the statements, and whoever replays them has to create the roles
    // first.
    std::vector<std::string> statements;
    auto add = [&](const TMetaNode& parent, int list) {
      for (int i = 0; i < parent.ChildCount(list); ++i)
        statements.push_back(parent.GetChild(list, i).AsFullDDL());
    };
    for (int i = 0; i < database.RolesCount(); ++i) add(database.Roles(i), TMetaRole::kGrants);
    add(table, TMetaTable::kGrants);
    add(table, TMetaTable::kFieldsGrants);
    add(view, TMetaView::kGrants);
    add(view, TMetaView::kFieldsGrants);
    add(procedure, TMetaProcedure::kGrants);
    return statements;
  }

  // Declared before the references, which point at nodes inside it. A copy of this struct would
  // still refer to the tree of the original.
  TMetaDatabase database;
  TMetaTable& table;
  TMetaView& view;
  TMetaProcedure& procedure;
};

TEST(GrantLoadTest, RowsAreGroupedIntoStatements) {
  // Declared before the attached database, so it is destroyed after it and the directory outlives
  // the connection to the file inside.
  test::TempDir dir;
  AttachedDatabase source(dir, "source.fdb", std::string(kObjects) + kRolesAndGrants);
  LoadedGrants loaded(source.connection);

  // Firebird's own RDB$ADMIN is not a role to copy.
  ASSERT_EQ(loaded.database.RolesCount(), 2);
  const TMetaRole& sales = *loaded.database.FindRoleName("SALES");
  // The owner follows as an SQL comment, so the text can be executed as it is, which the replay
  // test does.
  EXPECT_EQ(sales.AsFullDDL(), "CREATE ROLE SALES; /* By user SYSDBA */");
  EXPECT_NE(loaded.database.FindRoleName("\"Mixed\""), nullptr);
  EXPECT_EQ(loaded.database.FindRoleName("RDB$ADMIN"), nullptr);

  // ANNE was granted the role first, but the node without admin option comes first.
  ASSERT_EQ(sales.GrantsCount(), 2);
  // The role name is quoted in a GRANT even where CREATE ROLE has it plain. A name that is already
  // quoted, such as "Mixed" below, does not get a second pair.
  EXPECT_EQ(sales.Grants(0).AsFullDDL(), "GRANT \"SALES\" TO BOB;");
  EXPECT_EQ(sales.Grants(1).AsFullDDL(), "GRANT \"SALES\" TO ANNE WITH ADMIN OPTION;");
  const TMetaRole& mixed = *loaded.database.FindRoleName("\"Mixed\"");
  ASSERT_EQ(mixed.GrantsCount(), 1);
  EXPECT_EQ(mixed.Grants(0).AsFullDDL(), "GRANT \"Mixed\" TO \"anne\";");

  // The grants in the script make these three nodes. The owner's own privileges on T must not add
  // a fourth.
  ASSERT_EQ(loaded.table.GrantsCount(), 3);
  // The query sorts by grantee type before name, which puts V, TR_AD and P ahead of the users.
  // Their rows open the SELECT node, so it precedes the one of U1 and U2, although its own users
  // are written first.
  EXPECT_EQ(loaded.table.Grants(0).AsFullDDL(),
            "GRANT SELECT ON T TO \"anne\", SALES, PROCEDURE P, TRIGGER TR_AD, VIEW V;");
  EXPECT_EQ(loaded.table.Grants(1).AsFullDDL(), "GRANT SELECT,UPDATE ON T TO U1, U2;");
  EXPECT_EQ(loaded.table.Grants(2).AsFullDDL(),
            "GRANT ALL PRIVILEGES ON T TO U3 WITH GRANT OPTION;");
  EXPECT_EQ(loaded.table.Grants(2).Name(), "T : ALL PRIVILEGES [GRANT]");

  ASSERT_EQ(loaded.table.FieldsGrantsCount(), 3);
  // Column rows are sorted by privilege, R before U, and then by grantee type, so procedure P
  // comes before the user U1.
  EXPECT_EQ(loaded.table.FieldsGrants(0).AsFullDDL(), "GRANT REFERENCES(A) ON T TO U4;");
  EXPECT_EQ(loaded.table.FieldsGrants(1).AsFullDDL(),
            "GRANT UPDATE(A) ON T TO PROCEDURE P;");
  EXPECT_EQ(loaded.table.FieldsGrants(2).AsFullDDL(), "GRANT UPDATE(A, B) ON T TO U1;");

  ASSERT_EQ(loaded.view.GrantsCount(), 1);
  EXPECT_EQ(loaded.view.Grants(0).AsFullDDL(), "GRANT SELECT ON V TO U5;");
  ASSERT_EQ(loaded.view.FieldsGrantsCount(), 1);
  EXPECT_EQ(loaded.view.FieldsGrants(0).AsFullDDL(), "GRANT UPDATE(A) ON V TO U5;");

  ASSERT_EQ(loaded.procedure.GrantsCount(), 2);
  EXPECT_EQ(loaded.procedure.Grants(1).Name(), "P : EXECUTE [GRANT]");
}

TEST(GrantLoadTest, ReplayedStatementsGiveTheSamePrivileges) {
  test::TempDir dir;
  AttachedDatabase source(dir, "source.fdb", std::string(kObjects) + kRolesAndGrants);
  LoadedGrants loaded(source.connection);

  // Starts with the objects but without roles or the script's grants, so those read back later can
  // only come from the replayed statements.
  AttachedDatabase target(dir, "target.fdb", kObjects);
  {
    db::Transaction write(target.connection, db::TransactionOptions::ReadCommittedWrite());
    for (int i = 0; i < loaded.database.RolesCount(); ++i) {
      // Roles are created and committed before any grant. The grant on T names SALES without a
      // keyword, and the server can take it for a role only if that role exists by then.
      db::ExecuteImmediate(write, loaded.database.Roles(i).AsFullDDL());
      write.Commit();
    }
    for (const std::string& statement : loaded.Statements()) {
      db::ExecuteImmediate(write, statement);
      write.Commit();
    }
  }
  // The block above has ended the writing transaction, and this opens a new snapshot that sees
  // what was committed.
  LoadedGrants copied(target.connection);
  EXPECT_EQ(copied.Statements(), loaded.Statements());
}

}  // namespace
}  // namespace tandelo
