// Runs that copy the schema without some or all rows: -m (no rows at all,
// generators still set) and -sd (no rows in the tables a pattern matches).
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "db/connection.h"
#include "db/statement.h"
#include "db/transaction.h"
#include "tests/support/test_support.h"

namespace tandelo {
namespace {

using test::RunTandelo;
using test::TempDir;

// Four tables with rows, one of them with a name that needs quotes, and a
// generator that has moved on.
constexpr const char* kSource = R"(
create table LOG_A (ID integer not null primary key);
create table LOG_B (ID integer);
create table ORDERS (ID integer not null primary key, LOG_ID integer references LOG_A);
create table "log lower" (ID integer);
create generator G_ORDERS;
set generator G_ORDERS to 42;
insert into LOG_A values (1);
insert into LOG_A values (2);
insert into LOG_B values (1);
insert into ORDERS values (1, null);
insert into "log lower" values (1);
commit;
)";

int64_t Scalar(const std::string& database, const std::string& sql) {
  db::Connection connection;
  connection.SetDatabaseName(database);
  connection.SetUserName("SYSDBA");
  connection.Attach();
  db::Transaction transaction(connection, db::TransactionOptions::ReadOnlySnapshot());
  db::Statement statement(transaction);
  statement.SetSQL(sql);
  statement.Open();
  return statement.AsInt64(0);
}

struct RowCounts {
  int64_t log_a, log_b, orders, log_lower;
};

RowCounts CountRows(const std::string& database) {
  return {Scalar(database, "select count(*) from LOG_A"),
          Scalar(database, "select count(*) from LOG_B"),
          Scalar(database, "select count(*) from ORDERS"),
          Scalar(database, "select count(*) from \"log lower\"")};
}

class RowSelectionTest : public ::testing::Test {
 protected:
  void SetUp() override { test::CreateDatabase(source_, kSource); }
  test::ProcessResult Run(std::vector<std::string> extra) {
    std::vector<std::string> args = {"-s", source_, "-t", target_, "-u", "SYSDBA"};
    args.insert(args.end(), extra.begin(), extra.end());
    return RunTandelo(args, {{"ISC_USER", ""}, {"ISC_PASSWORD", ""}});
  }
  TempDir dir_;
  const std::string source_ = dir_.File("source.fdb");
  const std::string target_ = dir_.File("target.fdb");
};

TEST_F(RowSelectionTest, MetadataOnlyCopiesTheWholeSchemaAndTheGeneratorsButNoRow) {
  for (const char* spelling : {"-m", "-metadata-only"}) {
    SCOPED_TRACE(spelling);
    const test::ProcessResult result = Run({spelling});
    ASSERT_EQ(result.exit_code, 0) << result.out << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(test::ExtractSchema(target_), test::ExtractSchema(source_));
    const RowCounts rows = CountRows(target_);
    EXPECT_EQ(rows.log_a + rows.log_b + rows.orders + rows.log_lower, 0);
    EXPECT_EQ(Scalar(target_, "select gen_id(G_ORDERS, 0) from RDB$DATABASE"), 42);
  }
}

TEST_F(RowSelectionTest, SkipDataLeavesTheMatchingTablesEmptyAndCopiesTheOthers) {
  struct Case {
    const char* label;
    std::string pattern;
    RowCounts expected;
  };
  const std::vector<Case> cases = {
      {"prefix", "LOG%", {0, 0, 1, 1}},
      // The whole name must match, as in SQL: no match inside a name.
      {"part of a name", "OG%", {2, 1, 1, 1}},
      {"alternatives", "LOG_A|ORDERS", {0, 1, 0, 1}},
      {"name that needs quotes", "log lower", {2, 1, 1, 0}},
      // The pattern is a value, never SQL text: a quote in it is just a
      // character no name holds.
      {"quote in the pattern", "X' or 1=1 or 'a' similar to 'a", {2, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const test::ProcessResult result = Run({"-sd", c.pattern});
    ASSERT_EQ(result.exit_code, 0) << result.out << result.err;
    const RowCounts rows = CountRows(target_);
    EXPECT_EQ(rows.log_a, c.expected.log_a);
    EXPECT_EQ(rows.log_b, c.expected.log_b);
    EXPECT_EQ(rows.orders, c.expected.orders);
    EXPECT_EQ(rows.log_lower, c.expected.log_lower);
    EXPECT_EQ(test::ExtractSchema(target_), test::ExtractSchema(source_));
  }
}

TEST_F(RowSelectionTest, SkippedTablesAreNamedInTheVerboseLog) {
  const test::ProcessResult result = Run({"-v", "-skip-data", "LOG_B"});
  ASSERT_EQ(result.exit_code, 0) << result.out << result.err;
  EXPECT_NE(result.out.find("\r\nPump Data\r\n"
                             "  Rows go through this program: the source is opened by the engine in this process\r\n"
                             "  Table LOG_A\r\n"), std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find("\r\n  Table LOG_B: rows not copied\r\n  Table ORDERS\r\n"),
            std::string::npos)
      << result.out;
}

TEST_F(RowSelectionTest, PatternTheServerRefusesEndsTheRunBeforeTheTargetIsMade) {
  const test::ProcessResult result = Run({"-sd", "LOG[", "-v"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_NE(result.out.find("SIMILAR TO"), std::string::npos) << result.out;
  EXPECT_FALSE(std::filesystem::exists(target_));
}

}  // namespace
}  // namespace tandelo
