// Pumping into a target that holds a schema of its own: tables in
// foreign-key order, rows and tables the target refuses, references that
// close a circle, and a cycle no order can copy.
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "db/database_error.h"
#include "tests/clone/pump_fixture.h"

namespace tandelo {
namespace {

using ::testing::ElementsAre;

// Every test here builds a source and a target with MakeDatabases, runs Pump and then checks three
// things: the returned failure count, the exact text in out_ and err_, and the rows read back from
// the target.
class PumpOnlyTest : public test::PumpTest {
 protected:
  // Turns on pump_only, so the target must already have its tables when Pump runs. The tests that
  // need quiet output pass false for verbose.
  test::PumpOptions PumpOnly(bool verbose = true) {
    test::PumpOptions options;
    options.pump_only = true;
    options.verbose = verbose;
    return options;
  }
};

TEST_F(PumpOnlyTest, ReferencedTablesAreFilledFirst) {
  // Name order would put every referencing table before what it references.
  const std::string schema =
      "create table Z_CUSTOMERS (ID integer not null primary key);\n"
      "create table B_PRODUCTS (ID integer not null primary key);\n"
      "create table A_ORDERS (ID integer not null primary key,\n"
      "  CUSTOMER integer not null references Z_CUSTOMERS);\n"
      "create table M_LINES (ID integer not null primary key,\n"
      "  ORDER_ID integer not null references A_ORDERS,\n"
      "  PRODUCT integer not null references B_PRODUCTS,\n"
      "  PARENT integer constraint FK_LINE_PARENT references M_LINES);\n";
  // With no third script both sides get the same schema. Row 5 names row 4 as its PARENT, the one
  // non-null self reference in the data.
  MakeDatabases(schema,
                "insert into Z_CUSTOMERS values (1);\n"
                "insert into B_PRODUCTS values (2);\n"
                "insert into A_ORDERS values (3, 1);\n"
                "insert into M_LINES values (4, 3, 2, null);\n"
                "insert into M_LINES values (5, 3, 2, 4);\n");
  // Pump returns the number of failures, so 0 means that no row and no table was refused; err_ is
  // printed to show why when it is not.
  EXPECT_EQ(Pump(PumpOnly()), 0) << err_.str();
  // B_PRODUCTS and Z_CUSTOMERS reference nothing and come in name order. A_ORDERS has to wait for
  // Z_CUSTOMERS, and M_LINES for both A_ORDERS and B_PRODUCTS. The foreign key pass counts 1
  // record because row 4 has no parent to fill in.
  EXPECT_EQ(out_.str(),
            "  Table B_PRODUCTS\r\n    1 records\r\r\n"
            "  Table Z_CUSTOMERS\r\n    1 records\r\r\n"
            "  Table A_ORDERS\r\n    1 records\r\r\n"
            "  Table M_LINES\r\n    2 records\r\r\n"
            // The reference to its own table is filled in last.
            "  Foreign key FK_LINE_PARENT\r\n    1 records\r\r\n");
  EXPECT_THAT(TargetRows("select ID, ORDER_ID, PRODUCT, PARENT from M_LINES order by ID"),
              ElementsAre("4|3|2|<null>", "5|3|2|4"));
}

// The target's own check refuses row 3; it notes the transaction of every
// row, so the groups show the rows before the refused one were committed.
constexpr const char* kSourcePayments =
    "create table PAYMENTS (ID integer not null primary key, AMOUNT numeric(9,2),\n"
    "  NOTE blob sub_type 1, HISTORY integer[2], REMARK varchar(5), PAID date);\n";
// TX exists on the target alone, so the copy cannot supply it; the trigger sets it for each
// inserted row. The terminator is switched to ^ because the trigger body contains semicolons of
// its own.
constexpr const char* kTargetPayments =
    "create table PAYMENTS (ID integer not null primary key, AMOUNT numeric(9,2)\n"
    "  check (AMOUNT >= 0), NOTE blob sub_type 1, HISTORY integer[2],\n"
    "  REMARK varchar(5), PAID date, TX bigint);\n"
    "set term ^;\n"
    "create trigger PAYMENTS_TX for PAYMENTS before insert as\n"
    "begin new.TX = current_transaction; end^\n"
    "set term ;^\n";
// Row 3 is the one with a negative AMOUNT, which the source accepts and the target's check does
// not. It sits in the middle so that there are rows to keep on both sides of it.
constexpr const char* kPayments =
    "insert into PAYMENTS values (1, 10, 'first', null, 'a', '2024-01-01');\n"
    "insert into PAYMENTS values (2, 20, null, null, null, null);\n"
    "insert into PAYMENTS values (3, -1.5, 'refused', null, null, '2024-01-03');\n"
    "insert into PAYMENTS values (4, 40, 'fourth', null, 'd', '2024-01-04');\n"
    "insert into PAYMENTS values (5, 50, null, null, 'e', null);\n";

// The parameter is the verbose option: it changes what is printed, while the return value and the
// copied rows must be the same for both values.
class PumpRefusedRowTest : public PumpOnlyTest,
                           public ::testing::WithParamInterface<bool> {};

TEST_P(PumpRefusedRowTest, RowIsReportedSkippedAndCountedAndTheCopyGoesOn) {
  const bool verbose = GetParam();
  MakeDatabases(kSourcePayments, kPayments, kTargetPayments);
  EXPECT_EQ(Pump(PumpOnly(verbose)), 1);

  // Four of the five rows count as copied. Quiet mode drops the table heading but still prints the
  // record count.
  EXPECT_EQ(out_.str(), verbose ? "  Table PAYMENTS\r\n    4 records\r\r\n"
                                : "    4 records\r\r\n");
  // Only the start and the end of the report are compared. The check constraint has no name in the
  // script, so the server makes one up, and the text around it is left open.
  if (verbose) {
    const std::string err = err_.str();
    const std::string head =
        "--- failed ---\r\nErrorCode = 238\r\nSQLCode = -297\r\n"
        "Operation violates CHECK constraint ";
    EXPECT_EQ(err.substr(0, head.size()), head) << err;
    // The values are the source's, formatted by column type: -1.5 in a numeric(9,2) reads -1.50, a
    // blob and an array appear as markers even though HISTORY is null here, and the null REMARK
    // leaves nothing after the equals sign.
    const std::string tail =
        "\r\n--- source fields values ---\r\n"
        "ID = 3\r\nAMOUNT = -1.50\r\nNOTE = [BLOB]\r\nHISTORY = [ARRAY]\r\nREMARK = \r\n"
        "PAID = 2024-01-03\r\n"
        "--- rolling back record and continue ---\r\n";
    // The sizes are unsigned: with a shorter report the subtraction below would wrap round and
    // substr would throw, so the test has to stop here.
    ASSERT_GE(err.size(), tail.size());
    EXPECT_EQ(err.substr(err.size() - tail.size()), tail) << err;
  } else {
    EXPECT_EQ(err_.str(), "");
  }
  // Each result is count, lowest and highest ID of one target transaction. Rows 1 and 2 share one
  // and rows 4 and 5 another, so undoing row 3 took no neighbour with it.
  EXPECT_THAT(TargetRows("select count(*), min(ID), max(ID) from PAYMENTS group by TX "
                         "order by min(ID)"),
              ElementsAre("2|1|2", "2|4|5"));
  // The hex bytes spell "fourth": the row after the refused one arrives with its own blob and
  // values.
  EXPECT_THAT(TargetRows("select ID, AMOUNT, NOTE, REMARK, PAID from PAYMENTS where ID = 4"),
              ElementsAre("4|40.00|x'666f75727468'|d|2024-01-04"));
}

// Bool() supplies false and true; the lambda names the two runs Quiet and Verbose.
INSTANTIATE_TEST_SUITE_P(Verbosity, PumpRefusedRowTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "Verbose" : "Quiet");
                         });

