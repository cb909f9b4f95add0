// A database moved to UTF8 with -c UTF8 under the rule of -nc (no
// collation created: the old default collation goes to UTF8's own, others
// keep their set), from a single-byte default set (with a database default
// collation, and collations UTF8 has no namesake for), from another script,
// and from NONE with -se naming the encoding its bytes are in. Every object
// kind takes part here; collation_move_test.cpp moves collated text by the
// counterparts. Judged by Firebird's own tools: the copy's
// isql-fb -x against that of the same script run in a UTF8 database where
// what keeps the old set says so, and every text value of both sides read
// as characters.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "clone/census_step.h"
#include "clone/clone_run.h"
#include "db/connection.h"
#include "db/statement.h"
#include "db/text_codec.h"
#include "db/transaction.h"
#include "tests/e2e/e2e_support.h"
#include "tests/support/test_support.h"

namespace tandelo::test {
namespace {

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// Runs `script` in a new database through isql, sent in `client` (the
// script is UTF-8 and is encoded there first, so that a NONE database gets
// the bytes a client of that set writes).
void CreateThroughClient(const std::string& database, const std::string& create_clause,
                         const std::string& client, const std::string& script) {
  const std::string text = "set bail on;\nset names " + client + ";\ncreate database " +
                           SqlLiteral(database) + " user 'SYSDBA' " + create_clause + ";\n" +
                           script + "\ncommit;\n";
  const std::string file = database + ".sql";
  std::ofstream(file, std::ios::binary) << db::TextCodec(StrToCharacterSet(client)).Encode(text);
  const ProcessResult isql = RunProcess({"isql-fb", "-q", "-i", file}, CleanEnvironment());
  ASSERT_EQ(isql.exit_code, 0) << isql.out << isql.err;
  ASSERT_EQ(isql.err, "");
}

struct MoveCase {
  std::string name;
  std::string charset;     // the source's default set
  std::string collation;   // its database default collation, or empty
  std::string client;      // the set the source's script is sent in
  std::string encoding;    // -se, or empty
  std::string words[4];    // @W1@, @W2@, @W3@ and the short @S@
  std::string kept;        // a collation UTF8 has no counterpart for, or empty

  // The fixture as the source runs it, or, `for_copy`, as a UTF8 database
  // would hold what the copy holds: kept text names its set, and a column
  // declared in the source's own set has no set of its own there.
  std::string Script(bool for_copy) const {
    std::string script = FixtureScript("charset_move_schema.sql");
    const char* marks[] = {"@W1@", "@W2@", "@W3@", "@S@"};
    for (int i = 0; i < 4; ++i) script = Replaced(script, marks[i], words[i]);
    script = Replaced(script, "@KEPT@", kept.empty() ? "" : "collate " + kept);
    script = Replaced(script, "@SET@",
                      for_copy && !kept.empty() ? "character set " + charset : "");
    if (for_copy)
      script = Replaced(script, "varchar(10) character set " + charset + ",", "varchar(10),");
    return script;
  }
};

void PrintTo(const MoveCase& move, std::ostream* out) { *out << move.name; }

class CharsetMoveTest : public ::testing::TestWithParam<MoveCase> {
 protected:
  void SetUp() override {
    const MoveCase& move = GetParam();
    std::string create = "default character set " + move.charset;
    if (!move.collation.empty()) create += " collation " + move.collation;
    CreateThroughClient(source_, create, move.client, move.Script(/*for_copy=*/false));
  }

  std::vector<std::string> Arguments() const {
    std::vector<std::string> args = {"-u", "SYSDBA", "-s", source_, "-t", copy_, "-c", "UTF8",
                                     "-nc"};
    if (!GetParam().encoding.empty()) args.insert(args.end(), {"-se", GetParam().encoding});
    return args;
  }

