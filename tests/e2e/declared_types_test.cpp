// Declarations a copy must keep as they were written, and objects that can
// only be created once what they use exists (fixtures/declared_types_schema.sql
// says which object shows what): computed columns with their declared types,
// one reading a later table and one ending in a line comment; defaults,
// checks and routine bodies ending in a line comment; a column's
// collation over its domain's; system domains; text blobs with a character
// set and a collation; procedure and function parameters by domain, TYPE OF,
// TYPE OF COLUMN and NOT NULL; an output parameter whose domain has a
// default; views whose plan names an index; an inactive expression index
// whose expression holds CR LF. Each is judged against gbak's copy of the
// same source, through isql -x and queries, in a full clone, through the
// script and in a pump-only run.
//
// Objects the catalogue keeps only in compiled form cannot be copied: each
// must be reported by name and counted.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/e2e_support.h"
#include "tests/support/test_support.h"

namespace tandelo::test {
namespace {

struct Rewrite {
  std::string from;
  std::string to;
};

// A database no SQL statement can make: built by `script`, backed up, its
// stored texts rewritten in the backup byte for byte (each text found once,
// replaced by one of the same length), and restored at `path`. gbak restores
// stored sources as they are, next to the compiled forms it keeps.
void BuildRewrittenSource(const std::string& path, const std::string& script,
                          const std::vector<Rewrite>& rewrites) {
  TempDir dir;
  const std::string original = dir.File("original.fdb");
  const std::string backup = dir.File("backup.fbk");
  CreateDatabaseFromScript(original, "UTF8", script);
  ProcessResult gbak =
      RunProcess({"gbak", "-b", "-user", "SYSDBA", original, backup}, CleanEnvironment());
  ASSERT_EQ(gbak.exit_code, 0) << gbak.out << gbak.err;
  std::string bytes = ReadWholeFile(backup);
  for (const Rewrite& rewrite : rewrites) {
    ASSERT_EQ(rewrite.from.size(), rewrite.to.size()) << rewrite.from;
    const size_t at = bytes.find(rewrite.from);
    ASSERT_NE(at, std::string::npos) << rewrite.from;
    ASSERT_EQ(bytes.find(rewrite.from, at + 1), std::string::npos) << rewrite.from;
    bytes.replace(at, rewrite.from.size(), rewrite.to);
  }
  std::ofstream(backup, std::ios::binary | std::ios::trunc) << bytes;
  gbak = RunProcess({"gbak", "-c", "-user", "SYSDBA", backup, path}, CleanEnvironment());
  ASSERT_EQ(gbak.exit_code, 0) << gbak.out << gbak.err;
}

// TAIL's expression keeps its value (QTY + 0) and ends in a line comment;
// IX_C_CRLF's expression gets CR LF for its line break.
const std::vector<Rewrite> kDeclaredTypesRewrites = {
    {"(QTY + 0000000)", "(QTY) -- 000000"},
    {"(ID\n+ 7)", "(ID\r\n+7)"},
};

// What the declarations do to values and results, read through isql.
constexpr const char* kBehaviourQuery = R"(
set list on;
select count(*) ANA_IGNORING_CASE from A where NAME = 'ANA';
select ID, TAIL, B_COUNT, PRICE, PRICE * 3 PRICE_TIMES_3, LATIN, OWNER_NAME, REL,
  char_length(OWNER_NAME) OWNER_LENGTH from A order by ID;
select NAME from A order by NAME, ID;
select count(*) UPPER_NOTES from A where NOTES = 'CÔTÉ';
select * from V_ON_PLAN order by ID;
select O, O2, O3 from P_PARAMS('x', 'y', 'z', 'w', 'SYSDBA');
select F_PARAMS(1, 'n', 'SYSDBA') F from RDB$DATABASE;
select ID, IS_OUR, QTY from D order by ID;
select R from P_SKIP;
select F_SKIP() F_SKIP from RDB$DATABASE;
)";

std::string Isql(const std::string& database, const std::string& script) {
  TempDir dir;
  const std::string file = dir.File("query.sql");
  std::ofstream(file, std::ios::binary) << script;
  const ProcessResult result = RunProcess(
      {"isql-fb", "-q", "-user", "SYSDBA", "-ch", "UTF8", "-i", file, database},
      CleanEnvironment());
  EXPECT_EQ(result.err, "") << script;
  return result.out;
}

class DeclaredTypesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    BuildRewrittenSource(Source(), FixtureScript("declared_types_schema.sql"),
                         kDeclaredTypesRewrites);
    GbakCopy(Source(), GbakCopyPath());
    GbakCopy(Source(), dir_->File("gbak_metadata.fdb"), /*metadata_only=*/true);
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  static std::string Source() { return dir_->File("source.fdb"); }
  static std::string GbakCopyPath() { return dir_->File("gbak_copy.fdb"); }