TEST_F(PumpOnlyTest, TableMissingOnTheTargetFailsAloneAndTheNextIsCopied) {
  // These two tables go to both sides. B_MISSING is added to the source only and falls between
  // them in name order, so the failure comes with one table done and one still to do.
  const std::string kept =
      "create table A_T (ID integer);\n"
      "create table C_T (ID integer);\n";
  MakeDatabases(kept + "create table B_MISSING (ID integer);\n",
                "insert into A_T values (1);\ninsert into B_MISSING values (2);\n"
                "insert into C_T values (3);\n",
                kept);
  EXPECT_EQ(Pump(PumpOnly()), 1);
  // The heading of B_MISSING is printed before the failure, and no record count follows it. The
  // whole table counts as one failure in the return value.
  EXPECT_EQ(out_.str(),
            "  Table A_T\r\n    1 records\r\r\n"
            "  Table B_MISSING\r\n"
            "  Table C_T\r\n    1 records\r\r\n");
  const std::string err = err_.str();
  const std::string head =
      "--- failed ---\r\nDynamic SQL Error\r\nSQL error code = -204\r\nTable unknown\r\n"
      "B_MISSING\r\n";
  EXPECT_EQ(err.substr(0, head.size()), head) << err;
  const std::string tail = "\r\nError Code: 249\r\n--------------\r\n";
  ASSERT_GE(err.size(), tail.size());
  EXPECT_EQ(err.substr(err.size() - tail.size()), tail) << err;
  EXPECT_THAT(TargetRows("select ID from A_T union all select ID from C_T"),
              ElementsAre("1", "3"));
}

