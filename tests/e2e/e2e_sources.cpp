#include "tests/e2e/e2e_sources.h"

#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "db/character_set.h"
#include "db/connection.h"
#include "db/database_error.h"
#include "db/raw_insert.h"
#include "db/statement.h"
#include "db/transaction.h"
#include "tests/e2e/e2e_support.h"

namespace tandelo::test {
namespace {

// One attachment and transaction for what isql cannot write: blobs in
// segments of a chosen size, arrays, and the rows that take their
// identifiers. What is not committed is rolled back.
class Session {
 public:
  Session(const std::string& database, const std::string& password,
          const std::string& charset) {
    connection_.SetDatabaseName(database);
    connection_.SetUserName("SYSDBA");
    connection_.SetPassword(password);
    connection_.SetCharacterSet(StrToCharacterSet(charset));
    connection_.Attach();
  }
  ~Session() {
    try {
      transaction_.Rollback();
    } catch (const EDatabaseError&) {
      // The attachment goes all the same.
    }
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  void Commit() { transaction_.Commit(); }

  // A blob of `content` in segments of 30000 bytes, longer than those the
  // copy reads and writes.
  db::QuadId PutBlob(const std::string& content) {
    return db::CreateBlob(connection_, transaction_, content, 30000);
  }

  // The array columns `columns` of `table`, in that order.
  std::vector<db::ArrayColumn> LookUpArrays(const std::string& table,
                                            const std::vector<std::string>& columns) {
    std::string sql = "select ";
    for (size_t c = 0; c < columns.size(); ++c) sql += (c ? ", " : "") + columns[c];
    db::Statement lookup(transaction_);
    lookup.SetFetchArrays(true);
    lookup.SetSQL(sql + " from " + table);
    lookup.Describe();
    return lookup.ArrayColumns();
  }

  db::QuadId PutArray(const db::ArrayColumn& column, const std::string& content) {
    db::QuadId id;
    db::PutArray(connection_, transaction_, id, *column.descriptor, content);
    return id;
  }

  // Executes `sql` with one blob or array identifier per parameter.
  void ExecuteWithIds(const std::string& sql, const std::vector<db::QuadId>& ids) {
    db::Statement statement(transaction_);
    statement.SetSQL(sql);
    for (size_t i = 0; i < ids.size(); ++i) statement.SetParam(static_cast<int>(i), ids[i]);
    statement.Open();
  }

 private:
  db::Connection connection_;
  db::Transaction transaction_{connection_, db::TransactionOptions{}};
};

template <typename T>
void Append(std::string& bytes, T value) {
  bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// A whole array for the array column `name`, every element different,
// `seed` making rows differ. Elements are as the client library holds them:
// a date is its count of days, text is in the client's character set.
std::string ArrayContent(const db::ArrayColumn& array, const std::string& name, int seed) {
  const bool latin = name.rfind("A_LATIN", 0) == 0;
  std::string bytes;
  for (size_t k = 0; k < array.element_count; ++k) {
    const int n = static_cast<int>(k) + seed * 100;
    switch (FieldTypeOfCode(array.element_type)) {
      case uftSmallint: Append<int16_t>(bytes, static_cast<int16_t>(n * 3 - 50)); break;
      case uftInteger: Append<int32_t>(bytes, n * 100003 - 7); break;
      case uftInt64: Append<int64_t>(bytes, int64_t{n} * 5000000011LL); break;
      case uftFloat: Append<float>(bytes, static_cast<float>(n) / 8 - 2); break;
      case uftDoublePrecision: Append<double>(bytes, n * 1.0e200 / 3 - 0.125); break;
      case uftDate: Append<int32_t>(bytes, 40000 + n * 367); break;
      // Text of at most three characters, which every text column declared
      // in these sources holds whatever bytes per character the client's
      // set gives it; ISO8859_1 letters for the Latin column.
      case uftChar: {
        for (int c = 0; c < array.element_length; ++c)
          bytes += c >= 3   ? ' '
                   : latin ? (c % 2 ? 't' : '\xE9')
                           : static_cast<char>('a' + (n + c) % 26);
        break;
      }
      case uftVarchar: {
        const auto length = static_cast<int16_t>(n % 3 + 1);
        Append<int16_t>(bytes, length);
        for (int c = 0; c < array.element_length; ++c)
          bytes += c < length ? static_cast<char>('A' + (n + c) % 26) : '\0';
        break;
      }
      default:
        throw std::runtime_error("no content for array element type " +
                                 std::to_string(array.element_type));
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
  Session session(database, password, "UTF8");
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
    std::vector<db::QuadId> ids = {session.PutBlob(row.binary), session.PutBlob(row.text)};
    if (win1252_column) ids.push_back(session.PutBlob(row.win1252));
    session.ExecuteWithIds(insert + std::to_string(row.id) + values, ids);
  }
  std::vector<db::QuadId> ids = {session.PutBlob("t")};
  if (win1252_column) ids.push_back(session.PutBlob("w"));
  session.ExecuteWithIds(insert + "7" + (win1252_column ? ", null, ?, ?)" : ", null, ?)"), ids);
  session.Commit();
}

}  // namespace

void FillArrays(const std::string& database, const std::string& password,
                const std::string& table, const std::vector<std::string>& columns,
                const std::string& charset) {
  Session session(database, password, charset);
  const std::vector<db::ArrayColumn> arrays = session.LookUpArrays(table, columns);
  for (int id : {1, 3}) {
    std::vector<db::QuadId> ids;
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
    session.ExecuteWithIds(sql + " where ID = " + std::to_string(id), ids);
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
