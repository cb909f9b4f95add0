// Procedures read from a real database with their parameters and EXECUTE
// grants, and recreated on a target in the two steps of a clone: empty
// bodies first, real bodies last.
#include "metadata/nodes/meta_procedure.h"

#include <gtest/gtest.h>

#include "db/connection.h"
#include "db/statement.h"
#include "db/transaction.h"
#include "metadata/nodes/meta_database.h"
#include "metadata/nodes/meta_field.h"
#include "metadata/nodes/meta_grant.h"
#include "tests/support/test_support.h"

namespace tandelo {
namespace {

using test::AttachedDatabase;

// Every procedure of the database, read as the schema load does.
void LoadProcedures(db::Connection& connection, TMetaDatabase& database,
                    TOIDProcedures options = TOIDProcedures::All()) {
  // One read-only snapshot for the list and its details, so a procedure cannot change between the
  // two.
  db::Transaction transaction(connection, db::TransactionOptions::ReadOnlySnapshot());
  // The list stays open while the other four statements fetch the details of the current
  // procedure, so they have to be separate.
  db::Statement list(transaction), parameters(transaction), charsets(transaction),
      dimensions(transaction), grants(transaction);
  list.SetSQL(std::string(kProcedureListQuery.For(test::FirebirdMajorVersion())));
  parameters.SetSQL(std::string(kProcedureParameterQuery));
  // The same character set statement is passed in for all the procedures, so its rows are kept and
  // not fetched once.
  charsets.SetKeepRows(true);
  charsets.SetSQL(
      "select   RDB$CHARACTER_SET_ID, RDB$CHARACTER_SET_NAME, RDB$BYTES_PER_CHARACTER "
      "from   RDB$CHARACTER_SETS");
  dimensions.SetSQL(std::string(kArrayDimensionQuery));
  grants.SetSQL(std::string(kObjectGrantQuery));
  for (list.Open(); !list.Eof(); list.Next())
    database.AddChild<TMetaProcedure>(TMetaDatabase::kProcedures)
        .LoadProcedure(list, parameters, charsets, dimensions, grants, options,
                       TCharacterSet::csUTF8);
}

// Covers a procedure with inputs and outputs, one with neither, and one with outputs only. The
// grants come after the terminator has been set back to a semicolon.
constexpr const char* kProcedures =
    "set term ^;\n"
    "create procedure P (X integer, S varchar(10)) returns (Y integer, Z varchar(10)) as\n"
    "declare variable I integer;\n"
    "begin\n"
    "  Y = :X; Z = :S; suspend;\n"
    "end^\n"
    "create procedure \"Empty Proc\" as begin exit; end^\n"
    "create procedure ONLY_OUT returns (N bigint) as begin N = 1; suspend; end^\n"
    "set term ;^\n"
    "grant execute on procedure P to U1;\n"
    "grant execute on procedure P to U2 with grant option;\n";

// The head is generated and has \r\n, while the body keeps the \n of the script. The stored source
// starts with declare, so its first line gets the two spaces.
constexpr const char* kPAlter =
    "ALTER PROCEDURE P (\r\n"
    "   X INTEGER,\r\n"
    "   S VARCHAR(10))\r\n"
    "RETURNS (\r\n"
    "   Y INTEGER,\r\n"
    "   Z VARCHAR(10))\r\n"
    "AS \r\n"
    "  declare variable I integer;\n"
    "begin\n"
    "  Y = :X; Z = :S; suspend;\n"
    "end;";

TEST(ProcedureLoadTest, ParametersBodiesAndGrants) {
  test::TempDir dir;
  AttachedDatabase source(dir, "source.fdb", kProcedures);
  TMetaDatabase database;
  LoadProcedures(source.connection, database);

  ASSERT_EQ(database.ProceduresCount(), 3);
  // Procedures come sorted by name, not in the order of creation, so P, the first in the script,
  // has index 2.
  const TMetaProcedure& empty = database.Procedures(0);
  EXPECT_EQ(empty.AsCreateEmptyDDL(),
            "CREATE OR ALTER PROCEDURE \"Empty Proc\"\r\nAS\r\nbegin\r\n  exit;\r\nend;");
  EXPECT_EQ(empty.AsAlterDDL(), "ALTER PROCEDURE \"Empty Proc\"\r\nAS \r\nbegin exit; end;");
  EXPECT_EQ(database.Procedures(1).AsCreateEmptyDDL(),
            "CREATE OR ALTER PROCEDURE ONLY_OUT\r\nRETURNS (\r\n   N BIGINT)\r\n"
            "AS\r\nbegin\r\n  suspend;\r\nend;");

  const TMetaProcedure& p = database.Procedures(2);
  EXPECT_EQ(p.AsAlterDDL(), kPAlter);
  ASSERT_EQ(p.GrantsCount(), 2);  // the owner's own grant is left out
  EXPECT_EQ(p.Grants(0).AsFullDDL(), "GRANT EXECUTE ON PROCEDURE P TO U1;");
  EXPECT_EQ(p.Grants(1).AsFullDDL(),
            "GRANT EXECUTE ON PROCEDURE P TO U2 WITH GRANT OPTION;");
  // The grants statement is shared by all the procedures, and the two grants of P must not show up
  // here.
  EXPECT_EQ(empty.GrantsCount(), 0);
}

TEST(ProcedureLoadTest, OptionsChooseWhatIsRead) {
  test::TempDir dir;
  AttachedDatabase source(dir, "source.fdb", kProcedures);
  TMetaDatabase database;
  // With only the output option set, inputs and grants stay empty although the database has both.
  LoadProcedures(source.connection, database, TOIDProcedures{OIDProcFieldOut});
  const TMetaProcedure& p = *database.FindProcName("P");
  EXPECT_EQ(p.InputFieldsCount(), 0);
  ASSERT_EQ(p.OutputFieldsCount(), 2);  // still bound to this procedure's name
  EXPECT_EQ(p.OutputFields(1).Name(), "Z");
  EXPECT_EQ(p.GrantsCount(), 0);
}

TEST(ProcedureLoadTest, EmptyThenRealBodiesRebuildTheProcedures) {
  test::TempDir dir;
  AttachedDatabase source(dir, "source.fdb", kProcedures);
  TMetaDatabase loaded;
  LoadProcedures(source.connection, loaded);

  AttachedDatabase target(dir, "target.fdb", "");
  {
    db::Transaction write(target.connection, db::TransactionOptions::ReadCommittedWrite());
    // All the empty forms are created and committed before a real body is set. A body that calls
    // another procedure then finds it with its final parameters, whatever the order of the list.
    for (int i = 0; i < loaded.ProceduresCount(); ++i) {
      db::ExecuteImmediate(write, loaded.Procedures(i).AsCreateEmptyDDL());
      write.Commit();
    }
    // ALTER replaces the placeholder bodies. The parameter lists are written out again and stay
    // the same.
    for (int i = 0; i < loaded.ProceduresCount(); ++i) {
      db::ExecuteImmediate(write, loaded.Procedures(i).AsAlterDDL());
      write.Commit();
    }
  }
  TMetaDatabase copied;
  // Reads the parameters but not the grants, since this test replays no GRANT statement and
  // compares none.
  LoadProcedures(target.connection, copied, TOIDProcedures{OIDProcFieldIn, OIDProcFieldOut});
  ASSERT_EQ(copied.ProceduresCount(), 3);
  // The same index means the same procedure in both trees, as both lists are sorted by name. The
  // ALTER text covers the name, the parameters and the body in one comparison.
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(copied.Procedures(i).AsAlterDDL(), loaded.Procedures(i).AsAlterDDL());
}

}  // namespace
}  // namespace tandelo