// A target that holds the rows already refuses every one of them: the copy
// of that table stops at the bound, says so whatever the verbosity, and the
// next table is copied.
TEST_F(PumpOnlyTest, TableStopsAtTheFailedRowBoundAndTheNextIsCopied) {
  const std::string schema =
      "create table A_HELD (ID integer not null primary key);\n"
      "create table B_NEW (ID integer not null primary key);\n";
  std::string rows;
  for (int i = 1; i <= 50; ++i) rows += "insert into A_HELD values (" + std::to_string(i) + ");\n";
  rows += "insert into B_NEW values (1);\n";
  // IDs 1 to 4 collide with rows the target holds, while 5 to 50 would be accepted if the copy
  // ever reached them.
  MakeDatabases(schema, rows,
                schema + "insert into A_HELD values (1);\ninsert into A_HELD values (2);\n"
                         "insert into A_HELD values (3);\ninsert into A_HELD values (4);\n");
  test::PumpOptions options = PumpOnly(/*verbose=*/false);
  options.failed_row_limit = 3;
  // Rows 1, 2 and 3 are refused and the copy stops there; without the bound row 4 would make it 4
  // failures.
  EXPECT_EQ(Pump(options), 3);
  EXPECT_EQ(err_.str(), "--- copy of table A_HELD stopped after 3 failed records ---\r\n");
  EXPECT_EQ(out_.str(), "\r\n    1 records\r\r\n");
  // Still the 4 rows held before: a copy that merely skipped the duplicates would have added 5 to
  // 50 and given 50.
  EXPECT_THAT(TargetRows("select count(*) from A_HELD"), ElementsAre("4"));
  EXPECT_THAT(TargetRows("select ID from B_NEW"), ElementsAre("1"));
  EXPECT_EQ(progress_.rows_committed, 1);
}

TEST_F(PumpOnlyTest, CycleOfReferencesThatMayNotBeEmptyLeavesBeforeAnyRowIsCopied) {
  // Neither reference may be left empty for a while: no order and no
  // deferred key lets a row of either table in first.
  const std::string schema =
      "create table A_FIRST (ID integer not null primary key, B_ID integer not null);\n"
      "create table B_SECOND (ID integer not null primary key, A_ID integer not null\n"
      "  references A_FIRST);\n"
      "alter table A_FIRST add foreign key (B_ID) references B_SECOND;\n"
      "create table C_FREE (ID integer);\n";
  // The two tables on the cycle stay empty, so it has to be found from the schema and not from a
  // row that fails. C_FREE gets a row to show whether anything was copied first.
  MakeDatabases(schema, "insert into C_FREE values (1);\n");
  try {
    Pump(PumpOnly());
    ADD_FAILURE() << "the cycle did not leave PumpData";
  } catch (const EDatabaseError& error) {
    EXPECT_STREQ(error.what(),
                 "Cycle detected, I can't do anything for bad databases designers :-)\r\n"
                 "Tables on the cycle: A_FIRST, B_SECOND");
  }
  // Not even a table heading is printed, and C_FREE stays empty although it has no part in the
  // cycle.
  EXPECT_EQ(out_.str(), "");
  EXPECT_EQ(err_.str(), "");
  EXPECT_THAT(TargetRows("select count(*) from C_FREE"), ElementsAre("0"));
}

