// Rows go to the target many per statement: batches of every size around
// the writer's capacity, a row the target refuses inside a batch, and blobs
// on both sides of the length that travels inside the statement.
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "clone/pump_sql.h"
#include "db/batch_writer.h"
#include "db/connection.h"
#include "db/row_reader.h"
#include "db/statement.h"
#include "db/transaction.h"
#include "tests/clone/pump_fixture.h"

namespace tandelo {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using Strings = std::vector<std::string>;

constexpr int kInline = static_cast<int>(db::BatchWriter::kInlineBlobLimit);

// Rows of the source, with a blob column: short blobs travel inside the
// statement, every third one (of 5000 bytes) as a blob of its own.
constexpr const char* kRowsTable =
    "create table ROWS_T (ID integer not null primary key, NAME varchar(20),\n"
    "  DOC blob sub_type 0);\n";

// The same table on the target, noting the transaction of every row and
// refusing (by a check) the row whose ID is in REFUSED_ID.
std::string TracedTarget(int refused_id) {
  return "create table ROWS_T (ID integer not null primary key, NAME varchar(20),\n"
         "  DOC blob sub_type 0, TX bigint, check (ID <> " + std::to_string(refused_id) + "));\n"
         "set term ^;\n"
         "create trigger ROWS_T_TX for ROWS_T before insert as\n"
         "begin new.TX = current_transaction; end^\n"
         "set term ;^\n";
}

std::string RowsUpTo(int count) {
  return "set term ^;\n"
         "execute block as declare i integer = 1; begin\n"
         "  while (i <= " + std::to_string(count) + ") do begin\n"
         "    insert into ROWS_T values (:i, 'row ' || :i,\n"
         "      iif(mod(:i, 3) = 0, x'00' || rpad('', 4998, :i) || x'00', x'00' || :i));\n"
         "    i = i + 1; end\n"
         "end^\n"
         "set term ;^\n";
}

constexpr const char* kAllRows = "select ID, NAME, DOC from ROWS_T order by ID";
constexpr const char* kCommitGroups =
    "select count(*), min(ID), max(ID) from ROWS_T group by TX order by min(ID)";

class PumpBatchTest : public test::PumpTest {
 protected:
  // The rows one statement carries for ROWS_T, as the pump's writer sees
  // it. The target is on the source's engine, which the writer asks in its
  // place (the target may not exist yet).
  int RowsPerBatch() {
    db::Connection connection;
    connection.SetDatabaseName(source_path_);
    connection.SetUserName("SYSDBA");
    connection.Attach();
    db::Transaction transaction(connection, db::TransactionOptions::ReadOnlySnapshot());
    db::Statement query(transaction);
    db::RowReader rows(query, transaction);
    rows.Open(db::RowQuery{{"ID", "NAME", "DOC"}, " from ROWS_T"});
    std::vector<std::string> names;
    for (const db::RowColumn& column : rows.Columns()) names.push_back(column.name);
    return db::BatchWriter::RowsPerBatch(connection, rows, PumpInsertStatement("ROWS_T", names));
  }
};

// How many rows around the capacity K: a batch one short, one full, one
// full and one row more, and a table of one row.
struct BoundaryCase {
  std::string label;
  int rows_past_capacity;  // added to K
  bool single_row;
};

// Readable in test names and failure messages.
void PrintTo(const BoundaryCase& c, std::ostream* out) { *out << c.label; }

class PumpBatchBoundaryTest : public PumpBatchTest,
                              public ::testing::WithParamInterface<BoundaryCase> {};

TEST_P(PumpBatchBoundaryTest, EveryRowArrivesOnceInOneTransaction) {
  const BoundaryCase& c = GetParam();
  MakeDatabases(kRowsTable, "", TracedTarget(0));
  const int capacity = RowsPerBatch();
  // A block of few rows would not show a boundary worth the name.
  ASSERT_GT(capacity, 10);
  const int rows = c.single_row ? 1 : capacity + c.rows_past_capacity;
  test::RunIsql(source_path_, RowsUpTo(rows));

  test::PumpOptions options;
  options.verbose = false;
  options.charset = TCharacterSet::csNONE;  // as a run attaches both sides
  EXPECT_EQ(Pump(options), 0) << err_.str();
  EXPECT_EQ(out_.str(), "    " + std::to_string(rows) + " records\r\r\n");
  EXPECT_EQ(err_.str(), "");
  const Strings source = SourceRows(kAllRows);
  ASSERT_EQ(source.size(), static_cast<size_t>(rows));
  EXPECT_EQ(TargetRows(kAllRows), source);
  EXPECT_THAT(TargetRows(kCommitGroups),
              ElementsAre(std::to_string(rows) + "|1|" + std::to_string(rows)));
  EXPECT_EQ(progress_.rows_committed, rows);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, PumpBatchBoundaryTest,
    ::testing::Values(BoundaryCase{"OneShortOfAFullBatch", -1, false},
                      BoundaryCase{"OneFullBatch", 0, false},
                      BoundaryCase{"OneRowPastAFullBatch", 1, false},
                      BoundaryCase{"TableOfOneRow", 0, true}),
    [](const ::testing::TestParamInfo<BoundaryCase>& info) { return info.param.label; });

// A row the target refuses inside a batch: only it is reported, with its
// values; the rows before it are committed, those after it written.
struct RefusedCase {
  std::string label;
  int rows;  // 0: `full_batches` times the capacity, plus ten
  int32_t interval;
  int refused_id;  // 0: half-way through batch `refused_batch`
  Strings expected_progress;
  Strings expected_groups;  // 0 as an ID: the refused one; -1: the last row
  int full_batches = 1;
  int refused_batch = 1;
};

// Readable in test names and failure messages.
void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.label; }

