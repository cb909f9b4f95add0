#include "tests/e2e/e2e_sources.h"

#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/e2e_support.h"
#include "tests/support/raw_session.h"

namespace tandelo::test {
namespace {

// What isql cannot write (blobs in segments of a chosen size, arrays) goes
// through the client library's own calls, as SYSDBA.
RawSession Session(const std::string& database, const std::string& password,
                   const std::string& charset) {
  return RawSession(database, "SYSDBA", password, charset);
}

// Blobs are written in segments of 30000 bytes, longer than those the copy
// reads and writes.
constexpr size_t kSegment = 30000;

template <typename T>
void Append(std::string& bytes, T value) {
  bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// A whole array for the array column `name`, every element different,
// `seed` making rows differ. Elements are as the client library holds them:
// a date is its count of days, text is in the client's character set.
std::string ArrayContent(const RawArray& array, const std::string& name, int seed) {
  const bool latin = name.rfind("A_LATIN", 0) == 0;
  std::string bytes;
  for (size_t k = 0; k < array.element_count; ++k) {
    const int n = static_cast<int>(k) + seed * 100;
    switch (array.element) {
      case RawArray::Element::kSmallint: Append<int16_t>(bytes, static_cast<int16_t>(n * 3 - 50)); break;
      case RawArray::Element::kInteger: Append<int32_t>(bytes, n * 100003 - 7); break;
      case RawArray::Element::kBigint: Append<int64_t>(bytes, int64_t{n} * 5000000011LL); break;
      case RawArray::Element::kFloat: Append<float>(bytes, static_cast<float>(n) / 8 - 2); break;
      case RawArray::Element::kDouble: Append<double>(bytes, n * 1.0e200 / 3 - 0.125); break;
      case RawArray::Element::kDate: Append<int32_t>(bytes, 40000 + n * 367); break;
      // Text of at most three characters, which every text column declared
      // in these sources holds whatever bytes per character the client's
      // set gives it; ISO8859_1 letters for the Latin column.
      case RawArray::Element::kChar: {
        for (int c = 0; c < array.element_length; ++c)
          bytes += c >= 3   ? ' '
                   : latin ? (c % 2 ? 't' : '\xE9')
                           : static_cast<char>('a' + (n + c) % 26);
        break;
      }
      case RawArray::Element::kVarchar: {
        const auto length = static_cast<int16_t>(n % 3 + 1);
        Append<int16_t>(bytes, length);
        for (int c = 0; c < array.element_length; ++c)
          bytes += c < length ? static_cast<char>('A' + (n + c) % 26) : '\0';
        break;
      }
      default:
        throw std::runtime_error("no content for the array elements of " + name);
    }
  }
  return bytes;
}

std::string BinaryPattern(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
  return bytes;
}

std::string TextPattern(size_t at_least) {
  const std::string piece = "Grüße, Привет, 東京 — ";
  std::string text;
  while (text.size() < at_least) text += piece;
  return text;
}

// Blobs of exactly one segment of the copy, one byte more, and megabytes,
// binary and text, plus one NULL beside two that are not, in rows 4 to 7 of
// `table` (ID, BIN, TXT[, WINTXT]).
void FillBlobs(const std::string& database, const std::string& password,
               const std::string& table, bool win1252_column) {
  RawSession session = Session(database, password, "UTF8");
  struct BlobRow {
    int id;
    std::string binary, text, win1252;
  };
  // Text goes in as UTF-8 and the server stores it in the column's set.
  const std::string win1252 = "Café crème € …";
  std::string accents;
  for (int i = 0; i < 16385; ++i) accents += "é";
  const BlobRow rows[] = {
      {4, BinaryPattern(16384), std::string(16384, 'x'), win1252},
      {5, BinaryPattern(16385), TextPattern(16385), accents},
      {6, BinaryPattern(3 * 1024 * 1024 + 17), TextPattern(1024 * 1024), win1252 + win1252},
  };
  const std::string insert = "insert into " + table + " (ID, BIN, TXT" +
                             (win1252_column ? ", WINTXT) values (" : ") values (");
  const std::string values = win1252_column ? ", ?, ?, ?)" : ", ?, ?)";
  for (const BlobRow& row : rows) {
    std::vector<RawId> ids = {session.PutBlob(row.binary, kSegment),
                              session.PutBlob(row.text, kSegment)};
    if (win1252_column) ids.push_back(session.PutBlob(row.win1252, kSegment));
    session.Execute(insert + std::to_string(row.id) + values, ids);
  }
  std::vector<RawId> ids = {session.PutBlob("t", kSegment)};
  if (win1252_column) ids.push_back(session.PutBlob("w", kSegment));
  session.Execute(insert + "7" + (win1252_column ? ", null, ?, ?)" : ", null, ?)"), ids);
  session.Commit();
}

}  // namespace

void FillArrays(const std::string& database, const std::string& password,
                const std::string& table, const std::vector<std::string>& columns,
                const std::string& charset) {
  RawSession session = Session(database, password, charset);
  std::vector<RawArray> arrays;
  for (const std::string& column : columns) arrays.push_back(session.LookUpArray(table, column));
  for (int id : {1, 3}) {
    std::vector<RawId> ids;
    std::string sql = "update " + table + " set ";
    for (size_t c = 0; c < columns.size(); ++c) {
      sql += std::string(c ? ", " : "") + columns[c];
      if (id == 3 && c % 2 == 1) {
        sql += " = null";
        continue;
      }
      sql += " = ?";
      ids.push_back(session.PutArray(arrays.at(c), ArrayContent(arrays.at(c), columns[c], id)));
    }
    session.Execute(sql + " where ID = " + std::to_string(id), ids);
  }
  session.Commit();
}

void BuildHardSource(const std::string& database, const std::string& password) {
  CreateDatabaseFromScript(database, "UTF8", FixtureScript("hard_schema.sql"), password);
  FillBlobs(database, password, "BLOBS", /*win1252_column=*/true);
  // ISO8859_1 lets the Latin column get its accented letters as single bytes.
  FillArrays(database, password, "ARRAYS",
             {"A_INT", "A_WORDS", "A_DOMAIN", "A_NUMERIC", "A_DOUBLE", "A_DATE", "A_LATIN"},
             "ISO8859_1");
}

void BuildWireSource(const std::string& database, const std::string& password) {
  CreateDatabaseFromScript(database, "UTF8", FixtureScript("wire_schema.sql"), password);
  FillBlobs(database, password, "WIRE_BLOBS", /*win1252_column=*/false);
  FillArrays(database, password, "WIRE_ARRAYS",
             {"A_INT", "A_WORDS", "A_NUMERIC", "A_DOUBLE", "A_DATE", "A_BIG", "A_TEXT"}, "UTF8");
}

void BuildSingleByteSource(const std::string& database, const std::string& password) {
  CreateDatabaseFromScript(database, "WIN1252", FixtureScript("single_byte_schema.sql"),
                           password);
}

void BuildGbkSource(const std::string& database, const std::string& password) {
  CreateDatabaseFromScript(database, "GBK", FixtureScript("gbk_schema.sql"), password);
}

void BuildLongSource(const std::string& database, int rows, const std::string& password) {
  CreateDatabaseFromScript(
      database, "UTF8",
      "create table LONG_PUMP (ID integer not null primary key, LABEL varchar(20));\n"
      "set term ^;\n"
      "execute block as declare i integer = 0; begin\n"
      "  while (i < " + std::to_string(rows) + ") do begin\n"
      "    insert into LONG_PUMP values (:i, 'row ' || :i); i = i + 1; end\n"
      "end^\n"
      "set term ;^\n",
      password);
}

}  // namespace tandelo::test
