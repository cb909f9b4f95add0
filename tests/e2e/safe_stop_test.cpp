// Runs that end before their end, and end safely: a signal in each part of a
// full clone and in a pump-only copy, a disk that fills up, a script path
// that leads to a database, bad option values with an existing target,
// paths beyond ASCII and passwords read from files. A full clone that stops
// leaves no target behind, a pump-only target keeps what was committed and
// the message says how much, and the source never changes.
#include <sys/mount.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#include "db/client_locale.h"
#include "tests/e2e/background_run.h"
#include "tests/e2e/e2e_sources.h"
#include "tests/e2e/e2e_support.h"
#include "tests/support/test_support.h"
#include "tests/support/test_needs.h"

namespace tandelo::test {
namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string FileBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

// The last characters of a long output, for a failure message.
std::string Tail(const std::string& text) {
  return text.substr(text.size() > 600 ? text.size() - 600 : 0);
}

// A source whose phases last long enough to be interrupted: 120 tables
// with primary keys (a statement and a commit each, in the table phase and
// in the key phase) and LONG_PUMP with 60,000 rows, copied first.
class InterruptedRunTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    std::string script =
        "create table LONG_PUMP (ID integer not null primary key, LABEL varchar(20));\n"
        "set term ^;\n"
        "execute block as declare i integer = 0; begin\n"
        "  while (i < 60000) do begin\n"
        "    insert into LONG_PUMP values (:i, 'row ' || :i); i = i + 1; end\n"
        "end^\n"
        "set term ;^\n";
    for (int i = 0; i < 120; ++i)
      script += "create table T_" + std::to_string(i) +
                " (ID integer not null primary key, LABEL varchar(20));\n";
    CreateDatabaseFromScript(Source(), "UTF8", script);
    before_ = new DatabaseSnapshot(TakeSnapshot(Source()));
  }
  static void TearDownTestSuite() {
    delete before_;
    delete dir_;
  }
  static std::string Source() { return dir_->File("wide.fdb"); }

  static TempDir* dir_;
  static DatabaseSnapshot* before_;
};

TempDir* InterruptedRunTest::dir_ = nullptr;
DatabaseSnapshot* InterruptedRunTest::before_ = nullptr;