class PumpBatchRefusedRowTest : public PumpBatchTest,
                                public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(PumpBatchRefusedRowTest, OnlyTheRefusedRowIsReportedAndTheOthersGoIn) {
  const RefusedCase& c = GetParam();
  test::CreateDatabase(source_path_, kRowsTable);
  const int capacity = RowsPerBatch();
  const int rows = c.rows != 0 ? c.rows : c.full_batches * capacity + 10;
  const int refused =
      c.refused_id != 0 ? c.refused_id : (c.refused_batch - 1) * capacity + capacity / 2;
  test::RunIsql(source_path_, RowsUpTo(rows));
  test::CreateDatabase(target_path_, TracedTarget(refused));

  test::PumpOptions options;
  options.commit_interval = c.interval;
  options.charset = TCharacterSet::csNONE;
  EXPECT_EQ(Pump(options), 1);

  std::string progress;
  for (const std::string& count : c.expected_progress)
    progress += "    " + (count == "-1" ? std::to_string(rows - 1) : count) + " records\r";
  EXPECT_EQ(out_.str(), "  Table ROWS_T\r\n" + progress + "\r\n");

  const std::string err = err_.str();
  const std::string head = "--- failed ---\r\nErrorCode = 238\r\nSQLCode = -297\r\n";
  EXPECT_EQ(err.substr(0, head.size()), head) << err;
  const std::string id = std::to_string(refused);
  const std::string tail = "\r\n--- source fields values ---\r\nID = " + id + "\r\nNAME = row " +
                           id + "\r\nDOC = [BLOB]\r\n--- rolling back record and continue ---\r\n";
  ASSERT_GE(err.size(), tail.size());
  EXPECT_EQ(err.substr(err.size() - tail.size()), tail) << err;
  EXPECT_EQ(err.find("--- failed ---", 1), std::string::npos) << err;

  Strings expected = SourceRows(kAllRows);
  ASSERT_EQ(expected.size(), static_cast<size_t>(rows));
  expected.erase(expected.begin() + (refused - 1));
  EXPECT_EQ(TargetRows(kAllRows), expected);
  Strings groups;
  for (const std::string& group : c.expected_groups) {
    std::string text = group;
    auto replace = [&text](const std::string& from, const std::string& to) {
      for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    };
    replace("R-1", std::to_string(refused - 1));
    replace("R+1", std::to_string(refused + 1));
    replace("AFTER", std::to_string(rows - refused));
    replace("LAST", std::to_string(rows));
    groups.push_back(text);
  }
  EXPECT_THAT(TargetRows(kCommitGroups), ElementsAreArray(groups));
  EXPECT_EQ(progress_.rows_committed, rows - 1);
}

