// Values arrive on the target as they left the source: every data type,
// NULL in every column, text in a multi-byte and a single-byte character
// set, blobs around the segment size, arrays of one and two dimensions.
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "db/blob_copy.h"
#include "db/character_set.h"
#include "db/connection.h"
#include "db/statement.h"
#include "db/transaction.h"
#include "tests/clone/pump_fixture.h"

namespace tandelo {
namespace {

using ::testing::ElementsAre;
using Strings = std::vector<std::string>;

constexpr const char* kAllTypes =
    "create table ALL_TYPES (\n"
    "  ID integer not null primary key,\n"
    "  S smallint, I integer, B bigint, F float, D double precision,\n"
    "  N1 numeric(4,1), N2 numeric(9,2), N3 numeric(18,4), DC decimal(10,3),\n"
    "  DC0 decimal(5,0), C char(10), V varchar(40), DT date, TM time,\n"
    "  TS timestamp, BB blob sub_type 0, BT blob sub_type 1,\n"
    "  \"ORDER\" integer, \"Mixed Case\" varchar(10), \"lower\" smallint, OK boolean,\n"
    "  TWICE computed by (I * 2));\n";

constexpr const char* kAllTypesRows =
    "insert into ALL_TYPES values (1, -32768, 2147483647, 9223372036854775807,\n"
    "  1.5, -2.25e100, -999.9, 1234567.89, -99999999999999.9999, 0.001, 12345,\n"
    "  'fixed', 'Ça coûte 5 € 日本', '2024-02-29', '23:59:59.9999',\n"
    "  '1900-01-01 00:00:00.0001', x'00FF10', 'blob text é', 7, 'mixed', -1,\n"
    "  true);\n"
    "insert into ALL_TYPES values (2, 32767, -2147483648, -9223372036854775808,\n"
    "  -3.4e38, 1.7e308, 0.1, -0.01, 0.0001, -1234567.890, -99999,\n"
    "  'ÀÉÎÕÜ', '', '0001-01-01', '00:00:00', '9999-12-31 23:59:59.9999',\n"
    "  x'', '', 0, '', 0, false);\n"
    "insert into ALL_TYPES (ID) values (3);\n";

constexpr const char* kAllColumns =
    "select ID, S, I, B, F, D, N1, N2, N3, DC, DC0, C, V, DT, TM, TS, BB, BT, \"ORDER\", "
    "\"Mixed Case\", \"lower\", OK from ALL_TYPES order by ID";

class PumpValuesTest : public test::PumpTest {};

TEST_F(PumpValuesTest, EveryTypeAndNullArriveUnchanged) {
  MakeDatabases(kAllTypes, kAllTypesRows);
  EXPECT_EQ(Pump(), 0) << err_.str();
  EXPECT_EQ(err_.str(), "");

  const Strings source = SourceRows(kAllColumns);
  ASSERT_EQ(source.size(), 3u);
  EXPECT_EQ(TargetRows(kAllColumns), source);
  // The comparison means something only when the values are the ones
  // written; a few of them spelled out.
  EXPECT_THAT(TargetRows("select B, N3, V, TS, BB from ALL_TYPES where ID = 1"),
              ElementsAre("9223372036854775807|-99999999999999.9999|Ça coûte 5 € 日本|"
                          "1900-01-01 00:00:00.0001|x'00ff10'"));
  EXPECT_THAT(TargetRows("select OK from ALL_TYPES order by ID"),
              ElementsAre("TRUE", "FALSE", "<null>"));
  EXPECT_THAT(TargetRows("select S, I, BT, V, \"Mixed Case\" from ALL_TYPES where ID = 3"),
              ElementsAre("<null>|<null>|<null>|<null>|<null>"));
  // The computed column was left to the target, which computes it again.
  EXPECT_THAT(TargetRows("select TWICE from ALL_TYPES order by ID"),
              ElementsAre("4294967294", "-4294967296", "<null>"));
}


// Blob contents built in the source: a text of numbered five-digit pieces, so
// that a lost, doubled or misplaced segment changes the bytes, and binary
// bytes at the start of the binary blobs.
constexpr const char* kBlobs =
    "create table BLOBS (ID integer not null primary key, DATA blob sub_type 0,\n"
    "  TXT blob sub_type 1);\n";
constexpr const char* kBlobRows =
    "set term ^;\n"
    "execute block as\n"
    "  declare i integer = 0;\n"
    "  declare piece varchar(8000) = '';\n"
    "  declare whole blob sub_type 1 = '';\n"
    "begin\n"
    "  while (i < 8000) do begin\n"
    "    piece = piece || lpad(i, 5, '0');\n"
    "    i = i + 1;\n"
    "    if (char_length(piece) = 8000) then begin\n"
    "      whole = whole || piece;\n"
    "      piece = '';\n"
    "    end\n"
    "  end\n"
    "  insert into BLOBS values (1, x'', '');\n"
    "  insert into BLOBS values (2, x'00FF' || substring(:whole from 1 for 16382),\n"
    "    substring(:whole from 1 for 16384));\n"
    "  insert into BLOBS values (3, x'00FF' || substring(:whole from 1 for 16383),\n"
    "    substring(:whole from 1 for 16385));\n"
    "  insert into BLOBS values (4, x'00FF' || substring(:whole from 1 for 39998), :whole);\n"
    "  insert into BLOBS values (5, null, null);\n"
    "  insert into BLOBS values (6, null, 'Ça coûte 5 € 日本');\n"
    "end^\n"
    "set term ;^\n";

// The segment count and the largest segment of each blob of a column.
Strings SegmentLayout(const std::string& path, const std::string& sql) {
  db::Connection connection;
  connection.SetDatabaseName(path);
  connection.SetUserName("SYSDBA");
  connection.Attach();
  db::Transaction transaction(connection, db::TransactionOptions::ReadOnlySnapshot());
  db::Statement statement(transaction);
  statement.SetSQL(sql);
  Strings layouts;
  for (statement.Open(); !statement.Eof(); statement.Next()) {
    const db::BlobSegments segments =
        db::ReadBlobSegments(transaction, statement.AsQuadId(0));
    layouts.push_back(std::to_string(segments.count) + " x <=" +
                      std::to_string(segments.longest));
  }
  return layouts;
}

TEST_F(PumpValuesTest, BlobsAreRecreatedByteForByteInSegmentsOfAtMost16384) {
  MakeDatabases(kBlobs, kBlobRows);
  EXPECT_EQ(Pump(), 0) << err_.str();

  EXPECT_THAT(TargetRows("select ID, octet_length(DATA), octet_length(TXT) from BLOBS "
                         "order by ID"),
              ElementsAre("1|0|0", "2|16384|16384", "3|16385|16385", "4|40000|40000",
                          "5|<null>|<null>", "6|<null>|23"));
  const std::string all = "select ID, DATA, TXT from BLOBS order by ID";
  EXPECT_EQ(TargetRows(all), SourceRows(all));
  // "Ça coûte 5 € 日本" in UTF-8.
  EXPECT_THAT(TargetRows("select TXT from BLOBS where ID = 6"),
              ElementsAre("x'c3876120636fc3bb7465203520e282ac20e697a5e69cac'"));
  EXPECT_THAT(SegmentLayout(target_path_,
                            "select DATA from BLOBS where DATA is not null order by ID"),
              ElementsAre("0 x <=0", "1 x <=16384", "2 x <=16384", "3 x <=16384"));
}

// A single-byte database, copied with both sides attached in its own
// character set or in UTF8: text, a text blob and a column name with
// accents arrive as the same characters.
class PumpSingleByteTextTest : public test::PumpTest,
                               public ::testing::WithParamInterface<TCharacterSet> {
 protected:
  // Runs statements through a UTF8 attachment, so the UTF-8 text of this
  // file reaches the database as the characters it spells.
  static void ExecuteUtf8(const std::string& path, const Strings& statements) {
    db::Connection connection;
    connection.SetDatabaseName(path);
    connection.SetUserName("SYSDBA");
    connection.SetCharacterSet(TCharacterSet::csUTF8);
    connection.Attach();
    db::Transaction transaction(connection, db::TransactionOptions::ReadCommittedWrite());
    for (const std::string& sql : statements) {
      db::ExecuteImmediate(transaction, sql);
      transaction.Commit();
    }
  }
};

TEST_P(PumpSingleByteTextTest, AccentedTextAndNamesArriveAsTheSameCharacters) {
  const std::string table =
      "create table CLIENTS (ID integer not null primary key, \"Prénom\" varchar(20), "
      "NOM char(8), NOTE blob sub_type 1)";
  test::CreateDatabase(source_path_, "", "WIN1252");
  test::CreateDatabase(target_path_, "", "WIN1252");
  ExecuteUtf8(source_path_, {table, "insert into CLIENTS values (1, 'Zoë', 'Müller', "
                                    "'Ça coûte 5 €')",
                             "insert into CLIENTS values (2, 'ÿ', null, '')"});
  ExecuteUtf8(target_path_, {table});

  test::PumpOptions options;
  options.charset = GetParam();
  EXPECT_EQ(Pump(options), 0) << err_.str();

  const std::string read =
      "select ID, \"Prénom\", trim(NOM), NOTE, octet_length(\"Prénom\"), octet_length(NOTE) "
      "from CLIENTS order by ID";
  // "Ça coûte 5 €" in UTF-8; octet lengths count single bytes per character.
  EXPECT_THAT(TargetRows(read),
              ElementsAre("1|Zoë|Müller|x'c387612063" "6fc3bb7465203520e282ac'|3|12",
                          "2|ÿ|<null>|x''|1|0"));
}

INSTANTIATE_TEST_SUITE_P(TransferCharsets, PumpSingleByteTextTest,
                         ::testing::Values(TCharacterSet::csWIN1252, TCharacterSet::csUTF8),
                         [](const ::testing::TestParamInfo<TCharacterSet>& info) {
                           return std::string(CharacterSetName(info.param));
                         });

template <class T>
std::string BytesOf(std::initializer_list<T> values) {
  std::string bytes;
  for (const T& value : values)
    bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
  return bytes;
}

TEST_F(PumpValuesTest, ArraysOfOneAndTwoDimensionsAreRecreated) {
  MakeDatabases(
      "create table ARRAYS (ID integer not null primary key, A1 integer[1:5],\n"
      "  A2 double precision[0:1, 1:3], A3 char(4)[3], A4 smallint[2]);\n",
      "insert into ARRAYS (ID) values (1);\n"
      "insert into ARRAYS (ID) values (2);\n"
      "insert into ARRAYS (ID) values (3);\n");
  test::StoreArray(source_path_, "ARRAYS", "A1", 1,
                   BytesOf<int32_t>({1, -2, 3, 2147483647, 5}));
  test::StoreArray(source_path_, "ARRAYS", "A2", 1,
                   BytesOf<double>({0.5, -1.25, 3e300, 4, 5, -6.0625}));
  // Text elements take four bytes per character in UTF8.
  test::StoreArray(source_path_, "ARRAYS", "A3", 1,
                   "abcd            \xc3\x89t\xc3\xa9           ij              ");
  test::StoreArray(source_path_, "ARRAYS", "A4", 1, BytesOf<int16_t>({-32768, 32767}));
  test::StoreArray(source_path_, "ARRAYS", "A1", 3, BytesOf<int32_t>({9, 8, 7, 6, 5}));

  EXPECT_EQ(Pump(), 0) << err_.str();

  const std::string all = "select ID, A1, A2, A3, A4 from ARRAYS order by ID";
  const Strings source = SourceRows(all);
  EXPECT_EQ(TargetRows(all), source);
  ASSERT_EQ(source.size(), 3u);
  EXPECT_EQ(source[1], "2|<null>|<null>|<null>|<null>");
  EXPECT_EQ(source[0],
            "1|x'01000000feffffff03000000ffffff7f05000000'"
            "|x'000000000000e03f000000000000f4bf355800662deb517e000000000000104000000000000014"
            "4000000000004018c0'"
            "|x'61626364202020202020202020202020c38974c3a92020202020202020202020696a202020202020"
            "2020202020202020'"
            "|x'0080ff7f'");
  EXPECT_EQ(source[2], "3|x'0900000008000000070000000600000005000000'|<null>|<null>|<null>");
}

}  // namespace
}  // namespace tandelo
