// A full clone through the tandelo binary: afterwards every table of the
// target holds the rows of the same table of the source.
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "db/connection.h"
#include "db/statement.h"
#include "db/transaction.h"
#include "metadata/names/identifier_quoting.h"
#include "tests/clone/pump_fixture.h"

namespace tandelo {
namespace {

using Strings = std::vector<std::string>;

// Beside the employee sample: the types it lacks, names that need quotes,
// blobs across the segment size, arrays, and enough rows for three commits.
constexpr const char* kExtraTables =
    "create table \"Mixed Types\" (ID integer not null primary key, \"ORDER\" smallint,\n"
    "  \"lower case\" bigint, F float, D double precision, N numeric(18,4),\n"
    "  DC decimal(5,0), DT date, TM time, TS timestamp, C char(3), V varchar(30),\n"
    "  BB blob sub_type 0, TWICE computed by (\"ORDER\" * 2));\n"
    "insert into \"Mixed Types\" values (1, -7, 9223372036854775807, 1.5, -2.5e-300,\n"
    "  -12345678901234.5678, 99999, '2024-02-29', '12:34:56.7890',\n"
    "  '1999-12-31 23:59:59.9999', 'abc', 'Ça coûte 5 € 日本', x'00FF');\n"
    "insert into \"Mixed Types\" (ID) values (2);\n"
    "create table BIG_BLOBS (ID integer not null primary key, DATA blob sub_type 1);\n"
    "create table MANY_ROWS (ID integer not null primary key, NAME varchar(20));\n"
    "create table VECTORS (ID integer not null primary key, V integer[3],\n"
    "  M double precision[2, 2]);\n"
    "insert into VECTORS (ID) values (1);\n"
    "insert into VECTORS (ID) values (2);\n"
    "set term ^;\n"
    "execute block as\n"
    "  declare i integer = 0;\n"
    "  declare piece varchar(8000) = '';\n"
    "  declare whole blob sub_type 1 = '';\n"
    "begin\n"
    "  while (i < 8000) do begin\n"
    "    piece = piece || lpad(i, 5, '0');\n"
    "    i = i + 1;\n"
    "    if (char_length(piece) = 8000) then begin whole = whole || piece; piece = ''; end\n"
    "  end\n"
    "  insert into BIG_BLOBS values (1, :whole);\n"
    "  insert into BIG_BLOBS values (2, substring(:whole from 1 for 16385));\n"
    "  insert into BIG_BLOBS values (3, null);\n"
    "  i = 1;\n"
    "  while (i <= 25000) do begin\n"
    "    insert into MANY_ROWS values (:i, 'row ' || :i); i = i + 1; end\n"
    "end^\n"
    "set term ;^\n";

// One isql query per user table that shows every stored value of every
// row in a fixed order: blobs by length and hash (isql shows blob
// identifiers otherwise); arrays, which isql cannot show, are compared apart.
Strings TableQueries(const std::string& path) {
  db::Connection connection;
  connection.SetDatabaseName(path);
  connection.SetUserName("SYSDBA");
  connection.SetCharacterSet(TCharacterSet::csUTF8);
  connection.Attach();
  // Declared after the connection and before the statement, so that destruction in reverse order
  // ends the statement first, then the transaction, then the connection.
  db::Transaction transaction(connection, db::TransactionOptions::ReadOnlySnapshot());
  db::Statement columns(transaction);
  // The order by carries the loop below: the columns of one table must arrive together, in field
  // order. System tables and views are filtered out, and RDB$DIMENSIONS is null unless the column
  // is an array.
  columns.SetSQL(
      "select trim(R.RDB$RELATION_NAME), trim(RF.RDB$FIELD_NAME), F.RDB$FIELD_TYPE, "
      "F.RDB$DIMENSIONS from RDB$RELATIONS R join RDB$RELATION_FIELDS RF on "
      "RF.RDB$RELATION_NAME = R.RDB$RELATION_NAME join RDB$FIELDS F on "
      "F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE where coalesce(R.RDB$SYSTEM_FLAG, 0) = 0 "
      "and R.RDB$VIEW_BLR is null order by R.RDB$RELATION_NAME, RF.RDB$FIELD_POSITION");
  Strings queries;
  // The query being built for the current table; position counts its output items so far, the
  // leading table name included.
  std::string table, select;
  int position = 0;
  // Closes the query of the table collected so far. On the first table change nothing has been
  // collected yet, and the empty name makes it return.
  auto finish = [&] {
    if (table.empty()) return;
    std::string order;
    // Sorting by every output item fixes the order whatever way the rows are stored; only rows
    // that print alike can tie. With position 3 this gives "1, 2, 3".
    for (int i = 1; i <= position; ++i) order += (i > 1 ? ", " : "") + std::to_string(i);
    queries.push_back(select + " from " + MetaQuote(table) + " order by " + order + ";");
  };
  for (columns.Open(); !columns.Eof(); columns.Next()) {
    if (columns.AsString(0) != table) {
      finish();
      table = columns.AsString(0);
      // The table name as a literal keeps the select list valid even if every column is an array
      // and gets skipped.
      select = "select '" + table + "'";
      position = 1;
    }
    // An array adds no output item, so position must stay as it is too.
    if (!columns.IsNull(3)) continue;
    const std::string column = MetaQuote(columns.AsString(1));
    // Type 261 is a blob. It adds two items, so position moves by two or the sort would miss the
    // last ones: BIG_BLOBS has name, ID, length and hash, hence "order by 1, 2, 3, 4".
    if (columns.AsInt32(2) == 261) {
      select += ", octet_length(" + column + "), hash(" + column + ")";
      position += 2;
    } else {
      select += ", " + column;
      position += 1;
    }
  }
  // No further row follows the last table to trigger this from inside the loop.
  finish();
  return queries;
}

class PumpCloneTest : public test::PumpTest {};

TEST_F(PumpCloneTest, EveryTableHoldsTheSameRowsAfterAFullClone) {
  // Only the source is created here; the target has to come from the run itself.
  test::CreateEmployeeDatabase(source_path_);
  test::RunIsql(source_path_, kExtraTables);
  // Three four-byte integers, 1, 2 and 3, low byte first. The explicit length 12 is needed because
  // the literal holds zero bytes, at the first of which the string would otherwise end.
  test::StoreArray(source_path_, "VECTORS", "V", 1,
                   std::string("\1\0\0\0\2\0\0\0\3\0\0\0", 12));
  // Four doubles of 8 bytes make 32. Row 1 keeps a null M and row 2 a null V, so null arrays are
  // cloned as well.
  test::StoreArray(source_path_, "VECTORS", "M", 2, std::string(32, '\x40'));

  const test::ProcessResult run = test::RunTandelo(
      {"-s", source_path_, "-t", target_path_, "-u", "SYSDBA"},
      {{"ISC_USER", ""}, {"ISC_PASSWORD", ""}});
  // EXPECT lets the table comparison below still run after a failed exit code or output check.
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.err, "");
  // Without -v only the progress lines are written, tables in name order.
  EXPECT_EQ(run.out,
            "    3 records\r\r\n"                                       // BIG_BLOBS
            "    16 records\r\r\n"                                      // COUNTRY
            "    15 records\r\r\n"                                      // CUSTOMER
            "    21 records\r\r\n"                                      // DEPARTMENT
            "    42 records\r\r\n"                                      // EMPLOYEE
            "    28 records\r\r\n"                                      // EMPLOYEE_PROJECT
            "    31 records\r\r\n"                                      // JOB
            "    10000 records\r    20000 records\r    25000 records\r\r\n"  // MANY_ROWS
            "    2 records\r\r\n"                                       // Mixed Types
            "    6 records\r\r\n"                                       // PROJECT
            "    24 records\r\r\n"                                      // PROJ_DEPT_BUDGET
            "    49 records\r\r\n"                                      // SALARY_HISTORY
            "    33 records\r\r\n"                                      // SALES
            "    2 records\r\r\n");                                     // VECTORS

  const Strings queries = TableQueries(source_path_);
  // Ten sample tables and the four of kExtraTables. Without this check an empty list would let the
  // loop pass having compared nothing.
  ASSERT_EQ(queries.size(), 14u);
  for (const std::string& query : queries) {
    const std::string source = test::RunIsql(source_path_, query);
    EXPECT_EQ(test::RunIsql(target_path_, query), source) << query;
  }
  const std::string arrays = "select ID, V, M from VECTORS order by ID";
  EXPECT_EQ(TargetRows(arrays), SourceRows(arrays));
  // Equal rows on both sides would also result if StoreArray had stored nothing, so the first row
  // is checked against known bytes.
  EXPECT_EQ(SourceRows(arrays)[0], "1|x'010000000200000003000000'|<null>");
}

}  // namespace
}  // namespace tandelo