INSTANTIATE_TEST_SUITE_P(
    Batches, PumpBatchRefusedRowTest,
    ::testing::Values(
        // One batch of K rows and one of ten: the first is refused.
        RefusedCase{"InTheMiddleOfAFullBatch", 0, 10000, 0, {"-1"},
                    {"R-1|1|R-1", "AFTER|R+1|LAST"}},
        // The second of three full batches is refused while the third is
        // being read, its long blobs streamed to the target after the
        // refused block's: both batches go again row by row.
        RefusedCase{"InABatchWrittenWhileTheNextIsRead", 0, 10000, 0, {"-1"},
                    {"R-1|1|R-1", "AFTER|R+1|LAST"}, 3, 2},
        // Batches end where commits fall: after 7, after 15 (the 14th row
        // written), and at the end.
        RefusedCase{"WithACommitEverySevenRows", 20, 7, 10, {"7", "14", "19"},
                    {"7|1|7", "2|8|9", "5|11|15", "5|16|20"}}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return info.param.label; });

// Blobs of every length that matters around the limit of those that travel
// inside the statement, NULL and empty ones, and binary ones with zero bytes;
// through connections in NONE, as a run makes them (short blobs then come
// with the row), and in UTF8 (they are read on their own).
class PumpBatchBlobTest : public PumpBatchTest,
                          public ::testing::WithParamInterface<TCharacterSet> {};

TEST_P(PumpBatchBlobTest, BlobsAroundTheInlineLimitArriveByteForByte) {
  // Binary blobs of L - 1, L and L + 1 bytes with zero bytes at both ends;
  // UTF8 text blobs of as many bytes ('é' takes two).
  auto binary = [](int length) {
    return "x'00FF00' || rpad('', " + std::to_string(length - 4) + ", 'b') || x'00'";
  };
  // The script's connection is in NONE: rpad counts bytes there.
  auto text = [](int length) {
    return std::string(length % 2 == 1 ? "'a' || " : "") + "rpad('', " +
           std::to_string(length / 2 * 2) + ", 'é')";
  };
  std::string rows =
      "insert into BLOBS values (1, x'', '');\n"
      "insert into BLOBS values (2, null, null);\n"
      "insert into BLOBS values (3, x'00', 'é');\n"
      "insert into BLOBS values (7, rpad('', 30000, x'00'), rpad('', 10000, 'ü'));\n";
  for (int id = 4; id <= 6; ++id) {
    const int length = kInline + id - 5;
    rows += "insert into BLOBS values (" + std::to_string(id) + ", " + binary(length) + ", " +
            text(length) + ");\n";
  }
  MakeDatabases(
      "create table BLOBS (ID integer not null primary key, BIN blob sub_type 0,\n"
      "  TXT blob sub_type 1);\n",
      rows);
  test::PumpOptions options;
  options.charset = GetParam();
  EXPECT_EQ(Pump(options), 0) << err_.str();
  EXPECT_EQ(err_.str(), "");

  const std::string lengths =
      "select ID, octet_length(BIN), octet_length(TXT) from BLOBS order by ID";
  const Strings source_lengths = SourceRows(lengths);
  const std::string lower = std::to_string(kInline - 1), at = std::to_string(kInline),
                    upper = std::to_string(kInline + 1);
  // The lengths are the ones meant, so the cases do sit around the limit.
  EXPECT_THAT(source_lengths,
              ElementsAre("1|0|0", "2|<null>|<null>", "3|1|2", "4|" + lower + "|" + lower,
                          "5|" + at + "|" + at, "6|" + upper + "|" + upper, "7|30000|10000"));
  EXPECT_EQ(TargetRows(lengths), source_lengths);
  const std::string all = "select ID, BIN, TXT from BLOBS order by ID";
  EXPECT_EQ(TargetRows(all), SourceRows(all));
}

