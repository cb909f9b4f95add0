// Whole runs of the tandelo binary on real databases: connection reports,
// phases, target creation, and the runs that must end early.
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "db/connection.h"
#include "db/statement.h"
#include "db/transaction.h"
#include "tests/support/test_support.h"
#include "tests/support/test_needs.h"

namespace tandelo {
namespace {

using test::RunIsql;
using test::RunTandelo;
using test::ReadWholeFile;
using test::TempDir;

// What a database says about itself, read back through an attachment. The tests compare page_size
// and default_charset with what they asked for. The two version strings are not predicted but fed
// into the expected report, so the tests do not depend on the installed Firebird.
struct TargetFacts {
  int page_size = 0;
  std::string default_charset;
  std::string version;
  std::string firebird_version;
};

// Attaches to the database directly instead of trusting the program's output. Page size and
// versions come from the attachment's info, the default character set from the one row of
// RDB$DATABASE. Call it only once a run has succeeded, as the database must exist by then.
TargetFacts FactsOf(const std::string& database, const std::string& password = "") {
  db::Connection connection;
  connection.SetDatabaseName(database);
  connection.SetUserName("SYSDBA");
  connection.SetPassword(password);
  connection.Attach();
  TargetFacts facts;
  const db::DatabaseInfo info = connection.Info();
  facts.page_size = info.page_size;
  facts.version = info.version;
  facts.firebird_version = info.firebird_version;
  db::Transaction transaction(connection, db::TransactionOptions::ReadOnlySnapshot());
  db::Statement statement(transaction);
  statement.SetSQL("select RDB$CHARACTER_SET_NAME from RDB$DATABASE");
  statement.Open();
  facts.default_charset = statement.AsString(0);
  // The system column is a blank-padded CHAR, so the padding goes before the comparison. For
  // "UTF8" followed by blanks the last other character is at 3 and everything from 4 on is erased.
  // A text of blanks alone gives npos, and npos + 1 is 0, which leaves an empty string.
  facts.default_charset.erase(facts.default_charset.find_last_not_of(' ') + 1);
  return facts;
}

// Builds the block a verbose run prints for one connection. The page size is a separate argument
// so that a test states the size it expects, while only the versions are taken from the facts. The
// title may carry a leading line break, which gives the blank line before the target's block.
std::string Report(const std::string& title, const std::string& database, int page_size,
                   const TargetFacts& versions) {
  return title + "\r\n  Database " + database + "\r\n  Username SYSDBA\r\n  Page Size " +
         std::to_string(page_size) + "\r\n  Client " + versions.version + "\r\n  Server " +
         versions.firebird_version + "\r\n";
}

// The phases before the rows are copied, in the order they must appear. Each header follows a
// blank line and has nothing under it, which holds only for a source without objects of its own.
constexpr const char* kCreationHeaders =
    "\r\nCreate Roles\r\n\r\nCreate UDF\r\n\r\nCreate Domains\r\n\r\nCreate Generators\r\n"
    "\r\nCreate Exceptions\r\n\r\nCreate Empty Procedures\r\n\r\nCreate Tables\r\n"
    "\r\nCreate Views\r\n";
// The phases after the rows and the generators. "Create Views" stands here a second time, between
// the triggers and the procedures' code, so it is no duplicate to remove.
constexpr const char* kFinishingHeaders =
    "\r\nCreate Unique Indices\r\n\r\nCreate Primary Keys Constraints\r\n"
    "\r\nCreate Foreign Keys Constraints\r\n\r\nCreate Indices\r\n"
    "\r\nCreate Check Constraints\r\n\r\nCreate Triggers\r\n\r\nCreate Views\r\n"
    "\r\nCreate Procedures Code\r\n\r\nGrant Roles\r\n\r\nGrant Tables and Fields\r\n"
    "\r\nGrant Views and Fields\r\n\r\nGrant Procedures\r\n";

// Compares the whole output with one expected text, so an added, missing or reordered line fails
// the test. Changing a header in the program means changing the constants above as well.
TEST(CloneRunTest, EmptySourceGivesEveryHeaderAndATargetLikeIt) {
  TempDir dir;
  const std::string source = dir.File("source.fdb");
  const std::string target = dir.File("target.fdb");
  test::CreateDatabase(source, "", "WIN1252", 8192);

  // The Firebird client takes a user and password from these two variables when none are given.
  // Emptying them keeps the machine's own settings out of the run.
  auto result = RunTandelo({"-v", "-s", source, "-t", target, "-u", "SYSDBA"},
                           {{"ISC_USER", ""}, {"ISC_PASSWORD", ""}});
  // This has to be an assertion that stops the test: FactsOf below attaches to the target, which a
  // failed run may not have created.
  ASSERT_EQ(result.exit_code, 0) << result.out << result.err;
  EXPECT_EQ(result.err, "");
  const TargetFacts facts = FactsOf(target);
  EXPECT_EQ(facts.page_size, 8192);
  EXPECT_EQ(facts.default_charset, "WIN1252");
  // Source and target reports share the facts of the target, because the same engine in the same
  // process opens both files.
  EXPECT_EQ(result.out, Report("Source connection", source, 8192, facts) +
                            Report("\r\nCreate Target", target, 8192, facts) +
                            kCreationHeaders + "\r\nPump Data\r\n  Rows go through this program: the source is opened by the engine in this process\r\n\r\nSync Generators\r\n" +
                            kFinishingHeaders);
}

TEST(CloneRunTest, NewTargetEndsWithSynchronousWrites) {
  // The copy runs without them; the finished database must have them back.
  TempDir dir;
  const std::string source = dir.File("source.fdb");
  const std::string target = dir.File("target.fdb");
  test::CreateDatabase(source, "create table T (A integer);\ninsert into T values (1);");
  auto result = RunTandelo({"-s", source, "-t", target, "-u", "SYSDBA"});
  ASSERT_EQ(result.exit_code, 0) << result.out << result.err;
  // The tool prints the attributes stored in the database's header page, and "force write" is
  // listed there only when synchronous writes are on.
  auto header = test::RunProcess({"fbstat", "-h", target});
  EXPECT_NE(header.out.find("force write"), std::string::npos) << header.out;
}

// Both options ask for something the source does not have: 16384 against its 8192, UTF8 against
// its WIN1251. A target that merely took over the source's settings would fail. The character set
// is given in lower case to show that the name is accepted in that form too.
TEST(CloneRunTest, PageSizeAndDataCharsetOptionsShapeTheTarget) {
  TempDir dir;
  const std::string source = dir.File("source.fdb");
  const std::string target = dir.File("target.fdb");
  test::CreateDatabase(source, "", "WIN1251", 8192);

  auto result = RunTandelo({"-s", source, "-t", target, "-u", "SYSDBA", "-ps", "16384", "-c",
                            "utf8", "-mc", "WIN1251"});
  ASSERT_EQ(result.exit_code, 0) << result.out << result.err;
  EXPECT_EQ(result.out, "");  // nothing without -v
  const TargetFacts facts = FactsOf(target);
  EXPECT_EQ(facts.page_size, 16384);
  EXPECT_EQ(facts.default_charset, "UTF8");
}

// The old target has pages of 16384 and the source pages of 4096. A page size is fixed when a
// database is created, so finding 4096 afterwards shows that the file was made anew and not just
// emptied.
TEST(CloneRunTest, ExistingTargetIsDroppedAndCreatedAgain) {
  TempDir dir;
  const std::string source = dir.File("source.fdb");
  const std::string target = dir.File("target.fdb");
  test::CreateDatabase(source, "", "UTF8", 4096);
  test::CreateDatabase(target, "create table OLD_TABLE (A integer);", "UTF8", 16384);

  auto result = RunTandelo({"-s", source, "-t", target, "-u", "SYSDBA"});
  ASSERT_EQ(result.exit_code, 0) << result.out << result.err;
  EXPECT_EQ(FactsOf(target).page_size, 4096);
  // The output holds a heading and the count, so a 0 without a 1 means that OLD_TABLE is gone.
  const std::string tables =
      RunIsql(target, "select count(*) from RDB$RELATIONS where RDB$RELATION_NAME = 'OLD_TABLE';");
  EXPECT_NE(tables.find("0"), std::string::npos) << tables;
  EXPECT_EQ(tables.find("1"), std::string::npos) << tables;
}

// Runs the same failure twice, with and without -v. Both exit with 1 and leave standard output
// empty; only the text on standard error differs.
TEST(CloneRunTest, MissingSourceIsReportedInFullOnlyWhenVerbose) {
  TempDir dir;
  const std::string source = dir.File("missing.fdb");
  const std::string target = dir.File("target.fdb");

  auto verbose = RunTandelo({"-v", "-s", source, "-t", target, "-u", "SYSDBA"});
  EXPECT_EQ(verbose.exit_code, 1);
  EXPECT_EQ(verbose.out, "");
  const std::string expected_start = "Cannot connect source database " + source + "\r\n";
  EXPECT_EQ(verbose.err.substr(0, expected_start.size()), expected_start) << verbose.err;
  // The engine's own message has to follow the first line, as it tells why the connection failed.
  // The closing count of errors must be absent.
  EXPECT_NE(verbose.err.find("No such file or directory"), std::string::npos) << verbose.err;
  EXPECT_EQ(verbose.err.substr(verbose.err.size() - 2), "\r\n");
  EXPECT_EQ(verbose.err.find("error(s)"), std::string::npos);

  // Without -v one line says what failed and where the details are.
  auto quiet = RunTandelo({"-s", source, "-t", target, "-u", "SYSDBA"});
  EXPECT_EQ(quiet.exit_code, 1);
  EXPECT_EQ(quiet.out, "");
  EXPECT_EQ(quiet.err, "The run failed: Cannot connect source database " + source +
                           "; run it again with -v for the details\r\n");
  // The source is connected before the target is created, so neither run may leave a target file
  // behind.
  EXPECT_FALSE(std::filesystem::exists(target));
}

// A wrong option exits with 2, whereas a run that started and failed exits with 1. The message and
// the usage text go to standard output.
TEST(CloneRunTest, UnknownCharacterSetIsRefusedBeforeTheRun) {
  TempDir dir;
  const std::string source = dir.File("source.fdb");
  test::CreateDatabase(source);
  auto result = RunTandelo({"-s", source, "-t", dir.File("t.fdb"), "-u", "SYSDBA", "-mc", "KLINGON"});
  EXPECT_EQ(result.exit_code, 2);
  // Searching backwards from position 0 can match only at the very start, so this tests for a
  // prefix and ignores the rest of the usage text.
  EXPECT_EQ(result.out.rfind("Error on command line CharacterSet KLINGON not found.\r\nSyntaxe : ", 0),
            0u)
      << result.out;
  EXPECT_FALSE(std::filesystem::exists(dir.File("t.fdb")));
}

TEST(CloneRunTest, ScriptPathThatCannotBeWrittenEndsTheRunCleanly) {
  TempDir dir;
  const std::string source = dir.File("source.fdb");
  test::CreateDatabase(source, "create table T (A integer);");
  const std::string script = dir.File("no-such-folder/schema.sql");
  auto result = RunTandelo({"-s", source, "-t", dir.File("t.fdb"), "-u", "SYSDBA", "-d", script});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.out, "Cannot write the script file " + script + ".\r\n");
  EXPECT_FALSE(std::filesystem::exists(dir.File("t.fdb")));
  // Counting the entries of the folder also catches a leftover file under a name the test does not
  // know, such as a temporary one.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1);  // only the source: no partial script, no target
}

// The target is created beforehand with the same table, because a pump-only run copies rows into
// tables that already exist.
TEST(CloneRunTest, ScriptIsWrittenInPumpOnlyModeToo) {
  TempDir dir;
  const std::string source = dir.File("source.fdb");
  const std::string target = dir.File("target.fdb");
  test::CreateDatabase(source, "create table T (A integer);");
  test::CreateDatabase(target, "create table T (A integer);");
  const std::string script = dir.File("schema.sql");
  auto result = RunTandelo({"-po", "-s", source, "-t", target, "-u", "SYSDBA", "-d", script});
  EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
  // Binary mode keeps the line ends as they are in the file, so the search below really checks for
  // CR LF.
  std::ifstream file(script, std::ios::binary);
  // The extra parentheses around the first iterator are needed: without them the line would
  // declare a function instead of a string.
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("/* TABLES */\r\nCREATE TABLE T (\r\n   A INTEGER\r\n);\r\n"), std::string::npos)
      << text;
}

