#include "tests/e2e/e2e_support.h"

#include <iconv.h>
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

#include "db/character_set.h"
#include "tests/support/raw_session.h"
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

// Catalogue type codes (RDB$FIELD_TYPE) the comparer tells apart.
constexpr int kCharCode = 14;
constexpr int kBlobCode = 261;
// The text character set OCTETS, and the blob sub type of text.
constexpr int kOctets = 1;
constexpr int kTextBlob = 1;

// `database` attached as SYSDBA through the client library's own calls. In
// NONE no transliteration: every text and blob arrives as the bytes stored.
std::unique_ptr<RawSession> AttachRaw(const std::string& database, const std::string& password,
                                      const std::string& charset = "NONE") {
  return std::make_unique<RawSession>(database, "SYSDBA", password, charset);
}

std::vector<std::string> ReadColumn(RawSession& session, const std::string& sql) {
  RawQuery query(session, sql);
  std::vector<std::string> values;
  while (query.Next()) values.push_back(query.Bytes(0));
  return values;
}

// What isql -x leaves out: which indices are inactive.
std::string IndexStates(const std::string& database, const std::string& password) {
  auto session = AttachRaw(database, password);
  std::string text = "/* Inactive indices */\n";
  for (const std::string& name :
       ReadColumn(*session, "select cast(trim(trailing from RDB$INDEX_NAME) as varchar(252)) "
                            "from RDB$INDICES where coalesce(RDB$SYSTEM_FLAG, 0) = 0 "
                            "and RDB$INDEX_INACTIVE = 1 order by 1"))
    text += name + "\n";
  return text;
}

// Names are read without their padding only: blanks at their start belong
// to them.
std::vector<std::string> TableNames(RawSession& session) {
  return ReadColumn(session,
                    "select cast(trim(trailing from RDB$RELATION_NAME) as varchar(252)) "
                    "from RDB$RELATIONS where coalesce(RDB$SYSTEM_FLAG, 0) = 0 "
                    "and RDB$VIEW_BLR is null order by 1");
}

int64_t GeneratorValue(RawSession& session, const std::string& generator) {
  RawQuery value(session, "select gen_id(" + Quote(generator) + ", 0) from RDB$DATABASE");
  value.Next();
  return value.Integer(0);
}

std::map<std::string, int64_t> GeneratorValues(RawSession& session) {
  std::map<std::string, int64_t> values;
  for (const std::string& name :
       ReadColumn(session, "select cast(trim(trailing from RDB$GENERATOR_NAME) as varchar(252)) "
                           "from RDB$GENERATORS "
                           "where coalesce(RDB$SYSTEM_FLAG, 0) = 0 order by 1"))
    values[name] = GeneratorValue(session, name);
  // The generator behind an identity column has a name the server makes
  // up; it is known by its column.
  RawQuery identities(session,
                      "select cast(trim(trailing from RDB$RELATION_NAME) as varchar(252)), "
                      "cast(trim(trailing from RDB$FIELD_NAME) as varchar(252)), "
                      "cast(trim(trailing from RDB$GENERATOR_NAME) as varchar(252)) "
                      "from RDB$RELATION_FIELDS where RDB$GENERATOR_NAME is not null "
                      "order by 1, 2");
  while (identities.Next())
    values["identity of " + identities.Bytes(0) + "." + identities.Bytes(1)] =
        GeneratorValue(session, identities.Bytes(2));
  return values;
}

// How one table is read for comparison.
struct TableShape {
  std::string select;
  std::vector<std::string> columns;
  std::vector<bool> fixed;  // CHAR columns, padded to their length in bytes
};

