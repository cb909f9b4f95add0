#include "tests/e2e/e2e_support.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>

#include "db/connection.h"
#include "db/statement.h"
#include "db/transaction.h"
#include "metadata/nodes/field_types.h"
#include "tests/support/test_support.h"

namespace tandelo::test {

std::string ShellQuote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'')
      quoted += "'\\''";
    else
      quoted += c;
  }
  return quoted + "'";
}

std::vector<std::string> ListedValues(const std::string& output) {
  std::vector<std::string> values;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string squeezed;
    for (std::string word; words >> word;) squeezed += (squeezed.empty() ? "" : " ") + word;
    if (!squeezed.empty()) values.push_back(squeezed);
  }
  return values;
}

std::string Fb4Tools::Run(std::vector<std::string> argv) {
  argv.insert(argv.begin() + 1, {"-user", server_.user, "-password", server_.password});
  const std::optional<std::vector<std::string>> command = Fb4Tool(argv);
  if (!command) {
    ADD_FAILURE() << "no Firebird 4 tools here";
    return "";
  }
  const ProcessResult result = RunProcess(*command, CleanEnvironment());
  EXPECT_EQ(result.exit_code, 0) << argv[0] << ": "
                                 << Masked(result.out + result.err, server_.password);
  EXPECT_EQ(result.err, "") << argv[0];
  return result.out;
}

std::string Fb4Tools::Isql(const std::string& database, const std::string& script) {
  const std::string file = dir_.File("script" + std::to_string(++scripts_) + ".sql");
  std::ofstream(file, std::ios::binary) << script;
  std::vector<std::string> argv = {"isql-fb", "-q", "-b", "-ch", "UTF8", "-i", file};
  if (!database.empty()) argv.push_back(database);
  return Run(argv);
}

