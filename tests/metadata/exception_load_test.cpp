// Exceptions read from a real database and replayed on a target.
#include "metadata/nodes/meta_exception.h"

#include <gtest/gtest.h>

#include "db/connection.h"
#include "db/statement.h"
#include "db/transaction.h"
#include "metadata/nodes/meta_database.h"
#include "tests/support/test_support.h"

namespace tandelo {
namespace {

using test::AttachedDatabase;

// Makes a round trip: exceptions created by script are loaded, their DDL is run on an empty second
// database, and that database is loaded and compared with the first. LoadExceptions serves both
// reads, adding one node per row of the list query inside a read-only snapshot.
void LoadExceptions(db::Connection& connection, TMetaDatabase& database) {
  db::Transaction transaction(connection, db::TransactionOptions::ReadOnlySnapshot());
  db::Statement list(transaction);
  list.SetSQL(std::string(kExceptionListQuery));
  for (list.Open(); !list.Eof(); list.Next())
    database.AddChild<TMetaException>(TMetaDatabase::kExceptions).LoadException(list);
}

TEST(ExceptionLoadTest, MessagesComeBackAsStoredAndReplay) {
  test::TempDir dir;
  AttachedDatabase source(dir, "source.fdb",
                          "create exception E_QUOTE 'Can''t sell  ';\n"
                          "create exception \"e lower\" 'Prix élevé';\n"
                          "create exception E_EMPTY '';\n");
  TMetaDatabase loaded;
  LoadExceptions(source.connection, loaded);
  ASSERT_EQ(loaded.ExceptionsCount(), 3);
  // The rows come back sorted by name, not in the order of creation, and the index-by-index
  // comparison at the end relies on that order.
  EXPECT_EQ(loaded.Exceptions(0).AsFullDDL(), "CREATE EXCEPTION E_EMPTY '';");
  EXPECT_EQ(loaded.Exceptions(1).AsFullDDL(), "CREATE EXCEPTION E_QUOTE 'Can''t sell  ';");
  EXPECT_EQ(loaded.Exceptions(2).AsFullDDL(), "CREATE EXCEPTION \"e lower\" 'Prix élevé';");
  // The number does not appear in the DDL, so the text comparisons would not notice if it were
  // lost.
  EXPECT_NE(loaded.Exceptions(0).Number(), 0);

  AttachedDatabase target(dir, "target.fdb", "");
  {
    // The block ends the writing transaction before the second load, whose snapshot sees only work
    // committed before it began.
    db::Transaction write(target.connection, db::TransactionOptions::ReadCommittedWrite());
    for (int i = 0; i < loaded.ExceptionsCount(); ++i) {
      db::ExecuteImmediate(write, loaded.Exceptions(i).AsFullDDL());
      write.Commit();
    }
  }
  TMetaDatabase copied;
  LoadExceptions(target.connection, copied);
  ASSERT_EQ(copied.ExceptionsCount(), 3);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(copied.Exceptions(i).AsFullDDL(), loaded.Exceptions(i).AsFullDDL());
}

}  // namespace
}  // namespace tandelo