TEST_F(InterruptedRunTest, FullCloneStopsAtTheNextSafePointAndDropsItsTarget) {
  const struct {
    const char* label;
    std::string wait_for;   // standard output shows the phase has begun
    int signal;
    std::vector<std::string> extra;
    std::string where;      // the activity the message names
  } cases[] = {
      {"tables, SIGINT", "\r\nCreate Tables\r\n", SIGINT, {}, "during Create Tables ("},
      {"tables, SIGTERM", "\r\nCreate Tables\r\n", SIGTERM, {}, "during Create Tables ("},
      {"pump, SIGINT", " records\r", SIGINT, {"-f"}, "while copying table LONG_PUMP"},
      {"pump, SIGTERM", " records\r", SIGTERM, {"-f"}, "while copying table LONG_PUMP"},
      {"keys, SIGINT", "\r\nCreate Primary Keys Constraints\r\n", SIGINT, {},
       "during Create Primary Keys Constraints ("},
      {"keys, SIGTERM", "\r\nCreate Primary Keys Constraints\r\n", SIGTERM, {},
       "during Create Primary Keys Constraints ("},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir run_dir;
    const std::string target = run_dir.File("target.fdb");
    std::vector<std::string> args = {"-v", "-s", Source(), "-t", target, "-u", "SYSDBA"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    BackgroundRun run(args, run_dir.path());
    ASSERT_TRUE(run.WaitForOutput(c.wait_for, seconds(120))) << Tail(run.Out()) << run.Err();
    run.Send(c.signal);
    ASSERT_TRUE(run.Finished(seconds(60))) << "the run goes on after the signal";
    EXPECT_EQ(run.ExitCode(), 128 + c.signal);
    const std::string out = run.Out();
    const std::string name = c.signal == SIGINT ? "SIGINT" : "SIGTERM";
    // One line of its own, at the end.
    const size_t line = out.rfind("\nInterrupted by " + name + " ");
    ASSERT_NE(line, std::string::npos) << Tail(out);
    const std::string said = "Interrupted by " + name + " " + c.where;
    EXPECT_EQ(out.compare(line + 1, said.size(), said), 0) << Tail(out);
    EXPECT_TRUE(EndsWith(out, "The unfinished target database " + target + " was dropped.\r\n"))
        << Tail(out);
    EXPECT_EQ(run.Err(), "");
    EXPECT_FALSE(fs::exists(target));
  }
  EXPECT_EQ(TakeSnapshot(Source()), *before_) << "the source changed";
}

TEST_F(InterruptedRunTest, PumpOnlyTargetIsKeptWithWhatWasCommitted) {
  TempDir run_dir;
  const std::string target = run_dir.File("target.fdb");
  GbakCopy(Source(), target, /*metadata_only=*/true);
  BackgroundRun run({"-po", "-f", "-s", Source(), "-t", target, "-u", "SYSDBA"},
                    run_dir.path());
  ASSERT_TRUE(run.WaitForOutput(" records\r", seconds(120))) << run.Out() << run.Err();
  run.Send(SIGTERM);
  ASSERT_TRUE(run.Finished(seconds(60)));
  EXPECT_EQ(run.ExitCode(), 143);
  const std::string out = run.Out();
  const std::regex said(
      "\nInterrupted by SIGTERM while copying table LONG_PUMP\\. The target database " +
      std::regex_replace(target, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") +
      " was kept as it is, with the ([0-9]+) row\\(s\\) committed before the stop; table "
      "LONG_PUMP and the tables after it were not copied in full\\.\r\n$");
  std::smatch match;
  ASSERT_TRUE(std::regex_search(out, match, said)) << Tail(out);
  // Every row the message counts is there, and no other.
  const std::string count =
      RunIsql(target, "set list on;\nselect count(*) as KEPT from LONG_PUMP;\n");
  std::smatch kept;
  ASSERT_TRUE(std::regex_search(count, kept, std::regex("KEPT +([0-9]+)"))) << count;
  EXPECT_EQ(kept[1].str(), match[1].str());
  EXPECT_EQ(TakeSnapshot(Source()), *before_) << "the source changed";
}

// A folder where the target's disk holds 3 MiB: a tmpfs mounted there when
// this process may mount one, else a limit on the size of the files that
// tandelo writes (its runs go through `Command`).
class SmallDisk {
 public:
  SmallDisk() : folder_(dir_.File("disk")) {
    fs::create_directory(folder_);
    mounted_ = mount("tmpfs", folder_.c_str(), "tmpfs", 0, "size=3m") == 0;
  }
  ~SmallDisk() {
    if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
  }
  std::string File(const std::string& name) const { return folder_ + "/" + name; }
  // The command line that runs tandelo with `args` on this disk.
  std::vector<std::string> Command(const std::vector<std::string>& args) const {
    std::vector<std::string> command = {"bash", "-c"};
    // Beyond the limit a write fails with "File too large" once SIGXFSZ is
    // ignored; without the limit the tmpfs says "No space left on device".
    command.push_back(std::string(mounted_ ? "" : "trap '' XFSZ; ulimit -f 3072; ") +
                      "exec \"$0\" \"$@\"");
    command.push_back(TANDELO_BINARY);
    command.insert(command.end(), args.begin(), args.end());
    return command;
  }

 private:
  TempDir dir_;
  std::string folder_;
  bool mounted_ = false;
};

TEST(DiskFullTest, TheRunEndsWithOneLineAndLeavesNoFullCloneBehind) {
  TempDir dir;
  const std::string source = dir.File("long.fdb");
  BuildLongSource(source, 100000);
  const DatabaseSnapshot before = TakeSnapshot(source);
  SmallDisk disk;

  const std::string target = disk.File("target.fdb");
  const ProcessResult full = RunProcess(
      disk.Command({"-s", source, "-t", target, "-u", "SYSDBA"}), CleanEnvironment());
  EXPECT_EQ(full.exit_code, 1) << Tail(full.out) << full.err;
  const size_t line = full.out.find("\nI/O error while copying table LONG_PUMP: I/O error during");
  ASSERT_NE(line, std::string::npos) << Tail(full.out);
  // One line, nothing after it; on standard error the one summary line of a
  // quiet run that failed.
  EXPECT_EQ(full.out.find('\n', line + 1), full.out.size() - 1) << Tail(full.out);
  EXPECT_TRUE(EndsWith(full.out, "The unfinished target database " + target + " was dropped.\r\n"))
      << Tail(full.out);
  EXPECT_EQ(full.err.rfind("The run failed: I/O error while copying table LONG_PUMP: ", 0), 0u)
      << full.err;
  EXPECT_TRUE(EndsWith(full.err, "; run it again with -v for the details\r\n")) << full.err;
  EXPECT_EQ(full.err.find('\n'), full.err.size() - 1) << full.err;
  EXPECT_FALSE(fs::exists(target));

  // Pump-only: the target is the user's and stays, with what was committed.
  const std::string kept = disk.File("kept.fdb");
  GbakCopy(source, kept, /*metadata_only=*/true);
  const ProcessResult pump_only = RunProcess(
      disk.Command({"-v", "-po", "-s", source, "-t", kept, "-u", "SYSDBA"}), CleanEnvironment());
  EXPECT_EQ(pump_only.exit_code, 1) << Tail(pump_only.out) << pump_only.err;
  EXPECT_TRUE(Contains(pump_only.out, "\nI/O error while copying table LONG_PUMP: "))
      << Tail(pump_only.out);
  EXPECT_TRUE(Contains(pump_only.out, "The target database " + kept + " was kept as it is, with the "))
      << Tail(pump_only.out);
  // The triggers got their state back. Firebird 3 cannot drop the empty
  // table that names them while they are off from the full disk, and the
  // run says so (the next run finds it empty and drops it); Firebird 4
  // finds the room to drop it, and there is nothing to say.
  const bool marker_stays = FirebirdMajorVersion() < 4;
  EXPECT_EQ(Contains(pump_only.out, "Cannot drop TANDELO$INACTIVE_TRIGGERS from the target"),
            marker_stays)
      << Tail(pump_only.out);
  EXPECT_EQ(pump_only.err, marker_stays ? "--- 2 error(s) ! ---\r\n" : "--- 1 error(s) ! ---\r\n")
      << Tail(pump_only.out);
  EXPECT_TRUE(fs::exists(kept));
  EXPECT_EQ(Contains(RunIsql(kept, "select RDB$RELATION_NAME from RDB$RELATIONS\n"
                                   "where RDB$RELATION_NAME = 'TANDELO$INACTIVE_TRIGGERS';\n"),
                     "TANDELO$INACTIVE_TRIGGERS"),
            marker_stays);
  EXPECT_EQ(TakeSnapshot(source), before) << "the source changed";
}

// A small source and a copy of it that the refused runs must leave alone.
class RefusedRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CreateDatabaseFromScript(source_, "UTF8",
                             "create table T (ID integer not null primary key);\n"
                             "insert into T values (1);\n");
    GbakCopy(source_, target_);
    CreateDatabaseFromScript(other_, "UTF8", "create table OTHER (ID integer);\n");
  }
  // Every byte of the three databases, to compare after a refused run.
  std::vector<std::string> Files() const {
    return {FileBytes(source_), FileBytes(target_), FileBytes(other_)};
  }

  TempDir dir_;
  std::string source_ = dir_.File("source.fdb");
  std::string target_ = dir_.File("target.fdb");
  std::string other_ = dir_.File("other.fdb");
};

