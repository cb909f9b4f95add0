// A database of a legacy set moved to UTF8 (-c UTF8), one column per
// collation of the set, each holding words chosen to tell its language's
// order from UNICODE's and from code points: every column comes out in
// UTF8 or is named as keeping its set, ORDER BY gives the same order in the
// copy as in the source (judged by isql), the census is silent, and the
// isql script of the same run (-x) builds the copy's schema.
#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "clone/census_step.h"
#include "clone/clone_run.h"
#include "db/connection.h"
#include "db/transaction.h"
#include "tests/e2e/e2e_support.h"
#include "tests/support/test_support.h"

namespace tandelo::test {
namespace {

struct Column {
  std::string collation;  // empty: the database's default
  std::vector<std::string> words;
};

struct MoveCase {
  std::string name;
  std::string set;
  std::string default_collation;  // the database's, or empty
  std::vector<Column> columns;
  std::vector<std::string> kept;      // collations that keep the set
  std::vector<std::string> created;   // collations the move creates
  // The columns (by collation) whose counterpart orders by code, as their
  // words in UTF8's own order do.
  std::vector<std::string> by_code;

  std::string ColumnName(const Column& column) const {
    return "C_" + (column.collation.empty() ? std::string("DEFAULT") : column.collation);
  }
};

void PrintTo(const MoveCase& move, std::ostream* out) { *out << move.name; }

// The source: table WORDS with a column per collation (the words of each
// column from row 1 down) and one more over a domain of the second
// collation (its words again), a column of another set that stays, a view
// that joins moved text with it, and a procedure whose parameters name the
// second collation.
std::string SourceScript(const MoveCase& move, const std::string& path) {
  const Column& second = move.columns.at(1);
  std::string script = "set names UTF8;\ncreate database " + SqlLiteral(path) +
                       " user 'SYSDBA' default character set " + move.set;
  if (!move.default_collation.empty()) script += " collation " + move.default_collation;
  script += ";\ncreate domain D_WORD as varchar(30) collate " + second.collation + ";\n";
  script += "create table WORDS (ID integer not null primary key";
  size_t rows = 0;
  for (const Column& column : move.columns) {
    script += ", " + move.ColumnName(column) + " varchar(30)";
    if (!column.collation.empty()) script += " collate " + column.collation;
    rows = std::max(rows, column.words.size());
  }
  script += ", C_DOMAIN D_WORD, OTHER varchar(20) character set DOS437);\n";
  for (size_t row = 0; row < rows; ++row) {
    script += "insert into WORDS values (" + std::to_string(row + 1);
    for (const Column& column : move.columns)
      script += ", " + (row < column.words.size() ? SqlLiteral(column.words[row]) : "null");
    script += ", " + (row < second.words.size() ? SqlLiteral(second.words[row]) : "null");
    script += ", " + std::string(row == 0 ? "'Zoo'" : "null") + ");\n";
  }
  const std::string first = move.ColumnName(move.columns.front());
  const std::string last = move.ColumnName(move.columns.back());
  script += "create view V_LABEL (ID, LABEL, KEPT) as select ID, " + first + " || ' (' || OTHER || ')', " +
            first + " || ' / ' || " + last + " from WORDS;\n";
  script += "set term ^;\ncreate procedure P_FIRST (W varchar(30) collate " + second.collation +
            ") returns (R varchar(30) collate " + second.collation +
            ") as begin select first 1 C_DOMAIN from WORDS where C_DOMAIN >= :W order by "
            "C_DOMAIN into :R; suspend; end^\nset term ;^\ncommit;\n";
  return script;
}

// Where `order_by` places each row of WORDS, by id: its rank, equal
// words sharing one. (Words equal under a collation come in any order:
// Firebird's UNICODE_CI sorts "arbol" before "ARBOL", its ES_ES_CI_AI
// keeps the rows' order.)
std::vector<std::string> Order(const std::string& database, const std::string& column,
                               const std::string& order_by) {
  const std::string out = RunIsql(database, "set list on;\nselect ID, dense_rank() over (order by " +
                                                order_by + ") R from WORDS where " + column +
                                                " is not null order by ID;\n");
  return ListedValues(out);
}

class CollationMoveTest : public ::testing::TestWithParam<MoveCase> {
 protected:
  void SetUp() override { RunIsql("", SourceScript(GetParam(), source_)); }