// Without -t the run writes the very script a copy would write, and nothing
// else: no database appears beside the source.
TEST(CloneRunTest, ScriptAloneTouchesNoTarget) {
  TempDir dir;
  const std::string source = dir.File("source.fdb");
  test::CreateDatabase(source, "create table T (A integer); create generator G;");
  // This full copy provides the reference script that the run without a target must match byte for
  // byte.
  auto copy = RunTandelo({"-s", source, "-t", dir.File("copy.fdb"), "-u", "SYSDBA", "-d",
                          dir.File("with-copy.sql")});
  ASSERT_EQ(copy.exit_code, 0) << copy.out << copy.err;
  // A folder of its own for the second run, so that the count at the end sees only what that run
  // wrote and not the files of the copy.
  TempDir alone_dir;
  const std::string script = alone_dir.File("schema.sql");
  auto alone = RunTandelo({"-v", "-s", source, "-u", "SYSDBA", "-d", script});
  ASSERT_EQ(alone.exit_code, 0) << alone.out << alone.err;
  EXPECT_EQ(alone.err, "");
  EXPECT_EQ(alone.out.find("Target"), std::string::npos) << alone.out;
  EXPECT_EQ(ReadWholeFile(script), ReadWholeFile(dir.File("with-copy.sql")));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(alone_dir.path()),
                          std::filesystem::directory_iterator()),
            1);  // the script alone
}

