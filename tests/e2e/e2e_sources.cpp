#include "tests/e2e/e2e_sources.h"

#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>
#include <ibase.h>

#include "tests/e2e/e2e_support.h"

namespace tandelo::test {
namespace {

// The client library, called directly: these writes are what the program
// under test has to read, so they do not go through its own layers.
class RawSession {
 public:
  RawSession(const std::string& database, const std::string& password,
             const std::string& charset) {
    std::vector<char> dpb = {isc_dpb_version1};
    Add(dpb, isc_dpb_user_name, "SYSDBA");
    if (!password.empty()) Add(dpb, isc_dpb_password, password);
    Add(dpb, isc_dpb_lc_ctype, charset);
    Check(isc_attach_database(status_, 0, database.c_str(), &db_,
                              static_cast<short>(dpb.size()), dpb.data()),
          "attach");
    Check(isc_start_transaction(status_, &tr_, 1, &db_, 0, nullptr), "start");
  }
  ~RawSession() {
    if (tr_) isc_rollback_transaction(status_, &tr_);
    if (db_) isc_detach_database(status_, &db_);
  }
  RawSession(const RawSession&) = delete;
  RawSession& operator=(const RawSession&) = delete;

  void Commit() { Check(isc_commit_transaction(status_, &tr_), "commit"); }

  ISC_QUAD PutBlob(const std::string& content) {
    isc_blob_handle blob = 0;
    ISC_QUAD id{};
    Check(isc_create_blob2(status_, &db_, &tr_, &blob, &id, 0, nullptr), "create blob");
    for (size_t at = 0; at < content.size(); at += 30000) {
      const size_t piece = std::min<size_t>(30000, content.size() - at);
      Check(isc_put_segment(status_, &blob, static_cast<unsigned short>(piece),
                            content.data() + at),
            "put segment");
    }
    Check(isc_close_blob(status_, &blob), "close blob");
    return id;
  }

  ISC_ARRAY_DESC LookUpArray(const std::string& table, const std::string& column) {
    ISC_ARRAY_DESC descriptor{};
    Check(isc_array_lookup_bounds(status_, &db_, &tr_, table.c_str(), column.c_str(),
                                  &descriptor),
          "array bounds of " + column);
    return descriptor;
  }

  ISC_QUAD PutArray(ISC_ARRAY_DESC& descriptor, std::string content) {
    ISC_QUAD id{};
    ISC_LONG length = static_cast<ISC_LONG>(content.size());
    Check(isc_array_put_slice(status_, &db_, &tr_, &id, &descriptor, content.data(), &length),
          "put slice");
    return id;
  }

  // Executes `sql` with one blob or array identifier per parameter; an
  // empty optional is a NULL.
  void ExecuteWithIds(const std::string& sql, short sqltype,
                      std::vector<std::optional<ISC_QUAD>> ids) {
    isc_stmt_handle statement = 0;
    Check(isc_dsql_allocate_statement(status_, &db_, &statement), "allocate");
    Check(isc_dsql_prepare(status_, &tr_, &statement, 0, sql.c_str(), 3, nullptr), sql);
    auto* input = static_cast<XSQLDA*>(std::calloc(1, XSQLDA_LENGTH(ids.size())));
    input->version = SQLDA_VERSION1;
    input->sqln = input->sqld = static_cast<short>(ids.size());
    std::vector<short> nulls(ids.size());
    std::vector<ISC_QUAD> values(ids.size());
    for (size_t i = 0; i < ids.size(); ++i) {
      nulls[i] = ids[i] ? 0 : -1;
      if (ids[i]) values[i] = *ids[i];
      XSQLVAR& var = input->sqlvar[i];
      var.sqltype = static_cast<short>(sqltype + 1);
      var.sqllen = sizeof(ISC_QUAD);
      var.sqldata = reinterpret_cast<char*>(&values[i]);
      var.sqlind = &nulls[i];
    }
    const ISC_STATUS failed = isc_dsql_execute(status_, &tr_, &statement, 1, input);
    std::free(input);
    Check(failed, sql);
    isc_dsql_free_statement(status_, &statement, DSQL_drop);
  }