  TempDir dir_;
  std::string source_ = dir_.File("source.fdb");
  std::string copy_ = dir_.File("copy.fdb");
};

TEST_P(CollationMoveTest, EveryCollatedColumnOrdersAsBeforeInUtf8) {
  const MoveCase& move = GetParam();
  const std::string script = dir_.File("extract.sql");
  const ProcessResult run = RunTandelo(
      {"-u", "SYSDBA", "-s", source_, "-t", copy_, "-c", "UTF8", "-x", script}, CleanEnvironment());
  ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
  EXPECT_EQ(run.err, "");
  std::string kept_lines;
  for (const std::string& collation : move.kept)
    kept_lines += "Column WORDS.C_" + collation + " keeps character set " + move.set +
                  ": its collation " + collation + " has no counterpart in UTF8.\r\n";
  EXPECT_EQ(run.out.substr(0, kept_lines.size()), kept_lines);
  EXPECT_FALSE(Contains(run.out.substr(kept_lines.size()), "keeps")) << run.out;

  // Every column in UTF8 but those named.
  const std::string sets = RunIsql(
      copy_, "set list on;\nselect trim(RF.RDB$FIELD_NAME) || ' ' || trim(CS.RDB$CHARACTER_SET_NAME) "
             "S from RDB$RELATION_FIELDS RF join RDB$FIELDS F on F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
             "join RDB$CHARACTER_SETS CS on CS.RDB$CHARACTER_SET_ID = F.RDB$CHARACTER_SET_ID "
             "where RF.RDB$RELATION_NAME = 'WORDS' order by RF.RDB$FIELD_POSITION;\n");
  std::vector<std::string> expected_sets;
  for (const Column& column : move.columns) {
    const bool kept = std::find(move.kept.begin(), move.kept.end(), column.collation) != move.kept.end();
    expected_sets.push_back("S " + move.ColumnName(column) + " " + (kept ? move.set : "UTF8"));
  }
  const std::string& second = move.columns.at(1).collation;
  const bool second_kept = std::find(move.kept.begin(), move.kept.end(), second) != move.kept.end();
  expected_sets.push_back("S C_DOMAIN " + (second_kept ? move.set : std::string("UTF8")));
  expected_sets.push_back("S OTHER DOS437");
  EXPECT_EQ(ListedValues(sets), expected_sets);

  // The same order in the copy as in the source; and not the order of code
  // points, where the words tell a language's order.
  for (const Column& column : move.columns) {
    const std::string name = move.ColumnName(column);
    SCOPED_TRACE(name);
    const std::vector<std::string> source_order = Order(source_, name, name);
    ASSERT_EQ(source_order.size(), 2 * column.words.size());
    EXPECT_EQ(Order(copy_, name, name), source_order);
    const bool kept = std::find(move.kept.begin(), move.kept.end(), column.collation) != move.kept.end();
    const bool by_code =
        std::find(move.by_code.begin(), move.by_code.end(), column.collation) != move.by_code.end();
    if (!kept && !by_code) {
      EXPECT_NE(Order(copy_, name, name + " collate UTF8"), source_order)
          << "the words order alike by code points";
    }
  }

  // Over the domain, as the domain's collation orders.
  EXPECT_EQ(Order(copy_, "C_DOMAIN", "C_DOMAIN"), Order(source_, "C_DOMAIN", "C_DOMAIN"));

  // The created collations, each with what it replaces.
  for (const std::string& collation : move.created) {
    const std::string comment = RunIsql(
        copy_, "set list on;\nselect RDB$DESCRIPTION from RDB$COLLATIONS where "
               "RDB$COLLATION_NAME = '" + collation + "_UTF8';\n");
    EXPECT_TRUE(Contains(comment, "Orders as " + collation + " of " + move.set +
                                      " did; created in its place by the move to UTF8."))
        << comment;
  }

  // The run's isql script builds the schema of the copy.
  const std::string rebuilt = dir_.File("rebuilt.fdb");
  CreateDatabase(rebuilt, "", "UTF8");
  const ProcessResult isql = RunProcess(
      {"isql-fb", "-b", "-q", "-ch", "UTF8", "-user", "SYSDBA", "-i", script, rebuilt},
      CleanEnvironment());
  ASSERT_EQ(isql.exit_code, 0) << isql.out << isql.err;
  const std::vector<std::string> tools = {"isql-fb", "-ch", "UTF8"};
  const std::string difference =
      TextDifference(ComparableSchema(copy_, "", tools), ComparableSchema(rebuilt, "", tools));
  EXPECT_TRUE(difference.empty()) << difference;
}

std::vector<MoveCase> Cases() {
  return {
        MoveCase{"win1252", "WIN1252", "PXW_INTL",
                 {{"",
                   {"Zeder", "Ärger", "Bauer", "Müller", "Meier", "Neumann", "Éclair", "Eber",
                    "Ecke", "Adler", "Çedille", "Cello", "Mutter"}},
                  {"PXW_INTL850",
                   {"Zeder", "Ärger", "Bauer", "Müller", "Meier", "Neumann", "Éclair", "Eber",
                    "Ecke", "Adler", "Çedille", "Cello", "Mutter"}},
                  {"PXW_SPAN",
                   {"nube", "ñandú", "Ñu", "oro", "Nadal", "zorro", "árbol", "Abeja", "único",
                    "Uva"}},
                  {"PXW_SWEDFIN",
                   {"Äpple", "ängel", "Örebro", "Ödla", "Zorn", "Ystad", "Göran", "Gustav",
                    "Anders", "Vidar", "Wilhelm"}},
                  {"PXW_NORDAN4",
                   {"Ærø", "Østerbro", "Åse", "Zebra", "Odense", "Anker", "Bøgh", "Borg"}},
                  {"WIN_PTBR",
                   {"João", "joao", "JOSÉ", "José", "Ação", "acao", "Zélia", "Ana", "árvore"}},
                  {"WIN1252", {"Zeder", "apfel", "Ärger", "Bauer", "ñu"}}},
                 {},
                 {"PXW_SPAN", "PXW_SWEDFIN", "PXW_NORDAN4"},
                 {"WIN1252"}},
        MoveCase{"iso8859_1", "ISO8859_1", "",
                 {{"FR_FR",
                   {"cote", "côte", "coté", "côté", "Élan", "élève", "Zoé", "zèbre", "abricot"}},
                  {"DE_DE",
                   {"Müller", "Mutter", "Maier", "Ärger", "Apfel", "Zebra", "Öl", "Ofen", "Übel",
                    "Ufer"}},
                  {"ES_ES",
                   {"nube", "ñandú", "oro", "Nadal", "zorro", "árbol", "Abeja", "chico", "cosa",
                    "llama", "luz"}},
                  {"DA_DA", {"Ærø", "Østerbro", "Åse", "Aalborg", "Zebra", "Odense", "Anker"}},
                  {"FI_FI", {"Åbo", "Äänekoski", "Öljy", "Zeta", "Vaasa", "Wasa", "Yrjö"}},
                  {"ES_ES_CI_AI",
                   {"Ñandú", "ñandu", "nube", "NUBE", "oro", "árbol", "ARBOL", "zorro"}},
                  {"PT_BR", {"Ação", "acao", "Zé", "ze", "Ana", "Índio"}},
                  {"", {"Zeder", "apfel", "Ärger", "Bauer"}}},
                 {},
                 {"FR_FR", "DE_DE", "ES_ES", "DA_DA", "FI_FI", "ES_ES_CI_AI"},
                 {""}},
        MoveCase{"win1251", "WIN1251", "PXW_CYRL",
                 {{"",
                   {"Жук", "Абрикос", "ягода", "Борис", "Юг", "Эхо", "щука", "Zebra", "apple",
                    "Щит"}},
                  {"WIN1251_UA",
                   {"Львів", "Одеса", "Харків", "Ірина", "Євген", "Дмитро", "Галина", "Борис",
                    "Ярослав", "Іван"}}},
                 {},
                 {},
                 {}},
        MoveCase{"win1250", "WIN1250", "",
                 {{"PXW_CSY",
                   {"chata", "hrad", "Čech", "cesta", "Řeka", "rosa", "Šimon", "sova", "Žena",
                    "zima", "dům"}},
                  {"PXW_PLK",
                   {"Łukasz", "lato", "ćma", "cebula", "Ślęża", "sanki", "żaba", "zero", "źle",
                    "Ewa", "ęsi"}},
                  {"PXW_SLOV", {"čaj", "cesta", "šola", "sonce", "žaba", "zima"}},
                  {"WIN_CZ", {"Chata", "chata", "hrad", "Čech", "čech", "cesta"}},
                  {"WIN_CZ_CI_AI", {"Čech", "cech", "zima", "Cesta"}},
                  {"PXW_HUN", {"alma", "zebra", "öröm", "út"}}},
                 {"PXW_HUN"},
                 {"PXW_CSY", "PXW_PLK", "PXW_SLOV", "WIN_CZ"},
                 {}}};
}

INSTANTIATE_TEST_SUITE_P(Sets, CollationMoveTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<MoveCase>& info) {
                           return info.param.name;
                         });

const MoveCase& CaseNamed(const std::string& name) {
  static const std::vector<MoveCase> cases = Cases();
  for (const MoveCase& move : cases)
    if (move.name == name) return move;
  throw std::logic_error("no case " + name);
}

// -nc keeps the rule of earlier versions: no collation is created, the old
// default collation goes to UTF8's own, and every other collation keeps the
// set, named; compare mode with -nc finds that copy equal to its source,
// and without it names what the new rule would have made otherwise.
TEST(CollationMoveOptionTest, NoNewCollationsKeepsTheOldSetForEveryOtherCollation) {
  TempDir dir;
  const std::string source = dir.File("source.fdb"), copy = dir.File("copy.fdb");
  const MoveCase& move = CaseNamed("win1252");
  RunIsql("", SourceScript(move, source));
  const ProcessResult run = RunTandelo(
      {"-u", "SYSDBA", "-s", source, "-t", copy, "-c", "UTF8", "-nc"}, CleanEnvironment());
  ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
  EXPECT_EQ(run.err, "");
  const std::string keeps = " keeps character set WIN1252: its collation ";
  const std::string none = " has no counterpart in UTF8.\r\n";
  std::string kept_lines = "Domain D_WORD" + keeps + "PXW_INTL850" + none;
  for (const std::string collation :
       {"PXW_INTL850", "PXW_SPAN", "PXW_SWEDFIN", "PXW_NORDAN4", "WIN_PTBR"})
    kept_lines += "Column WORDS.C_" + collation + keeps + collation + none;
  for (const std::string parameter : {"W", "R"})
    kept_lines += "Parameter " + parameter + " of procedure P_FIRST" + keeps + "PXW_INTL850" + none;
  EXPECT_EQ(run.out.substr(0, kept_lines.size()), kept_lines);
  EXPECT_FALSE(Contains(run.out.substr(kept_lines.size()), "keeps")) << run.out;
  const std::string collations = RunIsql(
      copy, "set list on;\nselect count(*) N from RDB$COLLATIONS where "
            "coalesce(RDB$SYSTEM_FLAG, 0) = 0;\n");
  EXPECT_EQ(ListedValues(collations), std::vector<std::string>{"N 0"});
  // The default collation's text orders by code points now.
  EXPECT_EQ(Order(copy, "C_DEFAULT", "C_DEFAULT"),
            Order(copy, "C_DEFAULT", "C_DEFAULT collate UTF8"));

  const std::vector<std::string> compare = {"-u", "SYSDBA", "-s", source, "-t", copy, "-cmp"};
  std::vector<std::string> with_option = compare;
  with_option.push_back("-nc");
  const ProcessResult alike = RunTandelo(with_option, CleanEnvironment());
  EXPECT_EQ(alike.exit_code, 0) << alike.err;
  EXPECT_EQ(alike.err, "");
  const ProcessResult otherwise = RunTandelo(compare, CleanEnvironment());
  EXPECT_EQ(otherwise.exit_code, 1);
  EXPECT_TRUE(Contains(otherwise.err, "Census: Column WORDS.C_DEFAULT: collation: source UNICODE, "
                                      "copy UTF8\r\n"))
      << otherwise.err;
}

// A view's columns are still compared in a move, but for the length its
// expression derives: one the test changes after the copy is named.
TEST(CollationMoveCensusTest, AViewWhoseColumnsChangedIsNamed) {
  TempDir dir;
  const std::string source = dir.File("source.fdb"), copy = dir.File("copy.fdb");
  RunIsql("", SourceScript(CaseNamed("win1250"), source));
  SetBeforeCensusHook([](db::Connection& target) {
    ExecuteAndCommit(target, "alter view V_LABEL (ID, LABEL, KEPT) as select ID, C_PXW_CSY || "
                             "' (' || OTHER || ')', ID from WORDS");
  });
  CloneSettings settings;
  settings.SourceDatabase = {source, "SYSDBA", ""};
  settings.TargetDatabase = {copy, "SYSDBA", ""};
  settings.Charset = "UTF8";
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
    EXPECT_TRUE(line.starts_with("Census: Column V_LABEL.KEPT: ") ||
                line.starts_with("Census: View V_LABEL: source: "))
        << line;
  EXPECT_TRUE(Contains(err.str(), "Census: Column V_LABEL.KEPT: field type: source 37, copy 8\r"))
      << err.str();
}

}  // namespace
}  // namespace tandelo::test

