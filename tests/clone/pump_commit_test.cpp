// When the pump commits and what it writes while it does: the commit
// interval, failsafe, the progress lines, empty tables, and commits that
// fail on the target.
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/clone/pump_fixture.h"

namespace tandelo {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using Strings = std::vector<std::string>;

constexpr const char* kRowsTable =
    "create table ROWS_T (ID integer not null primary key, NAME varchar(20));\n";

// The same table on the target, which notes the transaction each row was
// written in: the groups of rows show where the commits fell.
constexpr const char* kTracedTarget =
    "create table ROWS_T (ID integer not null primary key, NAME varchar(20),\n"
    "  TX bigint);\n"
    "set term ^;\n"
    "create trigger ROWS_T_TX for ROWS_T before insert as\n"
    "begin new.TX = current_transaction; end^\n"
    "set term ;^\n";

constexpr const char* kCommitGroups =
    "select count(*), min(ID), max(ID) from ROWS_T group by TX order by min(ID)";

std::string RowsUpTo(int count) {
  return "set term ^;\n"
         "execute block as declare i integer = 1; begin\n"
         "  while (i <= " + std::to_string(count) + ") do begin\n"
         "    insert into ROWS_T values (:i, 'row ' || :i); i = i + 1; end\n"
         "end^\n"
         "set term ;^\n";
}

struct IntervalCase {
  std::string label;
  int rows;
  int32_t interval;
  bool failsafe;
  std::string expected_out;
  Strings expected_groups;  // rows, first ID, last ID of each transaction
};

// Readable in test names and failure messages.
void PrintTo(const IntervalCase& c, std::ostream* out) { *out << c.label; }

class PumpIntervalTest : public test::PumpTest,
                         public ::testing::WithParamInterface<IntervalCase> {};

TEST_P(PumpIntervalTest, CommitsAndProgressLinesFollowTheInterval) {
  const IntervalCase& c = GetParam();
  MakeDatabases(kRowsTable, RowsUpTo(c.rows), kTracedTarget);
  test::PumpOptions options;
  options.commit_interval = c.interval;
  options.failsafe = c.failsafe;
  options.verbose = false;
  EXPECT_EQ(Pump(options), 0);
  EXPECT_EQ(out_.str(), c.expected_out);
  EXPECT_EQ(err_.str(), "");
  EXPECT_THAT(TargetRows(kCommitGroups), ElementsAreArray(c.expected_groups));
}

INSTANTIATE_TEST_SUITE_P(
    Intervals, PumpIntervalTest,
    ::testing::Values(
        IntervalCase{"LastIntervalCommittedAtTheEnd", 25000, 10000, false,
                     "    10000 records\r    20000 records\r    25000 records\r\r\n",
                     {"10000|1|10000", "10000|10001|20000", "5000|20001|25000"}},
        IntervalCase{"ExactMultipleHasNoEndCommit", 20000, 10000, false,
                     "    10000 records\r    20000 records\r\r\n",
                     {"10000|1|10000", "10000|10001|20000"}},
        IntervalCase{"FewerRowsThanTheInterval", 3, 10000, false, "    3 records\r\r\n",
                     {"3|1|3"}},
        IntervalCase{"NegativeIntervalCountsAsItsAbsoluteValue", 5, -2, false,
                     "    2 records\r    4 records\r    5 records\r\r\n",
                     {"2|1|2", "2|3|4", "1|5|5"}},
        IntervalCase{"ZeroIntervalCommitsEveryRow", 3, 0, false,
                     "    1 records\r    2 records\r    3 records\r\r\n",
                     {"1|1|1", "1|2|2", "1|3|3"}},
        IntervalCase{"FailsafeCommitsEveryRowWhateverTheInterval", 3, 2, true,
                     "    1 records\r    2 records\r    3 records\r\r\n",
                     {"1|1|1", "1|2|2", "1|3|3"}},
        IntervalCase{"IntervalOfOneCommitsEveryRow", 3, 1, false,
                     "    1 records\r    2 records\r    3 records\r\r\n",
                     {"1|1|1", "1|2|2", "1|3|3"}},
        // Rows go many per statement; a statement never spans a commit.
        IntervalCase{"IntervalOfSevenCommitsInTheMiddleOfWhatOneStatementCouldCarry", 20, 7,
                     false, "    7 records\r    14 records\r    20 records\r\r\n",
                     {"7|1|7", "7|8|14", "6|15|20"}}),
    [](const ::testing::TestParamInfo<IntervalCase>& info) { return info.param.label; });

class PumpTablesTest : public test::PumpTest {};

TEST_F(PumpTablesTest, TablesGoInLoadOrderAndAnEmptyTableWritesOnlyItsName) {
  // EMPTY_T is missing on the target: nothing may be prepared for it.
  const std::string schema =
      "create table B_T (ID integer);\n"
      "create table A_T (ID integer);\n";
  MakeDatabases(schema + "create table EMPTY_T (ID integer);\n",
                "insert into A_T values (1);\ninsert into B_T values (2);\n"
                "insert into B_T values (3);\n",
                schema);
  EXPECT_EQ(Pump(), 0) << err_.str();
  EXPECT_EQ(out_.str(),
            "  Table A_T\r\n    1 records\r\r\n"
            "  Table B_T\r\n    2 records\r\r\n"
            "  Table EMPTY_T\r\n");
  EXPECT_EQ(err_.str(), "");
  EXPECT_THAT(TargetRows("select ID from A_T union all select ID from B_T"),
              ElementsAre("1", "2", "3"));
}

// A target that refuses to commit while the row with this ID is in the
// transaction.
std::string RefusingTarget(int refused_id) {
  return "create table ROWS_T (ID integer not null primary key, NAME varchar(20));\n"
         "create exception REFUSED 'commit refused';\n"
         "set term ^;\n"
         "create trigger REFUSE_COMMIT on transaction commit as\n"
         "begin\n"
         "  if (exists(select * from ROWS_T where ID = " + std::to_string(refused_id) +
         ")) then exception REFUSED;\n"
         "end^\n"
         "set term ;^\n";
}

struct RefusedCommitCase {
  std::string label;
  int rows;
  int refused_id;
  int reported_id;  // the row after which the failed commit came
  std::string expected_out;
  int lost;
  std::string expected_ids;  // what the target keeps
};

// Readable in test names and failure messages.
void PrintTo(const RefusedCommitCase& c, std::ostream* out) { *out << c.label; }

class PumpRefusedCommitTest : public test::PumpTest,
                              public ::testing::WithParamInterface<RefusedCommitCase> {};

TEST_P(PumpRefusedCommitTest, RolledBackRowsAreReportedAndNotCounted) {
  const RefusedCommitCase& c = GetParam();
  MakeDatabases(kRowsTable, RowsUpTo(c.rows), RefusingTarget(c.refused_id));
  test::PumpOptions options;
  options.commit_interval = 10;
  options.verbose = true;
  EXPECT_EQ(Pump(options), 1);
  EXPECT_EQ(out_.str(), "  Table ROWS_T\r\n" + c.expected_out);

  const std::string err = err_.str();
  const std::string head = "--- failed ---\r\nErrorCode = 197\r\nSQLCode = -836\r\n";
  EXPECT_EQ(err.substr(0, head.size()), head) << err;
  EXPECT_NE(err.find("\r\ncommit refused\r\n"), std::string::npos) << err;
  const std::string last_row = std::to_string(c.reported_id);
  const std::string tail = "\r\n--- source fields values ---\r\nID = " + last_row +
                           "\r\nNAME = row " + last_row + "\r\n" + std::to_string(c.lost) +
                           " record(s) of this commit interval were rolled back\r\n"
                           "--- rolling back record and continue ---\r\n";
  ASSERT_GE(err.size(), tail.size());
  EXPECT_EQ(err.substr(err.size() - tail.size()), tail) << err;

  EXPECT_THAT(TargetRows("select cast(list(ID) as varchar(200)) from "
                         "(select ID from ROWS_T order by ID)"),
              ElementsAre(c.expected_ids));
}

INSTANTIATE_TEST_SUITE_P(
    Commits, PumpRefusedCommitTest,
    ::testing::Values(
        // Rows 11 to 20 are lost at the interval commit; 21 to 25 follow.
        RefusedCommitCase{"IntervalCommit", 25, 15, 20, "    10 records\r    15 records\r\r\n", 10,
                          "1,2,3,4,5,6,7,8,9,10,21,22,23,24,25"},
        // Rows 21 to 23 are lost at the end of the table.
        RefusedCommitCase{"EndOfTableCommit", 23, 23, 23, "    10 records\r    20 records\r\r\n", 3,
                          "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20"}),
    [](const ::testing::TestParamInfo<RefusedCommitCase>& info) { return info.param.label; });

}  // namespace
}  // namespace tandelo