TEST_F(RefusedRunTest, ScriptPathOnADatabaseIsRefusedAndNoFileChanges) {
  const std::string folder = fs::path(dir_.path()).filename().string();
  const struct {
    const char* label;
    std::string script;
    bool pump_only;
    std::string what;
    const char* option = "-d";
  } cases[] = {
      {"the source", source_, false, "the source database"},
      {"the source, pump-only", dir_.path() + "/../" + folder + "/source.fdb", true,
       "the source database"},
      {"the target", dir_.path() + "/./target.fdb", false, "the target database"},
      {"another database", other_, true, "a Firebird database"},
      {"the isql script on the source", source_, false, "the source database", "-x"},
      {"the isql script on another database", other_, false, "a Firebird database", "-x"},
  };
  const std::vector<std::string> before = Files();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<std::string> args = {"-v", "-s", source_, "-t", target_, "-u", "SYSDBA",
                                     c.option, c.script};
    if (c.pump_only) args.push_back("-po");
    const ProcessResult run = RunTandelo(args, CleanEnvironment());
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.out, "The script file " + c.script + " is " + c.what + ": nothing was done.\r\n");
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(Files() == before) << "a database file changed";
  }
}

TEST_F(RefusedRunTest, BadOptionValuesAreRefusedBeforeTheTargetIsTouched) {
  const std::vector<std::string> before = Files();
  const struct {
    const char* option;
    const char* value;
    std::string message;
  } cases[] = {
      {"-c", "UTF-8", "CharacterSet UTF-8 not found."},
      {"-mc", "NOSUCH", "CharacterSet NOSUCH not found."},
      {"-ps", "2048", "The page size (-ps) must be 4096, 8192, 16384 or 32768, not 2048"},
      {"-ci", "-1", "The commit interval (-ci) must be a whole number of at least 1, not -1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option);
    const ProcessResult run = RunTandelo(
        {"-s", source_, "-t", target_, "-u", "SYSDBA", c.option, c.value}, CleanEnvironment());
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.out.rfind("Error on command line " + c.message + "\r\nSyntaxe : ", 0), 0u)
        << run.out;
    EXPECT_TRUE(Files() == before) << "a database file changed";
  }
}