namespace {

// A name as a quoted SQL identifier, whatever it holds.
std::string Quote(const std::string& name) {
  std::string quoted = "\"";
  for (char c : name) {
    quoted += c;
    if (c == '"') quoted += '"';
  }
  return quoted + "\"";
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  std::string line;
  while (std::getline(stream, line)) lines.push_back(line);
  return lines;
}

bool StartsWith(const std::string& text, std::string_view prefix) {
  return text.rfind(prefix, 0) == 0;
}

// Rules that rewrite single lines.
std::string NormaliseLine(std::string line, bool in_parameter_list) {
  // The database's own file name differs between any two copies; its page
  // size and character set stay compared.
  static const std::regex database_name(R"(^(/\* CREATE DATABASE )'[^']*')");
  line = std::regex_replace(line, database_name, "$1'DB'");
  // The catalogue keeps a default as it was written ("default 0", or
  // "= 'x'" for a procedure parameter); a copy writes its own DEFAULT
  // keyword in front of the same expression.
  static const std::regex default_word(R"((^|\s)default(\s))", std::regex::icase);
  line = std::regex_replace(line, default_word, "$1DEFAULT$2");
  if (in_parameter_list) {
    static const std::regex equals_default(R"(^(\S.*?) = )");
    line = std::regex_replace(line, equals_default, "$1 DEFAULT ", std::regex_constants::format_first_only);
  }
  return line;
}

// Chunks of the extract: each begins at a comment line ("/* ... */").
std::vector<std::vector<std::string>> SplitChunks(const std::vector<std::string>& lines) {
  std::vector<std::vector<std::string>> chunks(1);
  for (const std::string& line : lines) {
    if (StartsWith(line, "/*") && !chunks.back().empty()) chunks.emplace_back();
    chunks.back().push_back(line);
  }
  return chunks;
}

// Blocks separated by empty lines, each kept with its trailing empty line.
std::vector<std::string> SplitBlocks(const std::vector<std::string>& lines) {
  std::vector<std::string> blocks;
  std::string block;
  for (const std::string& line : lines) {
    block += line + "\n";
    if (line.empty()) {
      blocks.push_back(block);
      block.clear();
    }
  }
  if (!block.empty()) blocks.push_back(block);
  return blocks;
}

std::string NormaliseSchema(const std::string& extract) {
  std::vector<std::string> lines = SplitLines(extract);
  bool in_parameter_list = false;
  for (std::string& line : lines) {
    if (StartsWith(line, "CREATE OR ALTER PROCEDURE ") || StartsWith(line, "ALTER PROCEDURE "))
      in_parameter_list = true;
    else if (StartsWith(line, "AS"))
      in_parameter_list = false;
    line = NormaliseLine(line, in_parameter_list);
  }

  std::string text;
  std::vector<std::vector<std::string>> chunks = SplitChunks(lines);
  for (size_t i = 0; i < chunks.size();) {
    // Views are listed in the order they were created. A copy creates them
    // in name order, a view after the views it selects from, so the order
    // of the source need not survive; each view's text is still compared.
    // What follows the last view's blank line belongs to the next section.
    if (StartsWith(chunks[i][0], "/* View: ")) {
      std::vector<std::string> views;
      std::string after_views;
      for (; i < chunks.size() && StartsWith(chunks[i][0], "/* View: "); ++i) {
        const std::vector<std::string>& lines = chunks[i];
        auto end = std::find(lines.begin(), lines.end(), std::string());
        if (end != lines.end()) ++end;
        views.push_back(Lines(std::vector<std::string>(lines.begin(), end)));
        after_views += Lines(std::vector<std::string>(end, lines.end()));
      }
      std::sort(views.begin(), views.end());
      for (const std::string& view : views) text += view;
      text += after_views;
      continue;
    }
    // Check constraints are listed in the order they were created, and
    // unnamed ones show no name to sort by. A copy adds them table by table
    // in name order, so only the set of checks can be compared.
    if (StartsWith(chunks[i][0], "/* Table constraints */")) {
      text += chunks[i][0] + "\n";
      std::vector<std::string> checks(
          SplitBlocks(std::vector<std::string>(chunks[i].begin() + 1, chunks[i].end())));
      std::sort(checks.begin(), checks.end());
      for (const std::string& check : checks) text += check;
      ++i;
      continue;
    }
    // Foreign keys follow the indices, ordered by constraint name. An
    // unnamed key gets its name (INTEG_nn) from the server that creates it,
    // so two copies of the same keys can list them in different orders.
    if (StartsWith(chunks[i][0], "/*  Index definitions")) {
      const std::vector<std::string>& lines = chunks[i];
      auto first_key = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
        return StartsWith(line, "ALTER TABLE ");
      });
      text += Lines(std::vector<std::string>(lines.begin(), first_key));
      std::vector<std::string> keys(SplitBlocks(std::vector<std::string>(first_key, lines.end())));
      std::sort(keys.begin(), keys.end());
      for (const std::string& key : keys) text += key;
      ++i;
      continue;
    }
    text += Lines(chunks[i]);
    ++i;
  }
  return text;
}

std::unique_ptr<db::Connection> AttachRaw(const std::string& database,
                                          const std::string& password,
                                          TCharacterSet charset = TCharacterSet::csNONE) {
  auto connection = std::make_unique<db::Connection>();
  connection->SetDatabaseName(database);
  connection->SetUserName("SYSDBA");
  connection->SetPassword(password);
  // In NONE no transliteration: every text and blob arrives as the bytes
  // stored.
  connection->SetCharacterSet(charset);
  connection->Attach();
  return connection;
}

std::vector<std::string> ReadColumn(db::Transaction& transaction, const std::string& sql,
                                    const std::string& param = "") {
  db::Statement statement(transaction);
  statement.SetSQL(sql);
  if (!param.empty()) statement.SetParam(0, param);
  std::vector<std::string> values;
  for (statement.Open(); !statement.Eof(); statement.Next())
    values.push_back(statement.AsString(0));
  return values;
}

// What isql -x leaves out: which indices are inactive.
std::string IndexStates(const std::string& database, const std::string& password) {
  auto connection = AttachRaw(database, password);
  db::Transaction transaction(*connection, db::TransactionOptions::ReadOnlySnapshot());
  std::string text = "/* Inactive indices */\n";
  for (const std::string& name :
       ReadColumn(transaction, "select trim(trailing from RDB$INDEX_NAME) from RDB$INDICES "
                               "where coalesce(RDB$SYSTEM_FLAG, 0) = 0 "
                               "and RDB$INDEX_INACTIVE = 1 order by 1"))
    text += name + "\n";
  return text;
}