namespace tandelo::test {
namespace {

// A created collation's name that the source holds already, for another
// collation, takes _2 after it; the source's own is copied as it is, and
// the text of that user collation of the old set keeps the set.
TEST(CollationMoveNameTest, ANameTheSourceHoldsTakesTheNextNumber) {
  TempDir dir;
  const std::string source = dir.File("source.fdb"), copy = dir.File("copy.fdb");
  RunIsql("", "set names UTF8;\ncreate database " + SqlLiteral(source) +
                  " user 'SYSDBA' default character set WIN1252;\n"
                  "create collation PXW_SPAN_UTF8 for WIN1252 from PXW_SPAN case insensitive;\n"
                  "create table WORDS (ID integer not null primary key, S varchar(10) collate PXW_SPAN,"
                  " U varchar(10) collate PXW_SPAN_UTF8);\n"
                  "insert into WORDS values (1, 'ñu', 'Ñu');\ninsert into WORDS values (2, 'nube', 'nube');\n"
                  "commit;\n");
  const ProcessResult run =
      RunTandelo({"-u", "SYSDBA", "-s", source, "-t", copy, "-c", "UTF8"}, CleanEnvironment());
  ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
  EXPECT_EQ(run.err, "");
  const std::string kept =
      "Column WORDS.U keeps character set WIN1252: its collation PXW_SPAN_UTF8 has no counterpart "
      "in UTF8.\r\n";
  EXPECT_EQ(run.out.substr(0, kept.size()), kept);
  const std::string collations = RunIsql(
      copy, "set list on;\nselect trim(CO.RDB$COLLATION_NAME) || ' ' || "
            "trim(CS.RDB$CHARACTER_SET_NAME) C from RDB$COLLATIONS CO join RDB$CHARACTER_SETS CS "
            "on CS.RDB$CHARACTER_SET_ID = CO.RDB$CHARACTER_SET_ID "
            "where coalesce(CO.RDB$SYSTEM_FLAG, 0) = 0 order by 1;\n"
            "select trim(CO.RDB$COLLATION_NAME) S from RDB$RELATION_FIELDS RF "
            "join RDB$FIELDS F on F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
            "join RDB$COLLATIONS CO on CO.RDB$CHARACTER_SET_ID = F.RDB$CHARACTER_SET_ID "
            "and CO.RDB$COLLATION_ID = RF.RDB$COLLATION_ID "
            "where RF.RDB$RELATION_NAME = 'WORDS' and RF.RDB$FIELD_NAME = 'S';\n");
  EXPECT_EQ(ListedValues(collations),
            (std::vector<std::string>{"C PXW_SPAN_UTF8 WIN1252", "C PXW_SPAN_UTF8_2 UTF8",
                                      "S PXW_SPAN_UTF8_2"}));
  EXPECT_EQ(Order(copy, "S", "S"), Order(source, "S", "S"));
}

}  // namespace
}  // namespace tandelo::test