 private:
  static void Add(std::vector<char>& dpb, char item, const std::string& value) {
    dpb.push_back(item);
    dpb.push_back(static_cast<char>(value.size()));
    dpb.insert(dpb.end(), value.begin(), value.end());
  }
  void Check(ISC_STATUS failed, const std::string& what) {
    if (!failed) return;
    char text[512];
    const ISC_STATUS* vector = status_;
    std::string message = what + ":";
    while (fb_interpret(text, sizeof text, &vector)) message += std::string(" ") + text;
    throw std::runtime_error(message);
  }

  ISC_STATUS_ARRAY status_{};
  isc_db_handle db_ = 0;
  isc_tr_handle tr_ = 0;
};

template <typename T>
void Append(std::string& bytes, T value) {
  bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// A whole array for `descriptor`, every element different, `seed` making
// rows differ.
std::string ArrayContent(const ISC_ARRAY_DESC& descriptor, int seed) {
  size_t elements = 1;
  for (int d = 0; d < descriptor.array_desc_dimensions; ++d)
    elements *= static_cast<size_t>(descriptor.array_desc_bounds[d].array_bound_upper -
                                    descriptor.array_desc_bounds[d].array_bound_lower + 1);
  const bool latin = std::string(descriptor.array_desc_field_name).rfind("A_LATIN", 0) == 0;
  std::string bytes;
  for (size_t k = 0; k < elements; ++k) {
    const int n = static_cast<int>(k) + seed * 100;
    switch (descriptor.array_desc_dtype) {
      case blr_short: Append<short>(bytes, static_cast<short>(n * 3 - 50)); break;
      case blr_long: Append<ISC_LONG>(bytes, n * 100003 - 7); break;
      case blr_int64: Append<ISC_INT64>(bytes, ISC_INT64{n} * 5000000011LL); break;
      case blr_float: Append<float>(bytes, static_cast<float>(n) / 8 - 2); break;
      case blr_double: Append<double>(bytes, n * 1.0e200 / 3 - 0.125); break;
      case blr_sql_date: Append<ISC_DATE>(bytes, 40000 + n * 367); break;
      // Text of at most three characters, which every text column declared
      // in these sources holds whatever bytes per character the client's
      // set gives it; ISO8859_1 letters for the Latin column.
      case blr_text: {
        for (unsigned short c = 0; c < descriptor.array_desc_length; ++c)
          bytes += c >= 3   ? ' '
                   : latin ? (c % 2 ? 't' : '\xE9')
                           : static_cast<char>('a' + (n + c) % 26);
        break;
      }
      case blr_varying: {
        const auto length = static_cast<short>(n % 3 + 1);
        Append<short>(bytes, length);
        for (unsigned short c = 0; c < descriptor.array_desc_length; ++c)
          bytes += c < length ? static_cast<char>('A' + (n + c) % 26) : '\0';
        break;
      }
      default:
        throw std::runtime_error("no content for array element type " +
                                 std::to_string(descriptor.array_desc_dtype));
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
  RawSession session(database, password, "UTF8");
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
    std::vector<std::optional<ISC_QUAD>> ids = {session.PutBlob(row.binary),
                                                session.PutBlob(row.text)};
    if (win1252_column) ids.push_back(session.PutBlob(row.win1252));
    session.ExecuteWithIds(insert + std::to_string(row.id) + values, SQL_BLOB, ids);
  }
  std::vector<std::optional<ISC_QUAD>> ids = {std::nullopt, session.PutBlob("t")};
  if (win1252_column) ids.push_back(session.PutBlob("w"));
  session.ExecuteWithIds(insert + "7" + values, SQL_BLOB, ids);
  session.Commit();
}

}  // namespace

void FillArrays(const std::string& database, const std::string& password,
                const std::string& table, const std::vector<std::string>& columns,
                const std::string& charset) {
  RawSession session(database, password, charset);
  for (int id : {1, 3}) {
    std::vector<std::optional<ISC_QUAD>> ids;
    std::string sql = "update " + table + " set ";
    for (size_t c = 0; c < columns.size(); ++c) {
      sql += std::string(c ? ", " : "") + columns[c] + " = ?";
      if (id == 3 && c % 2 == 1) {
        ids.push_back(std::nullopt);
        continue;
      }
      ISC_ARRAY_DESC descriptor = session.LookUpArray(table, columns[c]);
      ids.push_back(session.PutArray(descriptor, ArrayContent(descriptor, id)));
    }
    session.ExecuteWithIds(sql + " where ID = " + std::to_string(id), SQL_ARRAY, ids);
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