TEST_F(PumpOnlyTest, ReferencesThatCloseACircleAreFilledInOnceEveryRowIsThere) {
  // Every child has a lower key than its parent, and the two tables
  // reference each other through a column that may be empty.
  const std::string schema =
      "create table NODES (ID integer not null primary key,\n"
      "  PARENT integer constraint FK_PARENT references NODES,\n"
      "  OWNER_ID integer);\n"
      "create table OWNERS (ID integer not null primary key,\n"
      "  FIRST_NODE integer not null references NODES);\n"
      "alter table NODES add constraint FK_OWNER foreign key (OWNER_ID) references OWNERS;\n";
  // The source enforces its keys too, so parents go in first and OWNER_ID is set by an update once
  // owner 7 exists.
  MakeDatabases(schema,
                "insert into NODES values (3, null, null);\n"
                "insert into NODES values (2, 3, null);\n"
                "insert into NODES values (1, 2, null);\n"
                "insert into OWNERS values (7, 1);\n"
                "update NODES set OWNER_ID = 7 where ID in (1, 3);\n");
  EXPECT_EQ(Pump(PumpOnly()), 0) << err_.str();
  // OWNERS must follow NODES because FIRST_NODE may not be null, whereas both references in NODES
  // can wait. FK_PARENT then fills rows 1 and 2, and FK_OWNER rows 1 and 3.
  EXPECT_EQ(out_.str(),
            "  Table NODES\r\n    3 records\r\r\n"
            "  Table OWNERS\r\n    1 records\r\r\n"
            "  Foreign key FK_PARENT\r\n    2 records\r\r\n"
            "  Foreign key FK_OWNER\r\n    2 records\r\r\n");
  const char* const kNodes = "select ID, PARENT, OWNER_ID from NODES order by ID";
  EXPECT_EQ(TargetRows(kNodes), SourceRows(kNodes));
  EXPECT_THAT(TargetRows("select ID, FIRST_NODE from OWNERS"), ElementsAre("7|1"));
}

TEST_F(PumpOnlyTest, RowsOfANotNullReferenceToTheirOwnTableComeParentFirst) {
  // A root references itself; every other row's parent has a higher key and
  // comes later in key order; the key is of two columns and not the primary
  // key.
  const std::string schema =
      "create table TREE (ID integer not null primary key,\n"
      "  A integer not null, B integer not null, PA integer not null, PB integer not null,\n"
      "  constraint UQ_TREE unique (A, B),\n"
      "  constraint FK_TREE foreign key (PA, PB) references TREE (A, B));\n";
  // The longest chain is 9, 8, 3, 1, 2, so neither ascending nor descending ID order would do: row
  // 1 needs row 3, and row 2 needs row 1.
  MakeDatabases(schema,
                "insert into TREE values (9, 9, 0, 9, 0);\n"
                "insert into TREE values (8, 8, 0, 9, 0);\n"
                "insert into TREE values (7, 7, 0, 9, 0);\n"
                "insert into TREE values (3, 3, 0, 8, 0);\n"
                "insert into TREE values (1, 1, 0, 3, 0);\n"
                "insert into TREE values (2, 2, 0, 1, 0);\n");
  EXPECT_EQ(Pump(PumpOnly()), 0) << err_.str();
  // No foreign key line follows: PA and PB cannot be null, so nothing can be filled in later and
  // each row goes in complete.
  EXPECT_EQ(out_.str(), "  Table TREE\r\n    6 records\r\r\n");
  const char* const kTree = "select ID, A, B, PA, PB from TREE order by ID";
  EXPECT_EQ(TargetRows(kTree), SourceRows(kTree));
}

// A refused row whose reference is written empty at first: its report shows
// the source's value, not the empty one nor that of another row of its batch.
TEST_F(PumpOnlyTest, RefusedRowWithADeferredReferenceIsReportedWithTheSourceValues) {
  // The statement is left open so that each side can end it differently; the target adds a check
  // that refuses ID 2.
  const std::string table =
      "create table NODES (ID integer not null primary key,\n"
      "  PARENT integer constraint FK_PARENT references NODES";
  // Rows 1, 3 and 4 form a ring (1 to 3, 3 to 4, 4 to 1), so no order of rows could avoid the
  // deferred reference. No row points to row 2, so its refusal leaves the others' references
  // valid.
  MakeDatabases(table + ");\n",
                "insert into NODES values (1, null);\n"
                "insert into NODES values (2, null);\n"
                "insert into NODES values (3, null);\n"
                "insert into NODES values (4, null);\n"
                "update NODES set PARENT = 3 where ID = 1;\n"
                "update NODES set PARENT = 4 where ID in (2, 3);\n"
                "update NODES set PARENT = 1 where ID = 4;\n",
                table + ", check (ID <> 2));\n");
  // One failure in all: the later filling in of PARENT does not count the absent row 2 again.
  EXPECT_EQ(Pump(PumpOnly()), 1);
  const std::string err = err_.str();
  const std::string tail =
      "\r\n--- source fields values ---\r\nID = 2\r\nPARENT = 4\r\n"
      "--- rolling back record and continue ---\r\n";
  ASSERT_GE(err.size(), tail.size());
  EXPECT_EQ(err.substr(err.size() - tail.size()), tail) << err;
  // The rows that were accepted still get their references, including those after the refused one.
  EXPECT_THAT(TargetRows("select ID, PARENT from NODES order by ID"),
              ElementsAre("1|3", "3|4", "4|1"));
}

}  // namespace
}  // namespace tandelo