// Rows of LOG, counted by an attachment that fires no database trigger.
int LogRows(const std::string& database) {
  db::Connection connection;
  connection.SetDatabaseName(database);
  connection.SetUserName("SYSDBA");
  // Must be set before attaching. Otherwise ON_CONNECT would fire for this very attachment and the
  // count would include a row the helper itself had caused.
  connection.SetNoDatabaseTriggers(true);
  connection.Attach();
  db::Transaction transaction(connection, db::TransactionOptions::ReadOnlySnapshot());
  db::Statement statement(transaction);
  statement.SetSQL("select count(*) from LOG");
  statement.Open();
  return statement.AsInt32(0);
}

TEST(CloneRunTest, DatabaseTriggersDoNotFireForTheRun) {
  TempDir dir;
  const std::string source = dir.File("source.fdb");
  const std::string target = dir.File("target.fdb");
  test::CreateDatabase(source,
                       "create table LOG (A integer);\n"
                       "set term ^;\n"
                       "create trigger ON_CONNECT on connect as begin insert into LOG values (1); end^\n"
                       "create trigger ON_COMMIT on transaction commit as begin "
                       "insert into LOG values (2); end^\n"
                       "set term ;^\n");
  // The attachment that ran the script may have fired the triggers already, so the starting count
  // is measured and not taken as zero.
  const int before = LogRows(source);
  // The pump-only run empties what the full clone filled, then copies.
  for (const auto& mode : std::vector<std::vector<std::string>>{{}, {"-po", "-e"}}) {
    std::vector<std::string> args = {"-s", source, "-t", target, "-u", "SYSDBA"};
    args.insert(args.end(), mode.begin(), mode.end());
    auto result = RunTandelo(args);
    EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
    EXPECT_EQ(LogRows(source), before);  // the source was only read
    // LOG is copied like any other table, so the target must hold exactly the source's rows. A
    // trigger fired by the run would add to them, and a second pass that did not empty the table
    // first would double them.
    EXPECT_EQ(LogRows(target), before);
  }
}

