// Which database errors end a run, read from every code of the status
// vector; and the database header a script must never overwrite.
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "db/database_error.h"
#include "db/database_file.h"
#include "db/lost_connection.h"
#include "db/status_codes.h"
#include "db/transaction.h"
#include "tests/support/test_support.h"

namespace tandelo {
namespace {

using db::TFatalKind;
namespace status = db::status;

// The rows cover a code that matters standing first or further in. In "disk full at a DDL commit"
// the vector opens with kNoMetaUpdate and the expected fkFileError can come only from the codes
// behind it, so a check of the leading code alone would fail that row.
TEST(FatalErrorTest, EveryCodeOfTheVectorIsLookedAt) {
  const struct {
    const char* label;
    // Must hold at least one code, because the loop takes front() of it as the error's own code.
    std::vector<int32_t> codes;
    TFatalKind kind;
  } cases[] = {
      {"syntax error", {status::kDsqlError, status::kSqlerr, status::kDsqlTokenUnkErr},
       TFatalKind::fkNone},
      {"refused row", {status::kCheckConstraint}, TFatalKind::fkNone},
      {"unique key", {status::kUniqueKeyViolation, status::kRandom}, TFatalKind::fkNone},
      {"system table", {status::kProtectSysTab}, TFatalKind::fkNone},
      {"disk full on write", {status::kIoError, status::kIoWriteErr, status::kRandom},
       TFatalKind::fkFileError},
      {"disk full at a DDL commit", {status::kNoMetaUpdate, status::kIoError, status::kIoWriteErr},
       TFatalKind::fkFileError},
      {"killed attachment", {status::kAttShutdown}, TFatalKind::fkLostConnection},
      {"server gone", {status::kNetworkError, status::kNetReadErr}, TFatalKind::fkLostConnection},
      {"database shut down", {status::kShutdown}, TFatalKind::fkShutdown},
      {"damaged page", {status::kDbCorrupt, status::kBadpage}, TFatalKind::fkDamage},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // The SQL code is -902 in every row, harmless ones included, so the expected kind cannot be
    // told from it.
    const EDatabaseError error("message", c.codes.front(), -902, c.codes);
    EXPECT_EQ(db::FatalKind(error), c.kind);
    EXPECT_EQ(db::IsFatal(error), c.kind != TFatalKind::fkNone);
  }
  // An error the program builds itself carries its code alone.
  EXPECT_TRUE(db::MeansLostConnection(EDatabaseError("lost", status::kLostDbConnection)));
  // Built from a message with no code at all, which has to count as not fatal.
  EXPECT_FALSE(db::IsFatal(EDatabaseError("Field not found.")));
}

TEST(FatalErrorTest, ARealErrorCarriesEveryCodeOfItsVector) {
  test::TempDir dir;
  test::AttachedDatabase database(dir, "codes.fdb", "create table T (ID integer);");
  db::Transaction transaction(database.connection, db::TransactionOptions::ReadCommittedWrite());
  try {
    // The table does not exist, so the server itself fills the vector that the handler examines.
    db::ExecuteImmediate(transaction, "insert into NO_SUCH_TABLE values (1)");
    FAIL() << "the statement was accepted";
  } catch (const EDatabaseError& error) {
    // An ASSERT rather than an EXPECT, since the lines below index the first two entries.
    ASSERT_GE(error.StatusCodes().size(), 3u);
    // GDSCode() and the head of the vector must agree, as they do in the errors built by hand
    // above.
    EXPECT_EQ(error.StatusCodes()[0], error.GDSCode());
    EXPECT_EQ(error.StatusCodes()[0], status::kDsqlError);
    EXPECT_EQ(error.StatusCodes()[1], status::kSqlerr);
    EXPECT_FALSE(db::IsFatal(error));
  }
}

TEST(DatabaseFileTest, OnlyFilesThatBeginWithADatabaseHeaderCount) {
  test::TempDir dir;
  // Two page sizes, 4096 and 16384, so that recognising a database does not hang on one of them.
  test::CreateDatabase(dir.File("small.fdb"), "", "UTF8", 4096);
  test::CreateDatabase(dir.File("large.fdb"), "", "UTF8", 16384);
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before it is examined.
  std::ofstream(dir.File("script.sql")) << "create table T (ID integer);\n";
  // Opening the stream and dropping it at once leaves a file of zero bytes.
  std::ofstream(dir.File("empty.sql"));
  // A page type byte of 1 and nothing else of a header.
  std::ofstream(dir.File("lookalike.bin"), std::ios::binary)
      << std::string("\x01\0\0\0", 4) << std::string(60, 'x');
  EXPECT_TRUE(db::LooksLikeDatabaseFile(dir.File("small.fdb")));
  EXPECT_TRUE(db::LooksLikeDatabaseFile(dir.File("large.fdb")));
  EXPECT_FALSE(db::LooksLikeDatabaseFile(dir.File("script.sql")));
  EXPECT_FALSE(db::LooksLikeDatabaseFile(dir.File("empty.sql")));
  EXPECT_FALSE(db::LooksLikeDatabaseFile(dir.File("lookalike.bin")));
  // A path with nothing there, and below it a directory, must answer false and not throw.
  EXPECT_FALSE(db::LooksLikeDatabaseFile(dir.File("missing.fdb")));
  EXPECT_FALSE(db::LooksLikeDatabaseFile(dir.path()));
}

}  // namespace
}  // namespace tandelo
