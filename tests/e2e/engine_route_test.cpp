// Rows moved by the target's own engine (the engine route): the target's
// server reads the source itself and writes every row. Against real
// servers: the same rows as the route through Tandelo, a refused row
// reported as that route reports it, no password in any statement the
// server shows, an interrupted copy that still drops its target, a
// Firebird 4 server that pulls from a Firebird 3 one, and the route asked
// for where it cannot be taken.
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "db/connection.h"
#include "db/statement.h"
#include "db/transaction.h"
#include "tests/e2e/background_run.h"
#include "tests/e2e/e2e_sources.h"
#include "tests/e2e/e2e_support.h"
#include "tests/support/test_needs.h"
#include "tests/support/test_support.h"

namespace tandelo::test {
namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

constexpr const char* kByTheServer = "\r\n  Rows go by the target's server, which reads the source as ";

struct RouteSource {
  const char* label;
  void (*build)(const std::string& database, const std::string& password);
  // A table whose rows the engine route cannot carry, or empty.
  const char* falls_back;
};

void PrintTo(const RouteSource& source, std::ostream* out) { *out << source.label; }

class EngineRouteCopyTest : public ::testing::TestWithParam<RouteSource> {};

// Every type of the wire fixture (blobs of 0 bytes to 3 MB, UTF8, ASCII,
// OCTETS, NONE and UNICODE_FSS text, NULLs, arrays) and a WIN1252 database
// with accented names and texts: the engine route's copy holds the rows of
// the copy through Tandelo and of the source.
TEST_P(EngineRouteCopyTest, BothRoutesCopyTheSameRows) {
  const std::optional<TestServer> server = Server();
  TANDELO_NEEDS(TNeed::kServer, server.has_value());
  const std::string& password = server->password;
  ServerFiles files(*server);
  const std::string source = files.Remote("route_source.fdb");
  GetParam().build(source, password);
  ASSERT_FALSE(HasFailure());

  const std::string by_engine = files.Remote("by_engine.fdb");
  const std::string by_client = files.Remote("by_client.fdb");
  const ProcessResult engine = RunTandelo(
      {"-v", "-rr", "engine", "-s", source, "-t", by_engine, "-u", "SYSDBA", "-p", password},
      CleanEnvironment());
  EXPECT_EQ(engine.exit_code, 0) << engine.out;
  EXPECT_EQ(engine.err, "");
  EXPECT_TRUE(Contains(engine.out, kByTheServer + source.substr(source.find(':') + 1) + "\r\n"))
      << engine.out;
  if (*GetParam().falls_back != '\0') {
    EXPECT_TRUE(Contains(engine.out, std::string("\r\n  Table ") + GetParam().falls_back +
                                         ": rows through this program: column "))
        << engine.out;
  }
  const ProcessResult client = RunTandelo(
      {"-v", "-rr", "client", "-s", source, "-t", by_client, "-u", "SYSDBA", "-p", password},
      CleanEnvironment());
  EXPECT_EQ(client.exit_code, 0) << client.out;
  EXPECT_TRUE(Contains(client.out, "\r\n  Rows go through this program: -rr client\r\n"))
      << client.out;

  EXPECT_EQ(Lines(DataDifferences(by_client, by_engine, password)), "");
  EXPECT_EQ(Lines(DataDifferences(source, by_engine, password)), "");
}

INSTANTIATE_TEST_SUITE_P(Sources, EngineRouteCopyTest,
                         ::testing::Values(RouteSource{"wire", BuildWireSource, "WIRE_ARRAYS"},
                                           RouteSource{"single_byte", BuildSingleByteSource,
                                                       ""}),
                         [](const ::testing::TestParamInfo<RouteSource>& info) {
                           return std::string(info.param.label);
                         });

// A row the target refuses (a check of the pump-only target's own): the
// table's engine route is undone and the table goes through Tandelo, which
// reports the row as it always does and keeps the others.
TEST(EngineRouteTest, ARefusedRowIsReportedAsTheClientRouteReportsIt) {
  const std::optional<TestServer> server = Server();
  TANDELO_NEEDS(TNeed::kServer, server.has_value());
  const std::string& password = server->password;
  ServerFiles files(*server);
  const std::string table =
      "create table T (ID integer not null primary key, NOTE varchar(20), DOC blob sub_type "
      "text";
  const std::string rows =
      "set term ^;\n"
      "execute block as declare i integer = 1; begin\n"
      "  while (i <= 3000) do begin\n"
      "    insert into T values (:i, 'note ' || :i, iif(mod(:i, 7) = 0, null, 'doc ' || :i));\n"
      "    i = i + 1; end\n"
      "end^\n"
      "set term ;^\n";
  const std::string source = files.Remote("refusal_source.fdb");
  CreateDatabaseFromScript(source, "UTF8", table + ");\n" + rows, password);
  std::string report[2];
  int index = 0;
  for (const char* route : {"engine", "client"}) {
    SCOPED_TRACE(route);
    const std::string target = files.Remote(std::string("refusal_") + route + ".fdb");
    CreateDatabaseFromScript(target, "UTF8", table + ", check (ID <> 1234));\n", password);
    const ProcessResult run = RunTandelo({"-v", "-po", "-rr", route, "-s", source, "-t", target,
                                          "-u", "SYSDBA", "-p", password},
                                         CleanEnvironment());
    EXPECT_EQ(run.exit_code, 1);
    report[index++] = run.err;
    EXPECT_TRUE(Contains(run.err, "ID = 1234\r\nNOTE = note 1234\r\nDOC = [BLOB]\r\n")) << run.err;
    if (std::string(route) == "engine") {
      EXPECT_TRUE(Contains(run.out, "\r\n  Table T: rows through this program: Operation "
                                    "violates CHECK constraint "))
          << run.out;
    }
    EXPECT_EQ(ListedValues(RunIsql(target,
                                   "set list on;\nselect count(*) N, sum(ID) S, count(DOC) D "
                                   "from T;\n",
                                   false, password)),
              (std::vector<std::string>{"N 2999", "S 4500266", "D 2571"}));
  }
  // The report names the same row with the same values, and the census the
  // same missing row.
  EXPECT_EQ(report[0], report[1]);
}

// The source's password travels as a parameter of the block: no statement
// the server shows (MON$STATEMENTS of the source and of the target, read
// all through the copy) holds it.
TEST(EngineRouteTest, NoStatementTheServerShowsHoldsThePassword) {
  const std::optional<TestServer> server = Server();
  TANDELO_NEEDS(TNeed::kServer, server.has_value());
  const std::string& password = server->password;
  ServerFiles files(*server);
  const std::string source = files.Remote("secret_source.fdb");
  const std::string target = files.Remote("secret_target.fdb");
  BuildLongSource(source, 300000, password);
  CreateDatabaseFromScript(
      target, "UTF8",
      "create table LONG_PUMP (ID integer not null primary key, LABEL varchar(20));\n", password);
  ASSERT_FALSE(HasFailure());

  std::atomic<bool> done = false;
  std::set<std::string> texts;
  std::thread watcher([&] {
    db::Connection monitors[2];
    for (int i = 0; i < 2; ++i) {
      monitors[i].SetDatabaseName(i == 0 ? source : target);
      monitors[i].SetUserName("SYSDBA");
      monitors[i].SetPassword(password);
      monitors[i].SetCharacterSet(TCharacterSet::csUTF8);
      monitors[i].Attach();
    }
    while (!done) {
      for (db::Connection& monitor : monitors) {
        // Each snapshot of the monitoring tables is a transaction's.
        db::Transaction transaction(monitor, db::TransactionOptions::ReadOnlySnapshot());
        db::Statement statements(transaction);
        statements.SetSQL(
            "select MON$SQL_TEXT from MON$STATEMENTS where MON$SQL_TEXT is not null");
        for (statements.Open(); !statements.Eof(); statements.Next())
          texts.insert(statements.AsBlobText(0));
        statements.Close();
        transaction.Commit();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
  const ProcessResult run = RunTandelo(
      {"-v", "-po", "-ci", "1000", "-s", source, "-t", target, "-u", "SYSDBA", "-p", password},
      CleanEnvironment());
  done = true;
  watcher.join();
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  EXPECT_TRUE(Contains(run.out, kByTheServer)) << run.out;

  bool block_seen = false;
  for (const std::string& text : texts) {
    block_seen = block_seen || Contains(text, "ON EXTERNAL");
    EXPECT_FALSE(Contains(text, password)) << "a statement holds the password";
  }
  EXPECT_TRUE(block_seen) << "the block was never seen running";
  EXPECT_FALSE(Contains(run.out + run.err, password));
}

// A copy stopped while the target's server moves the rows rolls the
// table's rows back and drops the unfinished target.
TEST(EngineRouteTest, AnInterruptedCopyDropsItsTarget) {
  const std::optional<TestServer> server = Server();
  TANDELO_NEEDS(TNeed::kServer, server.has_value());
  const std::string& password = server->password;
  ServerFiles files(*server);
  const std::string source = files.Remote("stopped_source.fdb");
  const std::string target = files.Remote("stopped_target.fdb");
  BuildLongSource(source, 400000, password);
  ASSERT_FALSE(HasFailure());

  TempDir run_dir;
  BackgroundRun run({"-v", "-ci", "500", "-s", source, "-t", target, "-u", "SYSDBA", "-p",
                     password},
                    run_dir.path());
  ASSERT_TRUE(run.WaitForOutput(" records\r", seconds(120))) << run.Out() << run.Err();
  run.Send(SIGINT);
  ASSERT_TRUE(run.Finished(seconds(60))) << "the run goes on after the signal";
  EXPECT_EQ(run.ExitCode(), 130);
  const std::string out = run.Out();
  EXPECT_TRUE(Contains(out, kByTheServer)) << out;
  EXPECT_TRUE(Contains(out, "\nInterrupted by SIGINT while copying table LONG_PUMP")) << out;
  EXPECT_TRUE(Contains(out, "The unfinished target database " + target + " was dropped.\r\n"))
      << out;
  EXPECT_FALSE(fs::exists(target.substr(target.find(':') + 1)));
}

// The route asked for where the source opens in this process: refused in
// one line before anything is done, an existing target kept as it was.
TEST(EngineRouteTest, TheRouteAskedForWhereItCannotBeTakenIsRefused) {
  TempDir dir;
  const std::string source = dir.File("here.fdb");
  const std::string target = dir.File("kept.fdb");
  CreateDatabaseFromScript(source, "UTF8", "create table T (A integer);\n");
  CreateDatabaseFromScript(target, "UTF8", "create table KEEP_ME (A integer);\n");
  const DatabaseSnapshot before = TakeSnapshot(target);
  const ProcessResult run = RunTandelo(
      {"-rr", "engine", "-s", source, "-t", target, "-u", "SYSDBA"}, CleanEnvironment());
  EXPECT_EQ(run.exit_code, 1);
  const std::string line =
      "The rows cannot go by the target's server (-rr engine): the source is opened by the "
      "engine in this process. Nothing was done.";
  EXPECT_EQ(run.out, line + "\r\n");
  EXPECT_EQ(run.err.rfind("The run failed: " + line.substr(0, line.size() - 1), 0), 0u) << run.err;
  EXPECT_EQ(TakeSnapshot(target), before);
}

// Firebird 3 onto Firebird 4 on one machine: the Firebird 4 server reads
// the Firebird 3 server's database through its remote provider, and the
// rows are those the route through Tandelo writes.
TEST(EngineRouteTest, AFirebird4ServerPullsTheRowsFromAFirebird3Server) {
  const std::optional<TestServer> fb3 = Fb3Server();
  const std::optional<TestServer> fb4 = Fb4Server();
  TANDELO_NEEDS(TNeed::kFirebird3Server, fb3.has_value());
  TANDELO_NEEDS(TNeed::kFirebird4Server, fb4.has_value());
  ServerFiles fb3_files(*fb3);
  ServerFiles fb4_files(*fb4);
  const std::string source = fb3_files.Remote("upgrade_route.fdb");
  BuildWireSource(source, fb3->password);
  ASSERT_FALSE(HasFailure());
  const std::string by_engine = fb4_files.Remote("upgrade_engine.fdb");
  const std::string by_client = fb4_files.Remote("upgrade_client.fdb");
  for (const auto& [route, target] : {std::pair{"engine", by_engine}, {"client", by_client}}) {
    SCOPED_TRACE(route);
    const ProcessResult run =
        RunTandelo({"-v", "-rr", route, "-s", source, "-su", "SYSDBA", "-sp", fb3->password, "-t",
                    target, "-tu", "SYSDBA", "-tp", fb4->password},
                   CleanEnvironment());
    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    if (std::string(route) == "engine") {
      EXPECT_TRUE(Contains(run.out, kByTheServer + source + "\r\n")) << run.out;
    }
  }
  EXPECT_EQ(Lines(DataDifferences(by_client, by_engine, fb4->password)), "");
}

}  // namespace
}  // namespace tandelo::test