INSTANTIATE_TEST_SUITE_P(TransferCharsets, PumpBatchBlobTest,
                         ::testing::Values(TCharacterSet::csNONE, TCharacterSet::csUTF8),
                         [](const ::testing::TestParamInfo<TCharacterSet>& info) {
                           return std::string(CharacterSetName(info.param));
                         });

// Text blobs take the target column's character set, from the source
// column's, whatever the connections' set: short ones travel inside the
// statement, long ones as blobs of their own.
class PumpBlobCharsetTest : public test::PumpTest,
                            public ::testing::WithParamInterface<TCharacterSet> {};

TEST_P(PumpBlobCharsetTest, TextBlobsAreConvertedToTheTargetColumnsCharacterSet) {
  const std::string limit = std::to_string(kInline);
  test::CreateDatabase(source_path_,
                       "create table NOTES (ID integer not null primary key,\n"
                       "  NOTE blob sub_type 1 character set WIN1252);\n"
                       "insert into NOTES values (1, _win1252 x'C761206E6F7465');\n"
                       "insert into NOTES values (2, cast(rpad('', " + limit +
                           " + 1, _win1252 x'FC') as varchar(8000) character set WIN1252));\n"
                       "insert into NOTES values (3, '');\n",
                       "UTF8");
  test::CreateDatabase(target_path_,
                       "create table NOTES (ID integer not null primary key,\n"
                       "  NOTE blob sub_type 1 character set UTF8);\n",
                       "UTF8");
  test::PumpOptions options;
  options.charset = GetParam();
  options.pump_only = true;
  EXPECT_EQ(Pump(options), 0) << err_.str();

  // "Ça note" takes 7 bytes in WIN1252 and 8 in UTF8; 'ü' one and two.
  EXPECT_THAT(TargetRows("select ID, octet_length(NOTE), char_length(NOTE) from NOTES "
                         "order by ID"),
              ElementsAre("1|8|7", "2|" + std::to_string(2 * (kInline + 1)) + "|" +
                                        std::to_string(kInline + 1),
                          "3|0|0"));
  const std::string text = "select ID, cast(NOTE as varchar(8000) character set UTF8) from NOTES "
                           "order by ID";
  EXPECT_EQ(TargetRows(text), SourceRows(text));
}

INSTANTIATE_TEST_SUITE_P(TransferCharsets, PumpBlobCharsetTest,
                         ::testing::Values(TCharacterSet::csNONE, TCharacterSet::csUTF8,
                                           TCharacterSet::csWIN1252),
                         [](const ::testing::TestParamInfo<TCharacterSet>& info) {
                           return std::string(CharacterSetName(info.param));
                         });

// VARCHARs of many lengths and character sets: short text for the first
// batches, then text up to each column's length in one-, two-, three- and
// four-byte characters, then short text again, and text that only OCTETS
// can hold. The writer sizes its messages by the text it has seen, so every
// row must still arrive as it was, whatever the connections' set.
class PumpVaryingTextTest : public test::PumpTest,
                            public ::testing::WithParamInterface<TCharacterSet> {};

