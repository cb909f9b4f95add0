// The upgrade: Firebird 3 databases copied onto a Firebird 4 server, against
// gbak's route (Firebird 3's server makes the backup, Firebird 4's gbak
// restores it), judged by Firebird 4's `isql -x`, every row and every
// generator value. Each lane runs it through its own client: Firebird 3's
// on the host (source on the embedded engine), Firebird 4's in the root
// (source on the Firebird 3 server).
//
// What Firebird 4 refuses is named by the run, which then ends with exit
// 1: employee's three procedures SUSPEND without output parameters, which
// Firebird 3 took and Firebird 4 does not (gbak's route keeps them because
// it restores their compiled form, not their text). What Firebird 4 types
// otherwise by right is no failure: a field typed by its system columns
// takes Firebird 4's wider names, as gbak's route does; a computed column
// keeps the type Firebird 3 stored, which Firebird 4 would derive wider.
// A source that Firebird 4 takes whole is also rebuilt from the run's
// isql script, which must make what the copy made.
#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "db/client_version.h"
#include "tests/e2e/e2e_sources.h"
#include "tests/e2e/e2e_support.h"
#include "tests/support/test_support.h"
#include "tests/support/test_needs.h"

namespace tandelo::test {
namespace {

struct UpgradeSource {
  const char* name;
  // Builds the source at a connection string, with the server's password.
  void (*build)(const std::string& database, const std::string& password);
  // The procedures Firebird 4 refuses to compile from their text.
  std::vector<std::string> refused_procedures = {};
};

// The statements of `schema` (isql -x text) that create or alter one of
// `procedures`, left out.
std::string WithoutProcedures(const std::string& schema,
                              const std::vector<std::string>& procedures) {
  std::string kept;
  bool skipping = false;
  size_t at = 0;
  while (at < schema.size()) {
    size_t end = schema.find('\n', at);
    end = end == std::string::npos ? schema.size() : end + 1;
    const std::string line = schema.substr(at, end - at);
    at = end;
    if (!skipping) {
      for (const std::string& name : procedures)
        for (const char* start : {"CREATE OR ALTER PROCEDURE ", "ALTER PROCEDURE "})
          if (line.starts_with(std::string(start) + name + " ")) skipping = true;
    }
    if (!skipping) kept += line;
    if (skipping && line.find(" ^") != std::string::npos) skipping = false;
  }
  return kept;
}

class UpgradeTest : public ::testing::TestWithParam<UpgradeSource> {
 protected:
  void SetUp() override {
    fb4_ = Fb4Server();
    isql4_ = Fb4Tool({"isql-fb"});
    gbak4_ = Fb4Tool({"gbak"});
    TANDELO_NEEDS(::tandelo::test::TNeed::kFirebird4Server, fb4_ && isql4_);
    if (db::ClientMajorVersion() >= 4) {
      // Firebird 4's client: the source lives on the Firebird 3 server.
      fb3_ = Fb3Server();
      TANDELO_NEEDS(::tandelo::test::TNeed::kFirebird3Server, fb3_.has_value());
      fb3_files_ = std::make_unique<ServerFiles>(*fb3_);
      source_ = fb3_files_->Remote("upgrade_source.fdb");
      source_password_ = fb3_->password;
    } else {
      source_ = dir_.File("upgrade_source.fdb");
    }
    fb4_files_ = std::make_unique<ServerFiles>(*fb4_);
  }

  // gbak's route: Firebird 3's server makes the backup, Firebird 4's gbak
  // restores it onto the Firebird 4 server.
  void GbakRoute(const std::string& copy) {
    std::string backup;
    if (fb3_) {
      const size_t colon = source_.find(':');
      backup = "gbak -b -se " + ShellQuote(source_.substr(0, colon) + ":service_mgr") +
               " -user SYSDBA -password " + ShellQuote(fb3_->password) + " " +
               ShellQuote(source_.substr(colon + 1)) + " stdout";
    } else {
      backup = "gbak -b -user SYSDBA " + ShellQuote(source_) + " stdout";
    }
    std::string restore;
    for (const std::string& word : *gbak4_) restore += ShellQuote(word) + " ";
    restore += "-c -user SYSDBA -password " + ShellQuote(fb4_->password) + " stdin " +
               ShellQuote(copy);
    const std::string command = "set -o pipefail; " + backup + " | " + restore;
    const ProcessResult result = RunProcess({"bash", "-c", command}, CleanEnvironment());
    const std::string shown = Masked(Masked(command + "\n" + result.out + result.err,
                                            fb3_ ? fb3_->password : ""),
                                     fb4_->password);
    ASSERT_EQ(result.exit_code, 0) << shown;
  }