TableShape ShapeOf(RawSession& session, const std::string& table) {
  RawQuery fields(session,
                  "select cast(trim(trailing from RF.RDB$FIELD_NAME) as varchar(252)), "
                  "F.RDB$FIELD_TYPE, coalesce(F.RDB$DIMENSIONS, 0) "
                  "from RDB$RELATION_FIELDS RF "
                  "join RDB$FIELDS F on F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
                  "where RF.RDB$RELATION_NAME = " + SqlLiteral(table) +
                      " order by RF.RDB$FIELD_POSITION");
  TableShape shape;
  std::vector<std::string> orderable;
  while (fields.Next()) {
    const std::string name = fields.Bytes(0);
    shape.columns.push_back(name);
    shape.fixed.push_back(fields.Integer(1) == kCharCode);
    if (fields.Integer(1) != kBlobCode && fields.Integer(2) == 0)
      orderable.push_back(Quote(name));
  }
  std::vector<std::string> key = ReadColumn(
      session,
      "select cast(trim(trailing from S.RDB$FIELD_NAME) as varchar(252)) "
      "from RDB$RELATION_CONSTRAINTS C "
      "join RDB$INDEX_SEGMENTS S on S.RDB$INDEX_NAME = C.RDB$INDEX_NAME "
      "where C.RDB$RELATION_NAME = " + SqlLiteral(table) +
          " and C.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' order by S.RDB$FIELD_POSITION");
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

// `bytes` in the character set `charset` (a Firebird name), as UTF-8, by
// the C library's iconv.
std::string ToUtf8(const std::string& bytes, const std::string& charset) {
  static const std::regex windows("WIN(125[0-8])"), iso("ISO8859_([0-9]+)");
  std::smatch match;
  std::string name = charset;
  if (std::regex_match(charset, match, windows)) name = "CP" + match[1].str();
  else if (std::regex_match(charset, match, iso)) name = "ISO-8859-" + match[1].str();
  iconv_t converter = iconv_open("UTF-8", name.c_str());
  if (converter == reinterpret_cast<iconv_t>(-1))
    throw std::runtime_error("iconv knows no character set " + name);
  std::string in = bytes, out(bytes.size() * 4 + 4, '\0');
  char* in_at = in.data();
  char* out_at = out.data();
  size_t in_left = in.size(), out_left = out.size();
  const size_t done = iconv(converter, &in_at, &in_left, &out_at, &out_left);
  iconv_close(converter);
  if (done == static_cast<size_t>(-1)) return "(not " + charset + ") " + bytes;
  out.resize(out.size() - out_left);
  return out;
}

// The bytes of a column of the current row: the value as stored for plain
// types, the whole content for blobs and arrays. Through a connection of
// another set than NONE, text and text blobs come as UTF-8 characters.
std::string ValueBytes(RawQuery& query, int column, const std::string& charset) {
  std::string bytes = query.Bytes(column);
  const bool text = (query.KindOf(column) == RawQuery::Kind::kText &&
                     (query.SubType(column) & 0xFF) != kOctets) ||
                    (query.KindOf(column) == RawQuery::Kind::kBlob &&
                     query.SubType(column) == kTextBlob);
  if (text && charset != "NONE" && charset != "UTF8") bytes = ToUtf8(bytes, charset);
  return bytes;
}

void CompareTable(RawSession& expected_session, const std::string& expected_charset,
                  RawSession& actual_session, const std::string& actual_charset,
                  const std::string& table, std::vector<std::string>& differences) {
  const TableShape shape = ShapeOf(expected_session, table);
  if (ShapeOf(actual_session, table).select != shape.select) {
    differences.push_back(table + ": the columns or the key differ");
    return;
  }
  RawQuery expected(expected_session, shape.select);
  RawQuery actual(actual_session, shape.select);
  constexpr int kMostReported = 5;
  int reported = 0;
  int64_t row = 0;
  // Read as characters, a CHAR is padded to its length in the connection's
  // bytes: its blanks at the end count for nothing.
  auto value = [&shape](RawQuery& query, int column, const std::string& charset) {
    std::string text = ValueBytes(query, column, charset);
    if (charset != "NONE" && shape.fixed[static_cast<size_t>(column)])
      text.erase(text.find_last_not_of(' ') + 1);
    return text;
  };
  bool expected_row = expected.Next(), actual_row = actual.Next();
  for (; expected_row && actual_row;
       expected_row = expected.Next(), actual_row = actual.Next(), ++row) {
    for (int column = 0; column < expected.Columns(); ++column) {
      const bool same = expected.IsNull(column) == actual.IsNull(column) &&
                        (expected.IsNull(column) ||
                         value(expected, column, expected_charset) ==
                             value(actual, column, actual_charset));
      if (same) continue;
      if (++reported > kMostReported) return;
      differences.push_back(table + " row " + std::to_string(row) + " column " +
                            shape.columns[static_cast<size_t>(column)] + ": expected " +
                            expected.Shown(column) + ", got " + actual.Shown(column));
    }
  }
  if (expected_row)
    differences.push_back(table + ": rows from row " + std::to_string(row) + " are missing");
  if (actual_row)
    differences.push_back(table + ": extra rows from row " + std::to_string(row));
}

}  // namespace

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
  const std::string expected_set(CharacterSetName(expected_charset));
  const std::string actual_set(CharacterSetName(actual_charset));
  auto expected = AttachRaw(expected_database, password, expected_set);
  auto actual = AttachRaw(actual_database, password, actual_set);
  std::vector<std::string> differences;
  const std::vector<std::string> tables = TableNames(*expected);
  if (TableNames(*actual) != tables) {
    differences.push_back("the lists of tables differ");
    return differences;
  }
  for (const std::string& table : tables)
    CompareTable(*expected, expected_set, *actual, actual_set, table, differences);
  const auto expected_generators = GeneratorValues(*expected);
  const auto actual_generators = GeneratorValues(*actual);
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
  auto session = AttachRaw(database, password);
  for (const std::string& table : TableNames(*session)) {
    RawQuery count(*session, "select count(*) from " + Quote(table));
    count.Next();
    snapshot.row_counts[table] = count.Integer(0);
  }
  snapshot.generators = GeneratorValues(*session);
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