TEST_P(PumpVaryingTextTest, TextOfEveryLengthArrivesAsItWas) {
  const std::string table =
      "create table TEXTS (ID integer not null primary key,\n"
      "  T varchar(500) character set UTF8, W varchar(40) character set WIN1252,\n"
      "  O varchar(16) character set OCTETS, N varchar(3) character set UTF8);\n";
  // Row i: lengths 0 to 8 up to row 600, then up to each column's length,
  // then short again past row 1200; the character cycles through
  // 'a', 'é', '€' and '𝄞'.
  const std::string rows_script =
      "set term ^;\n"
      "execute block as declare i integer = 1; declare n integer;\n"
      "  declare c varchar(1) character set UTF8; begin\n"
      "  while (i <= 1500) do begin\n"
      "    n = iif(i <= 600 or i > 1200, mod(i, 9), mod(i * 37, 501));\n"
      "    c = decode(mod(i, 4), 0, 'a', 1, _utf8 'é', 2, _utf8 '€', _utf8 '𝄞');\n"
      "    insert into TEXTS values (:i, rpad(_utf8 '', :n, :c),\n"
      "      rpad(_utf8 '', minvalue(:n, 40), iif(mod(:i, 2) = 0, _utf8 'é', 'z')),\n"
      "      iif(mod(:i, 5) = 0, null, rpad(_octets '', minvalue(:n, 16), x'00')),\n"
      "      iif(mod(:i, 3) = 0, null, rpad(_utf8 '', minvalue(:n, 3), :c)));\n"
      "    i = i + 1; end\n"
      "end^\n"
      "set term ;^\n"
      "insert into TEXTS values (0, rpad(_utf8 '', 500, _utf8 '𝄞'),\n"
      "  rpad(_utf8 '', 40, _utf8 'é'), rpad(_octets '', 16, x'FF'), _utf8 '𝄞𝄞𝄞');\n";
  test::CreateDatabase(source_path_, table + rows_script, "UTF8");
  // A few rows note how they came: "row" when the one-row INSERT was
  // running, as it does when the target refused their batch.
  test::CreateDatabase(target_path_,
                       table +
                           "alter table TEXTS add HOW varchar(5);\n"
                           "set term ^;\n"
                           "create trigger TEXTS_HOW for TEXTS before insert as begin\n"
                           "  if (new.ID in (0, 5, 700, 1400)) then new.HOW =\n"
                           "    iif(exists(select * from MON$STATEMENTS\n"
                           "      where MON$ATTACHMENT_ID = current_connection and MON$STATE = 1\n"
                           "        and MON$SQL_TEXT starting with 'INSERT'), 'row', 'batch');\n"
                           "end^\n"
                           "set term ;^\n",
                       "UTF8");
  test::PumpOptions options;
  options.charset = GetParam();
  options.pump_only = true;
  EXPECT_EQ(Pump(options), 0) << err_.str();
  EXPECT_EQ(err_.str(), "");
  const std::string rows =
      "select ID, T, octet_length(T), W, octet_length(W), O, octet_length(O), N from TEXTS "
      "order by ID";
  const Strings source = SourceRows(rows);
  ASSERT_EQ(source.size(), 1501u);
  EXPECT_EQ(TargetRows(rows), source);
  // Firebird 4's batch interface runs the one-row INSERT for every row.
  db::Connection target;
  target.SetDatabaseName(target_path_);
  target.SetUserName("SYSDBA");
  target.Attach();
  if (!db::BatchWriter::TakesBatchInterface(target)) {
    EXPECT_THAT(TargetRows("select ID, HOW from TEXTS where HOW is not null order by ID"),
                ElementsAre("0|batch", "5|batch", "700|batch", "1400|batch"));
  }
}

INSTANTIATE_TEST_SUITE_P(TransferCharsets, PumpVaryingTextTest,
                         ::testing::Values(TCharacterSet::csNONE, TCharacterSet::csUTF8),
                         [](const ::testing::TestParamInfo<TCharacterSet>& info) {
                           return std::string(CharacterSetName(info.param));
                         });

}  // namespace
}  // namespace tandelo
