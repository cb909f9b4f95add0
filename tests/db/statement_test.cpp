// Statements against real databases: parameters, cursors, kept rows, blobs
// and arrays read whole, and text in several character sets.
#include "db/statement.h"

#include <cstring>

#include <gtest/gtest.h>

#include "db/connection.h"
#include "db/database_error.h"
#include "db/raw_insert.h"
#include "db/transaction.h"
#include "tests/support/test_support.h"

namespace tandelo::db {
namespace {

// Gives each test its own database file and one attachment to it. A test calls Open() first, with
// the script that creates its tables, and then starts transactions on connection_; nothing is
// attached until then.
class StatementTest : public ::testing::Test {
 protected:
  // The character set of the database and that of the connection are passed separately, since text
  // is converted between them.
  void Open(const std::string& script, const std::string& charset = "UTF8",
            TCharacterSet connection_charset = TCharacterSet::csUTF8) {
    path_ = dir_.File("db.fdb");
    test::CreateDatabase(path_, script, charset);
    connection_.SetDatabaseName(path_);
    connection_.SetUserName("SYSDBA");
    connection_.SetCharacterSet(connection_charset);
    connection_.Attach();
  }

  // Declared before connection_, so it is destroyed after it: the connection ends while the
  // directory with its file still exists.
  test::TempDir dir_;
  std::string path_;
  Connection connection_;
};

TEST_F(StatementTest, ParametersCursorAndColumnReads) {
  // The two rows are chosen for their edges: a fraction between -1 and 0, integers beyond 32 bits,
  // and a NULL in the last column.
  Open(
      "create table T (ID integer, NAME varchar(20), AMOUNT numeric(10,2), "
      "SMALL smallint, BIG bigint, REALVAL double precision, FIXED char(5));\n"
      "insert into T values (1, 'one', 12.5, -3, 5000000000, 0.25, 'ab');\n"
      "insert into T values (2, 'two', -0.05, 7, -5000000000, 2.5, null);\n");
  Transaction transaction(connection_, TransactionOptions::ReadOnlySnapshot());
  Statement statement(transaction);
  statement.SetSQL("select ID, NAME, AMOUNT, SMALL, BIG, REALVAL, FIXED from T "
                   "where ID >= ? and NAME <> ? order by ID");
  // Parameters and columns are both counted from 0, so this fills the "ID >= ?" place.
  statement.SetParam(0, int32_t{1});
  statement.SetParam(1, "none");
  statement.Open();
  ASSERT_FALSE(statement.Eof());
  EXPECT_EQ(statement.ColumnCount(), 7);
  EXPECT_EQ(statement.AsInt32(0), 1);
  EXPECT_EQ(statement.AsString(1), "one");
  // The text shows the column's full scale: 12.5 in a numeric(10,2) reads as "12.50".
  EXPECT_EQ(statement.AsString(2), "12.50");
  EXPECT_DOUBLE_EQ(statement.AsDouble(2), 12.5);
  EXPECT_EQ(statement.AsInt16(3), -3);
  // 5000000000 does not fit in 32 bits, so a read that narrowed the value would show here.
  EXPECT_EQ(statement.AsInt64(4), 5000000000);
  EXPECT_DOUBLE_EQ(statement.AsDouble(5), 0.25);
  // CHAR keeps its blank padding (to the byte length in a multi-byte set).
  const std::string fixed = statement.AsString(6);
  // Checks the two letters and then that nothing but blanks follows, so it holds for any padded
  // length: 5 bytes, or 20 at 4 bytes a letter.
  EXPECT_EQ(fixed.substr(0, 2), "ab");
  EXPECT_EQ(fixed.find_first_not_of(' ', 2), std::string::npos);
  statement.Next();
  ASSERT_FALSE(statement.Eof());
  // The whole part is 0 here, so the minus sign has to be written separately from it; a slip would
  // give "0.05".
  EXPECT_EQ(statement.AsString(2), "-0.05");
  EXPECT_TRUE(statement.IsNull(6));
  // A NULL reads as an empty string or as 0 and raises nothing, so a caller who must tell it from
  // a real value has to ask IsNull().
  EXPECT_EQ(statement.AsString(6), "");
  EXPECT_EQ(statement.AsInt32(6), 0);
  statement.Next();
  EXPECT_TRUE(statement.Eof());

  // Reopening with another parameter value reuses the preparation.
  statement.SetParam(0, int32_t{2});
  // The second parameter is not set again: "none" stays bound from the first run. With ID >= 2 the
  // first row is now the second of the table.
  statement.Open();
  EXPECT_EQ(statement.AsInt32(0), 2);
  statement.Close();
  EXPECT_TRUE(transaction.Active());  // closing leaves the transaction open
}

TEST_F(StatementTest, KeptRowsCanBeCountedAndRevisited) {
  Open("create table T (ID integer);\n"
       "insert into T values (10);\ninsert into T values (20);\ninsert into T values (30);\n");
  Transaction transaction(connection_, TransactionOptions::ReadOnlySnapshot());
  Statement statement(transaction);
  // Set before Open(), so that the rows are kept from the first fetch on.
  statement.SetKeepRows(true);
  statement.SetSQL("select ID from T order by ID");
  statement.Open();
  // Brings in the rows that are left, so the count below covers the whole result and SetRecNo()
  // can reach each of them.
  statement.FetchAll();
  ASSERT_EQ(statement.RecordCount(), 3);
  // The order 2, 0, 1 moves both back and forward. Record numbers start at 0, so number 2 is the
  // third row, with ID 30.
  for (int number : {2, 0, 1}) {
    statement.SetRecNo(number);
    EXPECT_EQ(statement.AsInt32(0), (number + 1) * 10);
  }
  // With three rows the last valid number is 2; one past it must raise and not clamp.
  EXPECT_THROW(statement.SetRecNo(3), EDatabaseError);
}

TEST_F(StatementTest, BlobsAreReadWholeAtFetchTime) {
  // Sizes around the 16384-byte segment size, plus empty and NULL.
  Open("create table B (ID integer, DATA blob sub_type 0, NOTE blob sub_type 1);\n");
  // The index of a size becomes the row's ID. 16385 leaves one byte for a second segment, and
  // 100000 takes six full segments (98304 bytes) and 1696 bytes more.
  const size_t sizes[] = {0, 1, 16384, 16385, 100000};
  {
    Transaction transaction(connection_, TransactionOptions::ReadCommittedWrite());
    for (size_t i = 0; i < std::size(sizes); ++i) {
      // Binary content built on the server: a repeated pattern of the size.
      ExecuteImmediate(transaction,
                       "execute block as declare b blob sub_type 0 = ''; begin "
                       "while (octet_length(b) < " + std::to_string(sizes[i]) + ") do "
                       "b = b || 'abcdefghijklmnopqrstuvwxyz0123456789'; "
                       "insert into B values (" + std::to_string(i) + ", substring(:b from 1 for " +
                       std::to_string(sizes[i]) + "), 'note'); end");
    }
    // ID 99 sorts after the IDs 0 to 4, so this row comes last when reading.
    ExecuteImmediate(transaction, "insert into B values (99, null, null)");
    transaction.Commit();
  }
  // Started after the commit above, because a snapshot does not see what is committed later.
  Transaction transaction(connection_, TransactionOptions::ReadOnlySnapshot());
  Statement statement(transaction);
  statement.SetFetchBlobs(true);
  statement.SetSQL("select ID, DATA, NOTE from B order by ID");
  statement.Open();
  const std::string pattern = "abcdefghijklmnopqrstuvwxyz0123456789";
  for (size_t i = 0; i < std::size(sizes); ++i, statement.Next()) {
    ASSERT_FALSE(statement.Eof());
    const std::string& content = statement.BlobContent(1);
    // Stops the test on a wrong size before the bytes are compared. Byte i must be pattern[i %
    // 36], so a segment lost, repeated or out of order shows up at its position.
    ASSERT_EQ(content.size(), sizes[i]) << "row " << i;
    for (size_t at = 0; at < content.size(); ++at)
      ASSERT_EQ(content[at], pattern[at % pattern.size()]) << "row " << i << " byte " << at;
    // Matters most for the row of size 0: an empty blob is not NULL, though its content equals
    // that of the NULL row below.
    EXPECT_FALSE(statement.IsNull(1));
    EXPECT_EQ(statement.AsBlobText(2), "note");
  }
  // The loop's last Next() has moved on to row 99.
  EXPECT_TRUE(statement.IsNull(1));
  EXPECT_EQ(statement.BlobContent(1), "");
  statement.Next();
  EXPECT_TRUE(statement.Eof());
}

TEST_F(StatementTest, TwoDimensionalArrayIsReadWhole) {
  Open("create table A (ID integer, GRID integer[1:3, 0:1], WORDS varchar(4)[2]);\n");
  // isql cannot write arrays: put one on the database, then insert its
  // identifier as the parameter of the array column.
  {
    Transaction transaction(connection_, TransactionOptions::ReadCommittedWrite());
    Statement lookup(transaction);
    lookup.SetFetchBlobs(true);
    lookup.SetSQL("select GRID from A");
    // The table is still empty, so no row comes back; the array column and its descriptor are
    // there all the same.
    lookup.Open();
    ASSERT_EQ(lookup.ArrayColumns().size(), 1u);
    // A copy, as the descriptor is still needed after lookup is closed.
    const ArrayColumn grid = lookup.ArrayColumns()[0];
    lookup.Close();
    // Six values for 3 by 2 elements, handed over as raw bytes in the machine's own integer
    // format.
    const int32_t values[6] = {1, 2, 3, 4, 5, 6};
    QuadId id;
    PutArray(connection_, transaction, id, *grid.descriptor,
             std::string_view(reinterpret_cast<const char*>(values), sizeof values));
    Statement insert(transaction);
    insert.SetSQL("insert into A (ID, GRID) values (1, ?)");
    insert.SetParam(0, id);
    insert.Open();
    // Leaves both array columns of the second row NULL.
    ExecuteImmediate(transaction, "insert into A (ID) values (2)");
    transaction.Commit();
  }
  Transaction transaction(connection_, TransactionOptions::ReadOnlySnapshot());
  Statement statement(transaction);
  statement.SetFetchBlobs(true);
  statement.SetSQL("select ID, GRID, WORDS from A order by ID");
  statement.Open();
  ASSERT_EQ(statement.ArrayColumns().size(), 2u);
  const ArrayColumn& grid = statement.ArrayColumns()[0];
  EXPECT_EQ(grid.position, 1);
  EXPECT_EQ(grid.dimensions, 2);
  // Both bounds are inclusive: 1:3 gives 3 and 0:1 gives 2, so 3 * 2 = 6.
  EXPECT_EQ(grid.element_count, 6u);
  EXPECT_EQ(grid.element_type, 8);  // blr_long: INTEGER
  EXPECT_EQ(grid.element_length, 4);
  ASSERT_EQ(grid.content.size(), 6 * sizeof(int32_t));
  int32_t read[6];
  // Copied out because a byte buffer need not be aligned for int32_t.
  std::memcpy(read, grid.content.data(), sizeof read);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(read[i], i + 1);
  EXPECT_TRUE(statement.IsNull(2));
  statement.Next();
  EXPECT_TRUE(statement.IsNull(1));
  // The entry for the column remains on a NULL row, but its content must be emptied and not left
  // over from the row before.
  EXPECT_TRUE(statement.ArrayColumns()[0].content.empty());
}

// The text is UTF-8 in every case, whatever the connection uses; the conversion happens on the way
// to the database and back.
struct CharsetCase {
  const char* database_charset;
  TCharacterSet connection_charset;
  const char* text;  // UTF-8
};

// Readable in test names and failure messages.
void PrintTo(const CharsetCase& c, std::ostream* out) {
  *out << c.database_charset << " through " << CharacterSetName(c.connection_charset);
}

// The fixture's Open() together with a CharsetCase for each run.
class TextRoundTripTest : public StatementTest,
                          public ::testing::WithParamInterface<CharsetCase> {};

// Text goes in by two ways, as a literal inside the SQL and as a parameter, and each has to come
// back unchanged.
TEST_P(TextRoundTripTest, TextSurvivesTheConnectionCharacterSet) {
  const CharsetCase& c = GetParam();
  Open("create table T (S varchar(40), B blob sub_type 1);\n", c.database_charset,
       c.connection_charset);
  {
    Transaction transaction(connection_, TransactionOptions::ReadCommittedWrite());
    ExecuteImmediate(transaction, std::string("insert into T values ('") + c.text + "', '" +
                                      c.text + "')");
    Statement insert(transaction);
    insert.SetSQL("insert into T (S) values (?)");
    // The "!" sets this row apart from the literal one, so each query below finds exactly one of
    // them.
    insert.SetParam(0, std::string(c.text) + "!");
    insert.Open();
    transaction.Commit();
  }
  Transaction transaction(connection_, TransactionOptions::ReadOnlySnapshot());
  Statement statement(transaction);
  // The search text is a parameter too, so a row is found only if the stored text and the
  // converted parameter agree on the server.
  statement.SetSQL("select S, B from T where S = ?");
  statement.SetParam(0, c.text);
  statement.Open();
  ASSERT_FALSE(statement.Eof());
  EXPECT_EQ(statement.AsString(0), c.text);
  EXPECT_EQ(statement.AsBlobText(1), c.text);
  statement.SetParam(0, std::string(c.text) + "!");
  // Opened again without a Close() between, with the new value in place of the old.
  statement.Open();
  ASSERT_FALSE(statement.Eof());
  EXPECT_EQ(statement.AsString(0), std::string(c.text) + "!");
}

INSTANTIATE_TEST_SUITE_P(
    Charsets, TextRoundTripTest,
    ::testing::Values(CharsetCase{"UTF8", TCharacterSet::csUTF8, "Grüße, Привет, 東京"},
                      CharsetCase{"WIN1251", TCharacterSet::csWIN1251, "Привет, мир"},
                      CharsetCase{"ISO8859_1", TCharacterSet::csISO8859_1, "Crème brûlée"}),
    [](const ::testing::TestParamInfo<CharsetCase>& info) {
      // The name becomes part of the test's name, so it must be unique and made of letters, digits
      // and underscores. A second case with the same database set would need another naming.
      return std::string(info.param.database_charset);
    });

// The message must name the character and its place. The 23 bytes of "insert into T values ('"
// come before it, so its offset, counted from 0, is 23.
TEST_F(StatementTest, CharacterMissingFromTheCodePageIsAClearError) {
  Open("create table T (S varchar(10));\n", "WIN1251", TCharacterSet::csWIN1251);
  Transaction transaction(connection_, TransactionOptions::ReadCommittedWrite());
  try {
    ExecuteImmediate(transaction, "insert into T values ('東')");
    FAIL() << "no error";
  } catch (const EDatabaseError& error) {
    EXPECT_STREQ(error.what(),
                 "Cannot convert text to character set WIN1251: the character U+6771 at byte 23 "
                 "has no equivalent there.");
  }
}

// The program reads array descriptors from the catalogue itself (Firebird
// 3's client library overruns its stack looking them up in a Firebird 4
// database): element types as blr codes, element lengths in bytes, and
// bounds, as the client library's own look-up gives them.
TEST_F(StatementTest, ArrayDescriptorsComeFromTheCatalogue) {
  // One array column for each element type, with explicit lower bounds, one of them negative,
  // among the plain ones. No row is inserted, since the descriptors do not depend on data.
  Open(
      "create table A (S smallint[2], I integer[0:1, -1:1], B bigint[3], "
      "N numeric(9,2)[2], F float[2], D double precision[2], C char(3)[2], "
      "V varchar(5)[1:2], DT date[2], TM time[2], TS timestamp[2], BO boolean[2]);\n");
  Transaction transaction(connection_, TransactionOptions::ReadOnlySnapshot());
  Statement statement(transaction);
  statement.SetFetchArrays(true);
  statement.SetSQL("select * from A");
  statement.Open();
  // Length is in bytes for one element, and count is the product of all dimensions: I[0:1, -1:1]
  // has 2 * 3 = 6.
  struct Expected {
    int type, length, dimensions;
    size_t count;
  };
  // CHAR and VARCHAR of the database's default set, UTF8: 4 bytes a letter.
  const Expected expected[] = {{7, 2, 1, 2},   {8, 4, 2, 6},   {16, 8, 1, 3},  {8, 4, 1, 2},
                               {10, 4, 1, 2},  {27, 8, 1, 2},  {14, 12, 1, 2}, {37, 20, 1, 2},
                               {12, 4, 1, 2},  {13, 4, 1, 2},  {35, 8, 1, 2},  {23, 1, 1, 2}};
  // Guards the indexing below. char(3) gives 3 * 4 = 12 bytes and varchar(5) gives 20, with
  // nothing added for a length prefix; numeric(9,2) shares type 8 with integer.
  ASSERT_EQ(statement.ArrayColumns().size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    const ArrayColumn& column = statement.ArrayColumns()[i];
    SCOPED_TRACE(i);
    // Every column of the table is an array, so the position in the select list equals the index
    // here.
    EXPECT_EQ(column.position, static_cast<int>(i));
    EXPECT_EQ(column.element_type, expected[i].type);
    EXPECT_EQ(column.element_length, expected[i].length);
    EXPECT_EQ(column.dimensions, expected[i].dimensions);
    EXPECT_EQ(column.element_count, expected[i].count);
  }
}

}  // namespace
}  // namespace tandelo::db