// Names are read without their padding only: blanks at their start belong
// to them.
std::vector<std::string> TableNames(db::Transaction& transaction) {
  return ReadColumn(transaction,
                    "select trim(trailing from RDB$RELATION_NAME) from RDB$RELATIONS "
                    "where coalesce(RDB$SYSTEM_FLAG, 0) = 0 and RDB$VIEW_BLR is null order by 1");
}

std::map<std::string, int64_t> GeneratorValues(db::Transaction& transaction) {
  std::map<std::string, int64_t> values;
  for (const std::string& name :
       ReadColumn(transaction, "select trim(trailing from RDB$GENERATOR_NAME) "
                               "from RDB$GENERATORS "
                               "where coalesce(RDB$SYSTEM_FLAG, 0) = 0 order by 1")) {
    db::Statement statement(transaction);
    statement.SetSQL("select gen_id(" + Quote(name) + ", 0) from RDB$DATABASE");
    statement.Open();
    values[name] = statement.AsInt64(0);
  }
  // The generator behind an identity column has a name the server makes
  // up; it is known by its column.
  db::Statement identities(transaction);
  identities.SetSQL(
      "select trim(trailing from RDB$RELATION_NAME), trim(trailing from RDB$FIELD_NAME), "
      "trim(trailing from RDB$GENERATOR_NAME) "
      "from RDB$RELATION_FIELDS where RDB$GENERATOR_NAME is not null order by 1, 2");
  for (identities.Open(); !identities.Eof(); identities.Next()) {
    db::Statement statement(transaction);
    statement.SetSQL("select gen_id(" + Quote(identities.AsString(2)) + ", 0) from RDB$DATABASE");
    statement.Open();
    values["identity of " + identities.AsString(0) + "." + identities.AsString(1)] =
        statement.AsInt64(0);
  }
  return values;
}

// How one table is read for comparison.
struct TableShape {
  std::string select;
  std::vector<std::string> columns;
  std::vector<bool> fixed;  // CHAR columns, padded to their length in bytes
};

TableShape ShapeOf(db::Transaction& transaction, const std::string& table) {
  db::Statement fields(transaction);
  fields.SetSQL(
      "select trim(trailing from RF.RDB$FIELD_NAME), F.RDB$FIELD_TYPE, coalesce(F.RDB$DIMENSIONS, 0) "
      "from RDB$RELATION_FIELDS RF join RDB$FIELDS F on F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
      "where RF.RDB$RELATION_NAME = ? order by RF.RDB$FIELD_POSITION");
  fields.SetParam(0, table);
  TableShape shape;
  std::vector<std::string> orderable;
  for (fields.Open(); !fields.Eof(); fields.Next()) {
    const std::string name = fields.AsString(0);
    shape.columns.push_back(name);
    shape.fixed.push_back(FieldTypeOfCode(fields.AsInt32(1)) == uftChar);
    if (FieldTypeOfCode(fields.AsInt32(1)) != uftBlob && fields.AsInt32(2) == 0)
      orderable.push_back(Quote(name));
  }
  std::vector<std::string> key = ReadColumn(
      transaction,
      "select trim(trailing from S.RDB$FIELD_NAME) from RDB$RELATION_CONSTRAINTS C "
      "join RDB$INDEX_SEGMENTS S on S.RDB$INDEX_NAME = C.RDB$INDEX_NAME "
      "where C.RDB$RELATION_NAME = ? and C.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' "
      "order by S.RDB$FIELD_POSITION",
      table);
  if (!key.empty()) {
    orderable.clear();
    for (const std::string& name : key) orderable.push_back(Quote(name));
  }
  shape.select = "select ";
  for (size_t i = 0; i < shape.columns.size(); ++i)
    shape.select += (i ? ", " : "") + Quote(shape.columns[i]);
  shape.select += " from " + Quote(table);
  for (size_t i = 0; i < orderable.size(); ++i)
    shape.select += (i ? ", " : " order by ") + orderable[i];
  return shape;
}