  TempDir dir_;
  std::string source_ = dir_.File("source.fdb");
  std::string copy_ = dir_.File("copy.fdb");
};

TEST_P(CharsetMoveTest, EveryObjectAndRowArrivesInUtf8) {
  const MoveCase& move = GetParam();
  const ProcessResult run = RunTandelo(Arguments(), CleanEnvironment());
  ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
  EXPECT_EQ(run.err, "");
  // What keeps the old set is named, one line each.
  std::string kept_lines;
  if (!move.kept.empty())
    for (const std::string object :
         {"Domain D_KEPT", "Column PERSON.NICK", "Parameter NICK of procedure P_GREET"})
      kept_lines += object + " keeps character set " + move.charset + ": its collation " +
                    move.kept + " has no counterpart in UTF8.\r\n";
  EXPECT_EQ(run.out.substr(0, kept_lines.size()), kept_lines) << run.out;
  EXPECT_FALSE(Contains(run.out.substr(kept_lines.size()), "character set")) << run.out;

  // The same script run in UTF8, where the kept text names its set.
  const std::string expected = dir_.File("expected.fdb");
  std::string script = move.Script(/*for_copy=*/true);
  if (!move.collation.empty())
    script += "\nalter character set " + move.charset + " set default collation " +
              move.collation + ";\n";
  CreateThroughClient(expected, "default character set UTF8", "UTF8", script);
  const std::vector<std::string> isql = {"isql-fb", "-ch", "UTF8"};
  const std::string difference =
      TextDifference(ComparableSchema(expected, "", isql), ComparableSchema(copy_, "", isql));
  EXPECT_TRUE(difference.empty()) << difference;

  // Every value as characters: the source read in its text's set, the copy
  // in UTF8.
  const TCharacterSet source_text =
      StrToCharacterSet(move.encoding.empty() ? "UTF8" : move.encoding);
  for (const std::string& line :
       DataDifferences(source_, copy_, "", source_text, TCharacterSet::csUTF8))
    ADD_FAILURE() << line;

  // Compare mode finds the copy equal to its source, its text as
  // characters (a NONE source's read in the set -se names), and names one
  // character changed in the copy.
  std::vector<std::string> compare = {"-u", "SYSDBA", "-s", source_, "-t", copy_, "-cmp", "-nc"};
  if (!move.encoding.empty()) compare.insert(compare.end(), {"-se", move.encoding});
  ProcessResult compared = RunTandelo(compare, CleanEnvironment());
  EXPECT_EQ(compared.exit_code, 0) << compared.err;
  EXPECT_EQ(compared.err, "");
  RunIsql(copy_, "update PERSON set NAME = substring(NAME from 1 for 1) || 'x' || "
                 "substring(NAME from 3) where ID = 1;\ncommit;\n");
  compared = RunTandelo(compare, CleanEnvironment());
  EXPECT_EQ(compared.exit_code, 1) << compared.err;
  EXPECT_TRUE(Contains(compared.err, "PERSON")) << compared.err;
  EXPECT_TRUE(Contains(compared.err, "NAME")) << compared.err;
}

// The census compares the copy with the move in mind: a domain the test
// widens after the copy is named, and nothing else.
TEST_P(CharsetMoveTest, CensusNamesWhatBreaksTheMove) {
  const MoveCase& move = GetParam();
  SetBeforeCensusHook([](db::Connection& target) {
    db::Transaction transaction(target, db::TransactionOptions::ReadCommittedWrite());
    db::Statement statement(transaction);
    statement.SetSQL("alter domain D_NAME type varchar(41)");
    statement.Open();
    transaction.Commit();
  });
  CloneSettings settings;
  settings.SourceDatabase = {source_, "SYSDBA", ""};
  settings.TargetDatabase = {copy_, "SYSDBA", ""};
  settings.Charset = "UTF8";
  settings.NoNewCollations = true;
  settings.SourceEncoding = move.encoding;
  settings.Verbose = true;
  std::ostringstream out, err;
  const bool succeeded = CloneDatabase(settings, Console{out, err}).succeeded;
  SetBeforeCensusHook({});
  EXPECT_FALSE(succeeded);
  std::vector<std::string> census;
  std::istringstream lines(err.str());
  for (std::string line; std::getline(lines, line);)
    if (line.starts_with("Census: ")) census.push_back(line);
  ASSERT_FALSE(census.empty()) << err.str();
  for (const std::string& line : census)
    EXPECT_TRUE(Contains(line, "D_NAME") || Contains(line, "PERSON.NAME") ||
                Contains(line, "WHO of P_GREET"))
        << line;
  EXPECT_TRUE(Contains(err.str(), "Census: Domain D_NAME: character length: source 40, copy 41\r\n"))
      << err.str();
}

INSTANTIATE_TEST_SUITE_P(
    Sources, CharsetMoveTest,
    ::testing::Values(
        MoveCase{"win1252", "WIN1252", "PXW_INTL", "UTF8", "",
                 {"Crème brûlée", "Zoë Müller", "Ærø fjord", "Ærø"}, "PXW_SWEDFIN"},
        MoveCase{"iso8859_1", "ISO8859_1", "", "UTF8", "",
                 {"Crème brûlée", "Zoë Müller", "Ærø fjord", "Ærø"}, "FR_FR"},
        MoveCase{"win1251", "WIN1251", "PXW_CYRL", "UTF8", "",
                 {"Привет", "Ёжик в тумане", "Щука и ёрш", "Щука"}, "WIN1251_UA"},
        MoveCase{"none", "NONE", "", "WIN1252", "WIN1252",
                 {"Crème brûlée", "Zoë Müller", "Ærø fjord", "Ærø"}, ""}),
    [](const ::testing::TestParamInfo<MoveCase>& info) { return info.param.name; });

// A NONE source without -se: rows whose bytes are not UTF-8 are refused one
// by one with their values, never stored as other characters; the others
// go in.
TEST(CharsetMoveNoneTest, BytesNotValidInUtf8AreRefusedRowByRow) {
  TempDir dir;
  const std::string source = dir.File("source.fdb"), copy = dir.File("copy.fdb");
  CreateThroughClient(source, "default character set NONE", "WIN1252",
                      "create table T (ID integer not null primary key, V varchar(10));\n"
                      "insert into T values (1, 'plain');\n"
                      "insert into T values (2, 'Zoë');\n");
  const ProcessResult run =
      RunTandelo({"-v", "-u", "SYSDBA", "-s", source, "-t", copy, "-c", "UTF8"},
                 CleanEnvironment());
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_TRUE(Contains(run.err, "Malformed string")) << run.err;
  EXPECT_TRUE(Contains(run.err, "--- source fields values ---\r\nID = 2\r\nV = Zo\xEB\r\n"))
      << run.err;
  std::string rows = RunIsql(copy, "set list on; select ID from T;");
  std::erase(rows, ' ');
  EXPECT_TRUE(Contains(rows, "ID1\n")) << rows;
  EXPECT_FALSE(Contains(rows, "ID2")) << rows;
}

// A key that no longer fits the page once its text takes 4 bytes a
// character is named before anything is created, with the page size that
// holds it; at that page size the copy builds it. The counting is the
// server's: a key of 1012 bytes at 4096 fits, and is built.
TEST(CharsetMoveKeyTest, KeysBeyondThePageAreNamedBeforeAnythingIsCreated) {
  TempDir dir;
  const std::string source = dir.File("source.fdb");
  RunIsql("", "set names UTF8; create database " + SqlLiteral(source) +
                  " user 'SYSDBA' page_size 4096 default character set WIN1252;\n"
                  "create table T (ID integer not null primary key, CODE varchar(300) not null,"
                  " A varchar(110), B varchar(100), C varchar(100), E varchar(253));\n"
                  "create unique index IX_T_CODE on T (CODE);\n"
                  "create index IX_T_AB on T (A, B);\n"
                  "create index IX_T_CB on T (C, B);\n"
                  "create index IX_T_E on T (E);\n"
                  "insert into T values (1, 'Zoë', 'à', 'é', 'è', 'ù');\ncommit;\n");
  const std::string copy = dir.File("copy.fdb");
  const ProcessResult refused = RunTandelo(
      {"-u", "SYSDBA", "-s", source, "-t", copy, "-c", "UTF8"}, CleanEnvironment());
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_EQ(refused.out,
            "Index IX_T_AB of table T: its key would take 1050 bytes in UTF8, more than the "
            "1015 a page of 4096 bytes holds (-ps 8192 holds it).\r\n"
            "Index IX_T_CODE of table T: its key would take 1200 bytes in UTF8, more than the "
            "1015 a page of 4096 bytes holds (-ps 8192 holds it).\r\n"
            "2 key(s) and index(es) named above would not fit the copy's pages in UTF8: "
            "nothing was created.\r\n");
  EXPECT_FALSE(std::filesystem::exists(copy));

  const ProcessResult built = RunTandelo(
      {"-u", "SYSDBA", "-s", source, "-t", copy, "-c", "UTF8", "-ps", "8192"},
      CleanEnvironment());
  EXPECT_EQ(built.exit_code, 0) << built.out << built.err;
  const std::string indices = RunIsql(
      copy, "set list on; select list(trim(RDB$INDEX_NAME)) NAMES from (select RDB$INDEX_NAME "
            "from RDB$INDICES where RDB$INDEX_NAME starting with 'IX_T' order by 1);");
  EXPECT_TRUE(Contains(indices, "IX_T_AB,IX_T_CB,IX_T_CODE,IX_T_E")) << indices;

  // The widest keys that fit 4096 pages: one segment of 1012 bytes, two of
  // 1000 after their rounding.
  const std::string narrow = dir.File("narrow.fdb");
  RunIsql("", "create database " + SqlLiteral(narrow) +
                  " user 'SYSDBA' page_size 4096 default character set WIN1252;\n"
                  "create table T (C varchar(100), B varchar(100), E varchar(253));\n"
                  "create index IX_T_CB on T (C, B);\ncreate index IX_T_E on T (E);\n");
  const std::string narrow_copy = dir.File("narrow-copy.fdb");
  const ProcessResult fits = RunTandelo(
      {"-u", "SYSDBA", "-s", narrow, "-t", narrow_copy, "-c", "UTF8"}, CleanEnvironment());
  EXPECT_EQ(fits.exit_code, 0) << fits.out << fits.err;
}

}  // namespace
}  // namespace tandelo::test
