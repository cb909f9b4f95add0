// External functions read from a real database with their arguments, and
// their declarations replayed on a target.
#include "metadata/nodes/meta_udf.h"

#include <gtest/gtest.h>

#include "db/connection.h"
#include "db/statement.h"
#include "db/transaction.h"
#include "metadata/nodes/meta_database.h"
#include "metadata/nodes/meta_field.h"
#include "tests/support/test_support.h"

namespace tandelo {
namespace {

using test::AttachedDatabase;

// Every external function of the database, read as the schema load does.
void LoadUDFs(db::Connection& connection, TMetaDatabase& database,
              TOIDUDFs options = TOIDUDFs::All()) {
  // The four statements share one snapshot, so the functions, their arguments and the character
  // sets belong to the same state of the database.
  db::Transaction transaction(connection, db::TransactionOptions::ReadOnlySnapshot());
  db::Statement list(transaction), arguments(transaction), charsets(transaction),
      dimensions(transaction);
  list.SetSQL(std::string(kUDFListQuery));
  arguments.SetSQL(std::string(kUDFArgumentQuery));
  charsets.SetKeepRows(true);
  charsets.SetSQL(
      "select   RDB$CHARACTER_SET_ID, RDB$CHARACTER_SET_NAME, RDB$BYTES_PER_CHARACTER "
      "from   RDB$CHARACTER_SETS");
  dimensions.SetSQL(std::string(kArrayDimensionQuery));
  // The list drives the load: a node is added for its current row, and LoadUDF gets the other
  // three statements to look up what belongs to that function. They are prepared once, outside the
  // loop, and shared by all the functions.
  for (list.Open(); !list.Eof(); list.Next())
    database.AddChild<TMetaUDF>(TMetaDatabase::kUDFs)
        .LoadUDF(list, arguments, charsets, dimensions, options, TCharacterSet::csUTF8);
}

// Declared out of name order on purpose of the checks below, which expect ABS, DESCR, PADX,
// SUBSTR. Between them the four cover a result by value, one with FREE_IT, one returned through a
// parameter, and an argument by descriptor.
constexpr const char* kFunctions =
    "declare external function ABS double precision returns double precision by value "
    "entry_point 'IB_UDF_abs' module_name 'ib_udf';\n"
    "declare external function SUBSTR cstring(255), smallint, smallint returns cstring(255) "
    "free_it entry_point 'IB_UDF_substr' module_name 'ib_udf';\n"
    "declare external function PADX cstring(80), cstring(80) returns parameter 2 "
    "entry_point 'pad' module_name 'my''lib';\n"
    "declare external function DESCR integer by descriptor returns integer by value "
    "entry_point 'd' module_name 'm';\n";

TEST(UDFLoadTest, DeclarationsWithArgumentsAndReturns) {
  test::TempDir dir;
  AttachedDatabase source(dir, "source.fdb", kFunctions);
  TMetaDatabase database;
  LoadUDFs(source.connection, database);

  // Stops the test on a wrong count, since the checks below index up to 3.
  ASSERT_EQ(database.UDFSCount(), 4);
  EXPECT_EQ(database.UDFS(0).AsFullDDL(),
            "DECLARE EXTERNAL FUNCTION ABS\r\n"
            "  DOUBLE PRECISION\r\n"
            "  RETURNS DOUBLE PRECISION BY VALUE\r\n"
            "  ENTRY_POINT 'IB_UDF_abs' MODULE_NAME 'ib_udf';");
  EXPECT_EQ(database.UDFS(1).AsFullDDL(),
            "DECLARE EXTERNAL FUNCTION DESCR\r\n"
            "  INTEGER BY DESCRIPTOR\r\n"
            "  RETURNS INTEGER BY VALUE\r\n"
            "  ENTRY_POINT 'd' MODULE_NAME 'm';");
  // The module is stored as my'lib with a single quote; the text has to double it again to be
  // valid SQL.
  EXPECT_EQ(database.UDFS(2).AsFullDDL(),
            "DECLARE EXTERNAL FUNCTION PADX\r\n"
            "  CSTRING(80),\r\n"
            "  CSTRING(80)\r\n"
            "  RETURNS PARAMETER 2\r\n"
            "  ENTRY_POINT 'pad' MODULE_NAME 'my''lib';");
  // The SMALLINT arguments were declared without a mechanism and come back without one.
  EXPECT_EQ(database.UDFS(3).AsFullDDL(),
            "DECLARE EXTERNAL FUNCTION SUBSTR\r\n"
            "  CSTRING(255),\r\n"
            "  SMALLINT,\r\n"
            "  SMALLINT\r\n"
            "  RETURNS CSTRING(255) FREE_IT\r\n"
            "  ENTRY_POINT 'IB_UDF_substr' MODULE_NAME 'ib_udf';");
}

TEST(UDFLoadTest, WithoutArgumentOptionNoArgumentIsRead) {
  test::TempDir dir;
  AttachedDatabase source(dir, "source.fdb", kFunctions);
  TMetaDatabase database;
  // An empty option set in place of All(): the functions themselves are still listed, but their
  // arguments are skipped.
  LoadUDFs(source.connection, database, TOIDUDFs());
  ASSERT_EQ(database.UDFSCount(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(database.UDFS(i).FieldsCount(), 0);
  // Index 2 is PADX, declared with "returns parameter 2". Its return position is known even
  // without arguments, so it does not depend on the argument query.
  EXPECT_EQ(database.UDFS(2).Return(), 2);
}

TEST(UDFLoadTest, DeclarationsReplayOnATarget) {
  test::TempDir dir;
  AttachedDatabase source(dir, "source.fdb", kFunctions);
  TMetaDatabase loaded;
  LoadUDFs(source.connection, loaded);

  // The target starts with an empty script, so whatever functions are found there later come from
  // the replayed texts.
  AttachedDatabase target(dir, "target.fdb", "");
  {
    db::Transaction write(target.connection, db::TransactionOptions::ReadCommittedWrite());
    for (int i = 0; i < loaded.UDFSCount(); ++i) {
      db::ExecuteImmediate(write, loaded.UDFS(i).AsFullDDL());
      // Each declaration is committed by itself, and the same transaction object then carries the
      // next one, so it has to be usable again after a commit.
      write.Commit();
    }
  }
  TMetaDatabase copied;
  LoadUDFs(target.connection, copied);
  ASSERT_EQ(copied.UDFSCount(), loaded.UDFSCount());
  // Comparing the texts covers all that the declaration shows: arguments, mechanisms, return form,
  // entry point and module.
  for (int i = 0; i < copied.UDFSCount(); ++i)
    EXPECT_EQ(copied.UDFS(i).AsFullDDL(), loaded.UDFS(i).AsFullDDL());
}

}  // namespace
}  // namespace tandelo
