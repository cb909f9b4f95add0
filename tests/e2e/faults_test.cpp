// Runs that cannot succeed: bad credentials, a source that is not a
// database, a target or script that cannot be written, a target that is the
// source, and a target connection that dies half-way through the copy. Each
// must end with a message that says what went wrong and exit status 1,
// without hanging, leave the source exactly as it was, damage nothing the
// target already held and leave no unfinished new target behind.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "tests/e2e/background_run.h"
#include "tests/e2e/e2e_sources.h"
#include "tests/e2e/e2e_support.h"
#include "tests/support/test_support.h"
#include "tests/support/test_needs.h"

namespace tandelo::test {
namespace {

namespace fs = std::filesystem;

// A small source: rows in several tables, keys, a view, a procedure, a
// trigger, a role and grants.
class LocalFaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BuildSingleByteSource(source_);
    before_ = TakeSnapshot(source_);
  }
  void ExpectSourceUntouched() {
    EXPECT_EQ(TakeSnapshot(source_), before_) << "the source changed";
  }

  TempDir dir_;
  std::string source_ = dir_.File("source.fdb");
  DatabaseSnapshot before_;
};

TEST_F(LocalFaultTest, SourceThatIsNotADatabaseIsReportedAndNothingIsCreated) {
  const std::string text_file = dir_.File("notes.txt");
  std::ofstream(text_file) << "This is not a database.\n";
  const std::string target = dir_.File("target.fdb");
  const ProcessResult run =
      RunTandelo({"-v", "-s", text_file, "-t", target, "-u", "SYSDBA"}, CleanEnvironment());
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(run.err.rfind("Cannot connect source database " + text_file + "\r\n", 0) == 0)
      << run.err;
  EXPECT_TRUE(Contains(run.err, "Error Code: ")) << run.err;
  EXPECT_FALSE(fs::exists(target));
}

TEST_F(LocalFaultTest, TargetInAMissingFolderIsReportedAndTheSourceIsUntouched) {
  const std::string target = dir_.File("no such folder/target.fdb");
  const struct {
    bool pump_only;
    std::string message;  // the start of standard output
  } cases[] = {
      // A full run fails to create it.
      {false, "I/O error during \"open O_CREAT\" operation for file \"" + target + "\"\r\n"},
      // Pump-only needs it to exist.
      {true, "Cannot connect target database " + target + "\r\nI/O error during \"open\" "
             "operation for file \"" + target + "\"\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pump_only ? "pump-only" : "full");
    std::vector<std::string> args = {"-s", source_, "-t", target, "-u", "SYSDBA"};
    if (c.pump_only) args.push_back("-po");
    // Without -v only the reason the run ended is written, and its first
    // line again as the summary.
    const ProcessResult run = RunTandelo(args, CleanEnvironment());
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.out.rfind(c.message, 0), 0u) << run.out;
    EXPECT_EQ(run.err, "The run failed: " + c.message.substr(0, c.message.find('\r')) +
                           "; run it again with -v for the details\r\n");
  }
  EXPECT_FALSE(fs::exists(dir_.File("no such folder")));
  ExpectSourceUntouched();
}

TEST_F(LocalFaultTest, ScriptThatCannotBeWrittenEndsTheRunBeforeAnyTargetIsWritten) {
  const std::string script = dir_.File("no such folder/schema.sql");
  // A full run into a new target: no target is created.
  const std::string new_target = dir_.File("new_target.fdb");
  ProcessResult run = RunTandelo({"-s", source_, "-t", new_target, "-u", "SYSDBA", "-d", script},
                                 CleanEnvironment());
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.out, "Cannot write the script file " + script + ".\r\n");
  EXPECT_FALSE(fs::exists(new_target));
  // A pump-only run into a target that holds rows: the target keeps them.
  const std::string target = dir_.File("target.fdb");
  GbakCopy(source_, target);
  const DatabaseSnapshot target_before = TakeSnapshot(target);
  run = RunTandelo({"-po", "-s", source_, "-t", target, "-u", "SYSDBA", "-d", script},
                   CleanEnvironment());
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.out, "Cannot write the script file " + script + ".\r\n");
  EXPECT_EQ(TakeSnapshot(target), target_before);
  EXPECT_FALSE(fs::exists(dir_.File("no such folder")));
  ExpectSourceUntouched();
}

TEST_F(LocalFaultTest, TargetThatIsTheSourceIsRefusedWhateverItsSpelling) {
  const std::string folder = fs::path(source_).parent_path().string();
  const std::string spellings[] = {source_, folder + "/./source.fdb",
                                   folder + "/../" + fs::path(folder).filename().string() +
                                       "/source.fdb"};
  for (const std::string& target : spellings) {
    for (const bool pump_only : {false, true}) {
      SCOPED_TRACE(target + (pump_only ? " pump-only" : ""));
      std::vector<std::string> args = {"-s", source_, "-t", target, "-u", "SYSDBA"};
      if (pump_only) args.push_back("-po");
      const ProcessResult run = RunTandelo(args, CleanEnvironment());
      EXPECT_EQ(run.exit_code, 1);
      EXPECT_EQ(run.out,
                "The target database " + target + " is the source database: nothing was done.\r\n");
      EXPECT_EQ(run.err, "The run failed: The target database " + target +
                             " is the source database: nothing was done; run it again with -v "
                             "for the details\r\n");
    }
  }
  ExpectSourceUntouched();
}