TEST(NonAsciiPathTest, SourceAndTargetPathsInAnyCharactersWork) {
  // This process compares the copies through the client library too.
  ASSERT_TRUE(db::UseUtf8FileNames());
  TempDir dir;
  const std::string folder = dir.File("Données société");
  fs::create_directory(folder);
  const std::string source = folder + "/источник €.fdb";
  const std::string target = folder + "/cible 日本.fdb";
  CreateDatabaseFromScript(source, "UTF8",
                           "create table T (ID integer not null primary key, N varchar(10));\n"
                           "insert into T values (1, 'un');\n");
  for (const bool pump_only : {false, true}) {
    SCOPED_TRACE(pump_only ? "pump-only" : "full");
    if (pump_only) RunIsql(target, "delete from T;\ncommit;\n");
    std::vector<std::string> args = {"-s", source, "-t", target, "-u", "SYSDBA"};
    if (pump_only) args.push_back("-po");
    const ProcessResult run = RunTandelo(args, CleanEnvironment());
    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    EXPECT_EQ(Lines(DataDifferences(source, target)), "");
  }
}

TEST(PasswordFileTest, PasswordsReadFromFilesReachTheServer) {
  const std::optional<TestServer> server = Server();
  TANDELO_NEEDS(::tandelo::test::TNeed::kServer, server.has_value());
  ServerFiles files(*server);
  const std::string source = files.Remote("pw_source.fdb");
  const std::string target = files.Remote("pw_target.fdb");
  CreateDatabaseFromScript(source, "UTF8",
                           "create table T (ID integer not null primary key);\n"
                           "insert into T values (1);\n",
                           server->password);
  TempDir dir;
  const std::string right = dir.File("right");
  const std::string wrong = dir.File("wrong");
  std::ofstream(right) << server->password << "\n";
  std::ofstream(wrong) << "not the password\n";

  ProcessResult run = RunTandelo(
      {"-s", source, "-t", target, "-u", "SYSDBA", "-pf", right}, CleanEnvironment());
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  EXPECT_EQ(Lines(DataDifferences(source, target, server->password)), "");
  EXPECT_FALSE(Contains(run.out + run.err, server->password));

  run = RunTandelo({"-v", "-s", source, "-t", target, "-u", "SYSDBA", "-spf", wrong, "-tpf",
                    right},
                   CleanEnvironment());
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err.rfind("Cannot connect source database " + source +
                              "\r\nYour user name and password are not defined.",
                          0),
            0u)
      << run.err;
}

}  // namespace
}  // namespace tandelo::test