  // Same schema as isql -x shows it, same rows, same behaviour.
  static void ExpectSameAsGbakCopy(const std::string& copy) {
    const std::string difference =
        TextDifference(ComparableSchema(GbakCopyPath()), ComparableSchema(copy));
    EXPECT_TRUE(difference.empty()) << difference;
    const std::vector<std::string> rows = DataDifferences(GbakCopyPath(), copy);
    EXPECT_TRUE(rows.empty()) << Lines(rows);
    EXPECT_EQ(Isql(copy, kBehaviourQuery), Isql(Source(), kBehaviourQuery));
  }

  static TempDir* dir_;
};

TempDir* DeclaredTypesTest::dir_ = nullptr;

TEST_F(DeclaredTypesTest, FullCloneKeepsEveryDeclarationAndCreatesWhatIsUsedFirst) {
  const std::string copy = dir_->File("full.fdb");
  const ProcessResult run =
      RunTandelo({"-v", "-s", Source(), "-t", copy, "-u", "SYSDBA"}, CleanEnvironment());
  EXPECT_EQ(run.exit_code, 0) << run.out;
  EXPECT_EQ(run.err, "");
  ExpectSameAsGbakCopy(copy);
  // The computed column that reads B gets its expression once the views
  // exist; the views that need IX_B come once the indices exist.
  size_t at = 0;
  for (const char* block :
       {"\r\nCreate Tables\r\n  A\r\n  B\r\n  C\r\n", "\r\nCreate Views\r\n  V_A\r\n",
        "\r\nCreate Computed Fields\r\n  A.B_COUNT\r\n\r\nPump Data",
        "\r\nCreate Indices\r\n  IX_B\r\n  IX_C_CRLF\r\n",
        "\r\nCreate Views After Indices\r\n  V_PLAN\r\n  V_ON_PLAN\r\n"
        "\r\nCreate Check Constraints\r\n"}) {
    const size_t found = run.out.find(block, at);
    ASSERT_NE(found, std::string::npos) << block << "\nin\n" << run.out;
    at = found;
  }
}

TEST_F(DeclaredTypesTest, ScriptBuildsTheSameSchema) {
  const std::string script = dir_->File("schema.sql");
  const ProcessResult run = RunTandelo(
      {"-s", Source(), "-t", dir_->File("unused.fdb"), "-u", "SYSDBA", "-d", script},
      CleanEnvironment());
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  const std::string text = ReadWholeFile(script);
  for (const char* section :
       {"/* VIEWS */\r\n", "/* COMPUTED FIELDS */\r\n"
                           "ALTER TABLE A ALTER B_COUNT TYPE BIGINT COMPUTED BY "
                           "((select count(*) from B));\r\n\r\n",
        "/* INDICES */\r\n", "/* VIEWS (After Indices) */\r\n", "/* CHECK CONSTRAINTS */\r\n"})
    EXPECT_NE(text.find(section), std::string::npos) << section << "\nin\n" << text;

  const std::string rebuilt = dir_->File("rebuilt.fdb");
  RunIsql("", ScriptAsIsqlInput(text, "set names UTF8;\ncreate database '" + rebuilt +
                                          "' user 'SYSDBA' default character set UTF8;"));
  // isql reads the script's lines without their CR, so the CR LF inside
  // IX_C_CRLF's expression comes back as LF alone.
  auto without_cr = [](std::string text) {
    std::erase(text, '\r');
    return text;
  };
  const std::string difference =
      TextDifference(without_cr(ComparableSchema(dir_->File("gbak_metadata.fdb"))),
                     without_cr(ComparableSchema(rebuilt)));
  EXPECT_TRUE(difference.empty()) << difference;
}

// The isql script of -x creates what is used first too: computed columns
// that read other tables, and views whose plan names an index.
TEST_F(DeclaredTypesTest, ExtractScriptRunByIsqlBuildsTheSameSchema) {
  const std::string script = dir_->File("extract.sql");
  const ProcessResult run =
      RunTandelo({"-s", Source(), "-u", "SYSDBA", "-x", script}, CleanEnvironment());
  ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
  const std::string rebuilt = dir_->File("extract_rebuilt.fdb");
  CreateDatabase(rebuilt, "", "UTF8");
  const ProcessResult isql =
      RunProcess({"isql-fb", "-b", "-q", "-ch", "UTF8", "-user", "SYSDBA", "-i", script, rebuilt},
                 {{"ISC_USER", ""}, {"ISC_PASSWORD", ""}});
  EXPECT_EQ(isql.exit_code, 0);
  EXPECT_EQ(isql.err, "") << "isql reported errors";
  auto without_cr = [](std::string text) {
    std::erase(text, '\r');
    return text;
  };
  const std::string difference =
      TextDifference(without_cr(ComparableSchema(dir_->File("gbak_metadata.fdb"))),
                     without_cr(ComparableSchema(rebuilt)));
  EXPECT_TRUE(difference.empty()) << difference;
}

