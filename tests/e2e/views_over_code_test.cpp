// Views that reach stored code through another view take the code's
// implicit parameter domains, so that code can no longer be altered once
// they exist (fixtures/views_over_code_schema.sql shows each form: a
// procedure, a package, code that reads such views while other such views
// reach it, a function, a computed column, a check and triggers that read
// them). A full clone, the isql script of -x, the schema script of -d and a
// pump-only run into gbak's metadata copy must each build what gbak's copy
// holds, without a failed statement.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/e2e_support.h"
#include "tests/support/test_support.h"

namespace tandelo::test {
namespace {

// The rows the views, the code and the computed column give, read through
// isql.
constexpr const char* kBehaviourQuery = R"(
set list on;
select * from Z order by A;
select * from Z2;
select * from ZP order by A;
select * from ZZ order by A;
select F() F, PK.PF() PF from RDB$DATABASE;
select ID, MODE, Z_COUNT from T order by ID;
)";

std::string WithoutCR(std::string text) {
  std::erase(text, '\r');
  return text;
}

class ViewsOverCodeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    CreateDatabaseFromScript(Source(), "UTF8", FixtureScript("views_over_code_schema.sql"));
    GbakCopy(Source(), GbakCopyPath());
    GbakCopy(Source(), GbakMetadataPath(), /*metadata_only=*/true);
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  static std::string Source() { return dir_->File("source.fdb"); }
  static std::string GbakCopyPath() { return dir_->File("gbak_copy.fdb"); }
  static std::string GbakMetadataPath() { return dir_->File("gbak_metadata.fdb"); }

  // Same schema as isql -x shows it, same rows, same results.
  static void ExpectSameAsGbakCopy(const std::string& copy) {
    const std::string difference =
        TextDifference(ComparableSchema(GbakCopyPath()), ComparableSchema(copy));
    EXPECT_TRUE(difference.empty()) << difference;
    const std::vector<std::string> rows = DataDifferences(GbakCopyPath(), copy);
    EXPECT_TRUE(rows.empty()) << Lines(rows);
    EXPECT_EQ(RunIsql(copy, kBehaviourQuery), RunIsql(Source(), kBehaviourQuery));
  }

  // A script run by isql built the schema of gbak's metadata copy (isql
  // reads the script's lines without their CR).
  static void ExpectSameSchemaAsGbakMetadataCopy(const std::string& rebuilt) {
    const std::string difference = TextDifference(
        WithoutCR(ComparableSchema(GbakMetadataPath())), WithoutCR(ComparableSchema(rebuilt)));
    EXPECT_TRUE(difference.empty()) << difference;
  }

  static TempDir* dir_;
};

TempDir* ViewsOverCodeTest::dir_ = nullptr;

TEST_F(ViewsOverCodeTest, FullCloneGivesTheCodeBeforeTheViewsThatReachIt) {
  const std::string copy = dir_->File("full.fdb");
  const ProcessResult run =
      RunTandelo({"-v", "-s", Source(), "-t", copy, "-u", "SYSDBA"}, CleanEnvironment());
  EXPECT_EQ(run.exit_code, 0) << run.out;
  EXPECT_EQ(run.err, "");
  ExpectSameAsGbakCopy(copy);
  // The views over the code come with the tables; each view that reaches
  // code through another view comes after that code, and each code after
  // the views it reads. What reads those views follows them: the computed
  // column, the check, the triggers, F's code. P, Q and PK have their code
  // already when the code steps come.
  size_t at = 0;
  for (const char* block :
       {"\r\nCreate Views\r\n  V\r\n  V2\r\n  VP\r\n\r\n",
        "\r\nCreate Views After Code\r\n  P\r\n  Z\r\n  Q\r\n  Z2\r\n  PK\r\n  ZP\r\n  ZZ\r\n"
        "\r\nCreate Computed Fields After Views\r\n  T.Z_COUNT\r\n"
        "\r\nCreate Check Constraints\r\n  CK_T_MODE\r\n",
        "\r\nCreate Triggers\r\n  TR_T\r\n\r\nCreate Views\r\n  TR_ZZ\r\n"
        "\r\nCreate Procedures Code\r\n"
        "\r\nCreate Functions Code\r\n  F\r\n"
        "\r\nGrant Roles\r\n"}) {
    const size_t found = run.out.find(block, at);
    ASSERT_NE(found, std::string::npos) << block << "\nin\n" << run.out;
    at = found;
  }
}

TEST_F(ViewsOverCodeTest, ExtractScriptRunByIsqlBuildsTheSameSchema) {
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
  ExpectSameSchemaAsGbakMetadataCopy(rebuilt);
}

TEST_F(ViewsOverCodeTest, SchemaScriptBuildsTheSameSchema) {
  const std::string script = dir_->File("schema.sql");
  const ProcessResult run = RunTandelo(
      {"-s", Source(), "-t", dir_->File("unused.fdb"), "-u", "SYSDBA", "-d", script},
      CleanEnvironment());
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  const std::string rebuilt = dir_->File("schema_rebuilt.fdb");
  RunIsql("", ScriptAsIsqlInput(ReadWholeFile(script),
                                "set names UTF8;\ncreate database '" + rebuilt +
                                    "' user 'SYSDBA' default character set UTF8;"));
  ExpectSameSchemaAsGbakMetadataCopy(rebuilt);
}

TEST_F(ViewsOverCodeTest, PumpOnlyFillsAMetadataRestore) {
  const std::string copy = dir_->File("pumped.fdb");
  GbakCopy(Source(), copy, /*metadata_only=*/true);
  const ProcessResult run =
      RunTandelo({"-v", "-po", "-s", Source(), "-t", copy, "-u", "SYSDBA"}, CleanEnvironment());
  EXPECT_EQ(run.exit_code, 0) << run.out;
  EXPECT_EQ(run.err, "");
  ExpectSameAsGbakCopy(copy);
}

}  // namespace
}  // namespace tandelo::test