TEST(CloneRunTest, SourceNamedAsTargetIsNeverHarmed) {
  TempDir dir;
  const std::string source = dir.File("source.fdb");
  test::CreateDatabase(source, "create table KEEP_ME (A integer);\ninsert into KEEP_ME values (5);");
  // The same file under a different spelling: comparing the two paths as plain text would not show
  // that they are one database.
  const std::string same_file_other_name = dir.path() + "/./source.fdb";
  // Tried in both modes, since a plain run drops an existing target, which here would be the
  // source itself, and a pump-only run would write into it.
  for (const auto& extra : std::vector<std::vector<std::string>>{{}, {"-po"}}) {
    std::vector<std::string> args = {"-s", source, "-t", same_file_other_name, "-u", "SYSDBA"};
    args.insert(args.end(), extra.begin(), extra.end());
    auto result = RunTandelo(args);
    EXPECT_EQ(result.exit_code, 1) << result.out << result.err;
    EXPECT_NE(result.out.find("is the source database: nothing was done."), std::string::npos)
        << result.out;
    // The refusal message alone proves little, so the row is read back after each run to show that
    // the data is still there.
    EXPECT_NE(RunIsql(source, "select A from KEEP_ME;").find("5"), std::string::npos);
  }
}

TEST(CloneRunTest, TargetInUseIsNotDroppedAndTheFrenchReportSaysSo) {
  auto server = test::Server();
  // The server is optional, so this check has to stay ahead of the first use of server below.
  TANDELO_NEEDS(::tandelo::test::TNeed::kServer, server.has_value());
  TempDir dir;
  const std::string source = dir.File("source.fdb");
  test::CreateDatabase(source);
  const std::string target = server->Remote("in-use.fdb");
  RunIsql("", "create database '" + target + "' user '" + server->user + "' password '" +
                  server->password + "';\ncreate table STAYS (A integer);\ncommit;\n",
          false, server->password);

  // Another attachment holds the target, so the server refuses to drop it.
  db::Connection holder;
  holder.SetDatabaseName(target);
  holder.SetUserName(server->user);
  holder.SetPassword(server->password);
  holder.Attach();

  // Source and target get separate credentials here: the source is a local file, the target a
  // database on the server.
  auto result = RunTandelo({"-s", source, "-su", "SYSDBA", "-t", target, "-tu", server->user,
                            "-tp", server->password});
  EXPECT_EQ(result.exit_code, 1);
  const std::string expected_start =
      "Impossible de supprimer la base de données cible " + target + "\r\n";
  EXPECT_EQ(result.out.substr(0, expected_start.size()), expected_start) << result.out;
  EXPECT_NE(result.out.find("Error Code: "), std::string::npos);
  // The failure report names the target and the engine's error, but the password given on the
  // command line must not appear in it.
  EXPECT_EQ(result.out.find(server->password), std::string::npos);
  {
    // Read through the attachment that held the target all along. The inner block ends the
    // statement and the transaction before the database is dropped.
    db::Transaction transaction(holder, db::TransactionOptions::ReadOnlySnapshot());
    db::Statement statement(transaction);
    statement.SetSQL("select count(*) from RDB$RELATIONS where RDB$RELATION_NAME = 'STAYS'");
    statement.Open();
    EXPECT_EQ(statement.AsInt32(0), 1);
  }
  // The target was made through the server and not in dir, so the test drops it itself, using the
  // attachment that is still open.
  holder.Drop();
}

}  // namespace
}  // namespace tandelo