// Cases through the server, which alone checks passwords.
class ServerFaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = Server();
    TANDELO_NEEDS(::tandelo::test::TNeed::kServer, server_.has_value());
    files_ = std::make_unique<ServerFiles>(*server_);
  }

  std::optional<TestServer> server_;
  std::unique_ptr<ServerFiles> files_;
};

TEST_F(ServerFaultTest, WrongPasswordIsRefusedAndNeitherSideIsTouched) {
  const std::string& password = server_->password;
  const std::string source = files_->Remote("source.fdb");
  const std::string target = files_->Remote("target.fdb");
  BuildLongSource(source, 1000, password);
  // An earlier copy the failed runs must leave alone.
  GbakCopy(source, target, /*metadata_only=*/false, password);
  ASSERT_FALSE(HasFailure());
  const DatabaseSnapshot source_before = TakeSnapshot(source, password);
  const DatabaseSnapshot target_before = TakeSnapshot(target, password);

  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string message;  // what standard error or output must hold
  } cases[] = {
      {"wrong source password",
       {"-v", "-s", source, "-sp", "wrong", "-t", target, "-tp", password},
       "Cannot connect source database " + source +
           "\r\nYour user name and password are not defined."},
      // Without -v one line tells what failed.
      {"wrong source password, quiet",
       {"-s", source, "-sp", "wrong", "-t", target, "-tp", password},
       "The run failed: Cannot connect source database " + source +
           "; run it again with -v for the details\r\n"},
      {"wrong target password",
       {"-v", "-s", source, "-sp", password, "-t", target, "-tp", "wrong"},
       "Your user name and password are not defined."},
      {"wrong target password, pump-only",
       {"-v", "-po", "-s", source, "-sp", password, "-t", target, "-tp", "wrong"},
       "Cannot connect target database " + target +
           "\r\nYour user name and password are not defined."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"-su", "SYSDBA", "-tu", "SYSDBA"});
    const ProcessResult run = RunTandelo(args, CleanEnvironment());
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_TRUE(Contains(run.out + run.err, c.message)) << run.out << run.err;
    EXPECT_EQ(TakeSnapshot(target, password), target_before) << "the target changed";
  }
  EXPECT_EQ(TakeSnapshot(source, password), source_before) << "the source changed";
}

TEST_F(ServerFaultTest, TargetConnectionKilledDuringThePumpEndsTheRunWithoutHanging) {
  const std::string& password = server_->password;
  TempDir dir;
  const std::string source = dir.File("long.fdb");
  constexpr int kRows = 100000;
  BuildLongSource(source, kRows);
  const DatabaseSnapshot source_before = TakeSnapshot(source);
  const std::string target = files_->Remote("killed_target.fdb");

  // Failsafe commits every row through the server, which keeps the pump
  // busy long enough to be interrupted.
  BackgroundRun run({"-v", "-f", "-s", source, "-t", target, "-su", "SYSDBA", "-tu", "SYSDBA",
                     "-tp", password},
                    dir.path());
  ASSERT_TRUE(run.WaitForOutput(" records\r", std::chrono::seconds(120)))
      << run.Out() << run.Err();
  // Ends every attachment of tandelo to the target, as an administrator
  // would; the monitoring tables of a database show its attachments only.
  const std::string listed = RunIsql(
      target,
      "set list on;\n"
      "select MON$ATTACHMENT_ID as KILLED from MON$ATTACHMENTS "
      "where MON$ATTACHMENT_ID <> current_connection and MON$REMOTE_PROCESS containing 'tandelo';\n"
      "delete from MON$ATTACHMENTS where MON$ATTACHMENT_ID <> current_connection "
      "and MON$REMOTE_PROCESS containing 'tandelo';\ncommit;\n",
      false, password);
  ASSERT_TRUE(Contains(listed, "KILLED")) << "no attachment of tandelo found: " << listed;

  const bool finished = run.Finished(std::chrono::seconds(120));
  const std::string out = run.Out();
  ASSERT_TRUE(finished) << "the run hangs\n"
                        << out.substr(out.size() > 2000 ? out.size() - 2000 : 0)
                        << run.Err().substr(0, 4000);
  EXPECT_EQ(run.ExitCode(), 1);
  // The copy stops at the first failure, whether the connection went
  // during an insert or a commit; no later row or statement is tried. The
  // unfinished target is dropped through a new attachment.
  const size_t line = out.rfind("\nConnection lost while copying table LONG_PUMP: connection "
                                "shutdown");
  EXPECT_NE(line, std::string::npos) << out.substr(out.size() > 500 ? out.size() - 500 : 0);
  const std::string end = "The unfinished target database " + target + " was dropped.\r\n";
  EXPECT_TRUE(out.size() >= end.size() && out.compare(out.size() - end.size(), end.size(), end) == 0)
      << out.substr(out.size() > 500 ? out.size() - 500 : 0);
  // One line: nothing between the two.
  EXPECT_EQ(out.find('\n', line + 1), out.size() - 1);
  EXPECT_EQ(out.find("Sync Generators"), std::string::npos);
  EXPECT_EQ(run.Err(), "--- 1 error(s) ! ---\r\n");
  const std::string attach = RunIsql(target, "select 1 from RDB$DATABASE;\n", true, password);
  EXPECT_TRUE(Contains(attach, "I/O error")) << "the target is still there: " << attach;
  EXPECT_EQ(TakeSnapshot(source), source_before) << "the source changed";
}

}  // namespace
}  // namespace tandelo::test