TEST_F(DeclaredTypesTest, PumpOnlyFillsAMetadataRestore) {
  const std::string copy = dir_->File("pumped.fdb");
  GbakCopy(Source(), copy, /*metadata_only=*/true);
  const ProcessResult run =
      RunTandelo({"-v", "-po", "-s", Source(), "-t", copy, "-u", "SYSDBA"}, CleanEnvironment());
  EXPECT_EQ(run.exit_code, 0) << run.out;
  EXPECT_EQ(run.err, "");
  ExpectSameAsGbakCopy(copy);
}

// Stored sources blanked in the backup: the engine runs the compiled forms,
// but no statement can recreate these objects.
constexpr const char* kLostSourcesScript = R"(
create table T (ID integer, X integer);
create index IX_LOST on T computed by (ID + 4242);
set term ^;
create procedure P_LOST returns (R integer) as begin R = 4343; suspend; end^
create procedure P_KEPT returns (R integer) as begin R = 1; suspend; end^
create function F_LOST returns integer as begin return 4444; end^
create trigger TR_LOST for T before insert as begin new.X = 4545; end^
set term ;^
insert into T (ID) values (1);
)";

TEST(LostSourcesTest, ObjectsWithoutStoredSourceAreReportedByNameAndCounted) {
  TempDir dir;
  const std::string source = dir.File("source.fdb");
  const std::vector<Rewrite> blanked = {
      {"(ID + 4242)", std::string(11, ' ')},
      {"begin R = 4343; suspend; end", std::string(28, ' ')},
      {"begin return 4444; end", std::string(22, ' ')},
      {"as begin new.X = 4545; end", std::string(26, ' ')},
  };
  BuildRewrittenSource(source, kLostSourcesScript, blanked);
  const std::string copy = dir.File("copy.fdb");
  const std::string script = dir.File("schema.sql");
  const ProcessResult run = RunTandelo(
      {"-v", "-s", source, "-t", copy, "-u", "SYSDBA", "-d", script}, CleanEnvironment());
  EXPECT_EQ(run.exit_code, 1);
  const std::vector<std::string> messages = {
      "Index IX_LOST has neither columns nor an expression: it cannot be recreated.",
      "Trigger TR_LOST has no stored source, only its compiled form: it cannot be recreated.",
      "Procedure P_LOST has no stored source, only its compiled form: it cannot be recreated.",
      "Function F_LOST has no stored source, only its compiled form: it cannot be recreated.",
  };
  for (const std::string& message : messages) {
    EXPECT_NE(run.err.find(message + "\r\n"), std::string::npos) << message << "\nin\n"
                                                                 << run.err;
    EXPECT_NE(ReadWholeFile(script).find("/* " + message + " */\r\n"), std::string::npos)
        << message;
  }
  // The census that closes the run finds the same four objects changed in
  // the copy: each is counted again there.
  for (const std::string line :
       {"Census: Index IX_LOST is missing in the copy",
        "Census: Trigger TR_LOST is missing in the copy",
        "Census: Procedure P_LOST: source: source (none), copy begin suspend; end",
        "Census: Function F_LOST: source: source (none), copy begin return null; end"})
    EXPECT_NE(run.err.find(line + std::string("\r\n")), std::string::npos) << line << "\nin\n"
                                                                          << run.err;
  EXPECT_NE(run.err.find("--- 8 error(s) ! ---\r\n"), std::string::npos) << run.err;
  // Without -v the same run says only how many errors it counted.
  const ProcessResult quiet =
      RunTandelo({"-s", source, "-t", dir.File("quiet.fdb"), "-u", "SYSDBA"}, CleanEnvironment());
  EXPECT_EQ(quiet.exit_code, 1);
  EXPECT_EQ(quiet.err, "The run failed with 8 error(s); run it again with -v for the details\r\n");
  // Everything else is there.
  EXPECT_EQ(Isql(copy, "set list on; select ID, X from T; select R from P_KEPT;"),
            Isql(source, "set list on; select ID, X from T; select R from P_KEPT;"));
}

}  // namespace
}  // namespace tandelo::test