// The bytes of a column of the current row: the value as stored for plain
// types, the whole content for blobs and arrays. Through a connection of
// another set than NONE, text and blobs come as UTF-8 characters.
std::string ValueBytes(db::Statement& statement, int column,
                       const db::Connection* connection = nullptr) {
  const bool characters =
      connection != nullptr && connection->CharacterSet() != TCharacterSet::csNONE;
  switch (statement.Kind(column)) {
    case db::ColumnKind::kBlob:
      return characters ? connection->Decode(statement.BlobContent(column))
                        : statement.BlobContent(column);
    case db::ColumnKind::kArray:
      for (const db::ArrayColumn& array : statement.ArrayColumns())
        if (array.position == column) return array.content;
      return "?";
    case db::ColumnKind::kValue:
      break;
  }
  return characters ? statement.AsString(column) : statement.AsBytes(column);
}

std::string Shown(db::Statement& statement, int column) {
  if (statement.IsNull(column)) return "NULL";
  if (statement.Kind(column) != db::ColumnKind::kValue)
    return "content of " + std::to_string(ValueBytes(statement, column).size()) + " bytes";
  std::string text = statement.AsString(column);
  if (text.size() > 60) text = text.substr(0, 60) + "...";
  return "[" + text + "]";
}

void CompareTable(db::Transaction& expected_transaction, db::Transaction& actual_transaction,
                  const std::string& table, std::vector<std::string>& differences) {
  const TableShape shape = ShapeOf(expected_transaction, table);
  if (ShapeOf(actual_transaction, table).select != shape.select) {
    differences.push_back(table + ": the columns or the key differ");
    return;
  }
  db::Statement expected(expected_transaction);
  db::Statement actual(actual_transaction);
  for (db::Statement* statement : {&expected, &actual}) {
    statement->SetFetchBlobs(true);
    statement->SetSQL(shape.select);
    statement->Open();
  }
  constexpr int kMostReported = 5;
  int reported = 0;
  int64_t row = 0;
  // Read as characters, a CHAR is padded to its length in the connection's
  // bytes: its blanks at the end count for nothing.
  auto value = [&shape](db::Statement& statement, int column, const db::Connection& connection) {
    std::string text = ValueBytes(statement, column, &connection);
    if (connection.CharacterSet() != TCharacterSet::csNONE && shape.fixed[column])
      text.erase(text.find_last_not_of(' ') + 1);
    return text;
  };
  for (; !expected.Eof() && !actual.Eof(); expected.Next(), actual.Next(), ++row) {
    for (int column = 0; column < expected.ColumnCount(); ++column) {
      const bool same = expected.IsNull(column) == actual.IsNull(column) &&
                        (expected.IsNull(column) ||
                         value(expected, column, expected_transaction.GetConnection()) ==
                             value(actual, column, actual_transaction.GetConnection()));
      if (same) continue;
      if (++reported > kMostReported) return;
      differences.push_back(table + " row " + std::to_string(row) + " column " +
                            shape.columns[static_cast<size_t>(column)] + ": expected " +
                            Shown(expected, column) + ", got " + Shown(actual, column));
    }
  }
  if (!expected.Eof())
    differences.push_back(table + ": rows from row " + std::to_string(row) + " are missing");
  if (!actual.Eof())
    differences.push_back(table + ": extra rows from row " + std::to_string(row));
}

}  // namespace

TFieldType FieldTypeOfCode(int code) {
  for (const TTypeCode& entry : kTypeCodes)
    if (entry.Code == code) return entry.Type;
  return uftUnKnown;
}