  // The run's isql script, run by Firebird 4's isql into a new database on
  // its server.
  std::string FromScript(const std::string& script) {
    const std::string database = fb4_files_->Remote("upgrade_script.fdb");
    Fb4Tools tools(*fb4_);
    tools.Isql("", "create database " + SqlLiteral(database) + " user SYSDBA password " +
                       SqlLiteral(fb4_->password) + " default character set UTF8;\n");
    tools.Isql(database, ReadWholeFile(script));
    return database;
  }

  std::optional<TestServer> fb3_, fb4_;
  std::optional<std::vector<std::string>> isql4_, gbak4_;
  TempDir dir_;
  std::unique_ptr<ServerFiles> fb3_files_, fb4_files_;
  std::string source_, source_password_;
};

TEST_P(UpgradeTest, CopyOntoFirebird4MatchesGbakRouteOrNamesWhatItRefuses) {
  GetParam().build(source_, source_password_);
  ASSERT_FALSE(HasFailure()) << "the source could not be built";
  const std::string gbak_copy = fb4_files_->Remote("upgrade_gbak.fdb");
  GbakRoute(gbak_copy);
  ASSERT_FALSE(HasFailure());

  const std::string copy = fb4_files_->Remote("upgrade_tandelo.fdb");
  const std::string script = dir_.File("upgrade.sql");
  std::vector<std::string> args = {"-v", "-s", source_, "-t", copy, "-u", "SYSDBA",
                                   "-tp", fb4_->password, "-x", script};
  if (!source_password_.empty()) args.insert(args.end(), {"-sp", source_password_});
  const ProcessResult run = RunTandelo(args, CleanEnvironment());

  const std::vector<std::string>& refused = GetParam().refused_procedures;
  if (refused.empty()) {
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.err, "") << "failures reported";
  } else {
    EXPECT_EQ(run.exit_code, 1);
    for (const std::string& name : refused)
      EXPECT_NE(run.err.find("ALTER PROCEDURE " + name + " failed"), std::string::npos)
          << name << " is not named as refused:\n"
          << run.err;
  }

  const std::string schema = ComparableSchema(copy, fb4_->password, *isql4_);
  const std::string difference =
      TextDifference(WithoutProcedures(ComparableSchema(gbak_copy, fb4_->password, *isql4_), refused),
                     WithoutProcedures(schema, refused));
  EXPECT_TRUE(difference.empty()) << difference;
  const std::vector<std::string> differences = DataDifferences(gbak_copy, copy, fb4_->password);
  EXPECT_TRUE(differences.empty()) << Lines(differences);
  if (refused.empty()) {
    const std::string from_script = FromScript(script);
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(TextDifference(schema, ComparableSchema(from_script, fb4_->password, *isql4_)), "");
  }
}

void PrintTo(const UpgradeSource& source, std::ostream* out) { *out << source.name; }

INSTANTIATE_TEST_SUITE_P(
    Sources, UpgradeTest,
    ::testing::Values(
        UpgradeSource{"employee",
                      [](const std::string& database, const std::string& password) {
                        CreateEmployeeDatabase(database, password, "3.0");
                      },
                      {"ADD_EMP_PROJ", "DELETE_EMPLOYEE", "SHIP_ORDER"}},
        UpgradeSource{"hard",
                      [](const std::string& database, const std::string& password) {
                        BuildHardSource(database, password);
                      }},
        UpgradeSource{"server_typed",
                      [](const std::string& database, const std::string& password) {
                        CreateDatabaseFromScript(database, "UTF8",
                                                 FixtureScript("server_typed_schema.sql"),
                                                 password);
                      }}),
    [](const ::testing::TestParamInfo<UpgradeSource>& info) {
      return std::string(info.param.name);
    });

}  // namespace
}  // namespace tandelo::test
