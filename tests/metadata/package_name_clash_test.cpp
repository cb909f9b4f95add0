// A standalone routine that shares its name with a packaged one keeps only
// its own parameters.
#include <gtest/gtest.h>

#include "db/connection.h"
#include "db/transaction.h"
#include "metadata/nodes/meta_database.h"
#include "metadata/nodes/meta_procedure.h"
#include "metadata/nodes/meta_udf.h"
#include "tests/support/test_support.h"

namespace tandelo {
namespace {

// Both procedures are called PP. The standalone one has A in and R out, the packaged one X and Y
// in and Z out. Looking up parameters by procedure name alone would give the standalone one three
// inputs and two outputs.
TEST(PackageNameClashTest, StandaloneProcedureKeepsItsOwnParameters) {
  test::TempDir dir;
  const std::string path = dir.File("db.fdb");
  test::CreateDatabase(path,
                       "set term ^;\n"
                       "create procedure PP (A integer) returns (R integer) as begin R = A; "
                       "suspend; end^\n"
                       "create package PK as begin procedure PP (X integer, Y integer) returns "
                       "(Z integer); end^\n"
                       "create package body PK as begin procedure PP (X integer, Y integer) "
                       "returns (Z integer) as begin Z = X + Y; suspend; end end^\n"
                       "set term ;^\n");
  db::Connection connection;
  connection.SetDatabaseName(path);
  connection.SetUserName("SYSDBA");
  connection.SetCharacterSet(TCharacterSet::csUTF8);
  connection.Attach();
  db::Transaction transaction(connection, db::TransactionOptions::ReadOnlySnapshot());
  TMetaDatabase database;
  // Goes through the whole schema load, so the list of procedures is tested together with their
  // parameters.
  database.LoadFromDatabase(transaction);

  // The packaged procedure must not be listed as a standalone one either.
  ASSERT_EQ(database.ProceduresCount(), 1);
  const TMetaProcedure& procedure = database.Procedures(0);
  EXPECT_EQ(procedure.InputFieldsCount(), 1);
  EXPECT_EQ(procedure.OutputFieldsCount(), 1);
  // The counts would miss a parameter taken from the wrong procedure, but the text names them. The
  // body suspends because there is an output.
  EXPECT_EQ(procedure.AsCreateEmptyDDL(),
            "CREATE OR ALTER PROCEDURE PP (\r\n   A INTEGER)\r\nRETURNS (\r\n   R INTEGER)\r\n"
            "AS\r\nbegin\r\n  suspend;\r\nend;");
}

}  // namespace
}  // namespace tandelo