std::string FixtureScript(const std::string& name) {
  const std::string path = std::string(TANDELO_SOURCE_DIR) + "/tests/e2e/fixtures/" + name;
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot read " + path);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

void CreateDatabaseFromScript(const std::string& database, const std::string& default_charset,
                              const std::string& script, const std::string& password) {
  std::string create = "create database " + SqlLiteral(database) + " user 'SYSDBA'";
  if (!password.empty()) create += " password " + SqlLiteral(password);
  create += " default character set " + default_charset + ";\n";
  RunIsql("", "set bail on;\nset names UTF8;\nset sql dialect 3;\n" + create + script +
                  "\ncommit;\n",
          false, password);
}

void GbakCopy(const std::string& source, const std::string& copy, bool metadata_only,
              const std::string& password) {
  std::string credentials = " -user SYSDBA";
  if (!password.empty()) credentials += " -password " + ShellQuote(password);
  const std::string command = "set -o pipefail; gbak -b" + credentials +
                              (metadata_only ? " -m " : " ") + ShellQuote(source) +
                              " stdout | gbak -c" + credentials + " stdin " + ShellQuote(copy);
  const ProcessResult result = RunProcess({"bash", "-c", command}, CleanEnvironment());
  ASSERT_EQ(result.exit_code, 0) << Masked(command, password) << "\n"
                                 << Masked(result.out + result.err, password);
}

std::string ComparableSchema(const std::string& database, const std::string& password,
                             const std::vector<std::string>& isql) {
  std::vector<std::string> argv = isql;
  argv.insert(argv.end(), {"-x", "-user", "SYSDBA"});
  if (!password.empty()) {
    argv.push_back("-password");
    argv.push_back(password);
  }
  argv.push_back(database);
  const ProcessResult result = RunProcess(argv, CleanEnvironment());
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.err, "");
  return NormaliseSchema(result.out) + IndexStates(database, password);
}

std::string TextDifference(const std::string& expected, const std::string& actual) {
  if (expected == actual) return "";
  TempDir dir;
  for (const auto& [name, text] : {std::pair{"expected", &expected}, {"actual", &actual}}) {
    std::ofstream file(dir.File(name), std::ios::binary);
    file << *text;
  }
  return RunProcess({"diff", "-u", dir.File("expected"), dir.File("actual")}).out;
}

std::vector<std::string> DataDifferences(const std::string& expected_database,
                                         const std::string& actual_database,
                                         const std::string& password,
                                         TCharacterSet expected_charset,
                                         TCharacterSet actual_charset) {
  auto expected = AttachRaw(expected_database, password, expected_charset);
  auto actual = AttachRaw(actual_database, password, actual_charset);
  db::Transaction expected_transaction(*expected, db::TransactionOptions::ReadOnlySnapshot());
  db::Transaction actual_transaction(*actual, db::TransactionOptions::ReadOnlySnapshot());
  std::vector<std::string> differences;
  const std::vector<std::string> tables = TableNames(expected_transaction);
  if (TableNames(actual_transaction) != tables) {
    differences.push_back("the lists of tables differ");
    return differences;
  }
  for (const std::string& table : tables)
    CompareTable(expected_transaction, actual_transaction, table, differences);
  const auto expected_generators = GeneratorValues(expected_transaction);
  const auto actual_generators = GeneratorValues(actual_transaction);
  for (const auto& [name, value] : expected_generators) {
    const auto found = actual_generators.find(name);
    if (found == actual_generators.end())
      differences.push_back("generator " + name + " is missing");
    else if (found->second != value)
      differences.push_back("generator " + name + ": expected " + std::to_string(value) +
                            ", got " + std::to_string(found->second));
  }
  if (actual_generators.size() != expected_generators.size())
    differences.push_back("the lists of generators differ");
  return differences;
}

DatabaseSnapshot TakeSnapshot(const std::string& database, const std::string& password) {
  DatabaseSnapshot snapshot;
  snapshot.schema = ComparableSchema(database, password);
  auto connection = AttachRaw(database, password);
  db::Transaction transaction(*connection, db::TransactionOptions::ReadOnlySnapshot());
  for (const std::string& table : TableNames(transaction)) {
    db::Statement count(transaction);
    count.SetSQL("select count(*) from " + Quote(table));
    count.Open();
    snapshot.row_counts[table] = count.AsInt64(0);
  }
  snapshot.generators = GeneratorValues(transaction);
  return snapshot;
}

ServerFiles::~ServerFiles() {
  std::error_code ignored;
  for (const std::string& file : files_)
    std::filesystem::remove(server_.data_dir + "/" + file, ignored);
}

std::string ServerFiles::Remote(const std::string& name) {
  files_.push_back("e2e_" + std::to_string(getpid()) + "_" + name);
  return server_.Remote(files_.back());
}

std::map<std::string, std::string> CleanEnvironment() {
  return {{"ISC_USER", ""}, {"ISC_PASSWORD", ""}};
}

}  // namespace tandelo::test
