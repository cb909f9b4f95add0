// Pump-only runs into a schema that holds what real schemas hold: tables
// that reference each other, a table whose children have lower keys than
// their parents, triggers that rewrite values or write rows of their own,
// and a target that already holds rows. The copy must equal the source, the
// target's schema (isql -x) must end as it was, every trigger in its former
// state, however the run ends.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "db/connection.h"
#include "db/statement.h"
#include "db/transaction.h"
#include "tests/e2e/e2e_support.h"
#include "tests/support/test_support.h"
#include "tests/support/test_needs.h"

extern char** environ;

namespace tandelo::test {
namespace {

// DEPARTMENT and EMPLOYEE reference each other (a department's manager may
// be empty, an employee's department may not); a department's parent is a
// department with a higher key. The triggers would change the copy if they
// fired: one rewrites names, one writes audit rows, one rewrites updates,
// and an inactive one must stay inactive.
constexpr const char* kSchema = R"(
create table AUDIT_LOG (ID integer not null primary key, NOTE varchar(40));
create table DEPARTMENT (ID integer not null primary key, NAME varchar(20), MANAGER integer,
  PARENT integer references DEPARTMENT);
create table EMPLOYEE (ID integer not null primary key,
  DEPARTMENT integer not null references DEPARTMENT, NAME varchar(20));
alter table DEPARTMENT add constraint FK_MANAGER foreign key (MANAGER) references EMPLOYEE;
create generator AUDIT_ID;
set term ^;
create trigger EMPLOYEE_NAME for EMPLOYEE before insert as
begin new.NAME = new.NAME || '*'; end^
create trigger EMPLOYEE_AUDIT for EMPLOYEE after insert as
begin insert into AUDIT_LOG values (gen_id(AUDIT_ID, 1), 'hired ' || new.ID); end^
create trigger DEPARTMENT_RENAME for DEPARTMENT before update as
begin new.NAME = new.NAME || '!'; end^
create trigger EMPLOYEE_NEGATE for EMPLOYEE inactive before insert as
begin new.ID = -new.ID; end^
set term ;^
)";

constexpr const char* kRows = R"(
insert into DEPARTMENT values (5, 'Head', null, null);
insert into DEPARTMENT values (3, 'Sales', null, 5);
insert into DEPARTMENT values (1, 'Export', null, 3);
insert into DEPARTMENT values (2, 'Support', null, 5);
insert into EMPLOYEE values (10, 1, 'ann');
insert into EMPLOYEE values (11, 5, 'bob');
insert into EMPLOYEE values (12, 3, 'eve');
update DEPARTMENT set MANAGER = 11 where ID = 5;
update DEPARTMENT set MANAGER = 10 where ID = 1;
)";

// Trigger names with their state, "NAME=0" active, "NAME=1" inactive.
std::vector<std::string> TriggerStates(const std::string& database,
                                       const std::string& password = "") {
  db::Connection connection;
  connection.SetDatabaseName(database);
  connection.SetUserName("SYSDBA");
  connection.SetPassword(password);
  connection.Attach();
  db::Transaction transaction(connection, db::TransactionOptions::ReadOnlySnapshot());
  db::Statement statement(transaction);
  statement.SetSQL(
      "select trim(RDB$TRIGGER_NAME) || '=' || RDB$TRIGGER_INACTIVE from RDB$TRIGGERS "
      "where coalesce(RDB$SYSTEM_FLAG, 0) = 0 order by 1");
  std::vector<std::string> states;
  for (statement.Open(); !statement.Eof(); statement.Next())
    states.push_back(statement.AsString(0));
  return states;
}

const std::vector<std::string> kTriggerStates = {"DEPARTMENT_RENAME=0", "EMPLOYEE_AUDIT=0",
                                                 "EMPLOYEE_NAME=0", "EMPLOYEE_NEGATE=1"};

class PumpOnlyRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CreateDatabaseFromScript(source_, "UTF8", std::string(kSchema) + kRows);
    CreateDatabaseFromScript(target_, "UTF8", kSchema);
    ASSERT_FALSE(HasFailure());
    schema_ = ComparableSchema(target_);
    ASSERT_EQ(TriggerStates(target_), kTriggerStates);
  }

  ProcessResult PumpOnly(std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"-po", "-s", source_, "-t", target_, "-u", "SYSDBA"};
    args.insert(args.end(), extra.begin(), extra.end());
    return RunTandelo(args, CleanEnvironment());
  }

  // The target holds the source's rows and generators, its own schema, and
  // its triggers in their former state.
  void ExpectCopyOfTheSource() {
    const std::vector<std::string> differences = DataDifferences(source_, target_);
    EXPECT_TRUE(differences.empty()) << Lines(differences);
    const std::string schema_difference = TextDifference(schema_, ComparableSchema(target_));
    EXPECT_TRUE(schema_difference.empty()) << schema_difference;
    EXPECT_EQ(TriggerStates(target_), kTriggerStates);
  }

  TempDir dir_;
  std::string source_ = dir_.File("source.fdb");
  std::string target_ = dir_.File("target.fdb");
  std::string schema_;
};

TEST_F(PumpOnlyRunTest, CyclesSelfReferencesAndTriggersLeaveACopyEqualToTheSource) {
  const ProcessResult run = PumpOnly({"-v"});
  EXPECT_EQ(run.exit_code, 0) << run.out;
  EXPECT_EQ(run.err, "");
  // Referenced tables first; the references that close a circle are
  // filled in last.
  EXPECT_NE(run.out.find("\r\nPump Data\r\n"
                         "  Rows go through this program: the source is opened by the engine in this process\r\n"
                         "  Table AUDIT_LOG\r\n    3 records\r\r\n"
                         "  Table DEPARTMENT\r\n    4 records\r\r\n"
                         "  Table EMPLOYEE\r\n    3 records\r\r\n"
                         "  Foreign key "),
            std::string::npos)
      << run.out;
  ExpectCopyOfTheSource();
}

TEST_F(PumpOnlyRunTest, FilledTargetIsRefusedUntouchedAndEmptiedOnRequest) {
  ASSERT_EQ(PumpOnly().exit_code, 0);
  // A row of the target's own, which the copy must not keep.
  RunIsql(target_, "insert into AUDIT_LOG values (99, 'not in the source');\ncommit;\n");
  const DatabaseSnapshot filled = TakeSnapshot(target_);

  ProcessResult run = PumpOnly();
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.out, "The target database " + target_ +
                         " already holds rows in AUDIT_LOG, DEPARTMENT, EMPLOYEE: nothing was "
                         "done (-e empties its tables first).\r\n");
  EXPECT_EQ(run.err, "The run failed: The target database " + target_ +
                         " already holds rows in AUDIT_LOG, DEPARTMENT, EMPLOYEE: nothing was "
                         "done (-e empties its tables first); run it again with -v for the "
                         "details\r\n");
  EXPECT_EQ(TakeSnapshot(target_), filled);
  EXPECT_EQ(TriggerStates(target_), kTriggerStates);

  for (const char* empty : {"-e", "-empty"}) {
    SCOPED_TRACE(empty);
    run = PumpOnly({empty});
    EXPECT_EQ(run.exit_code, 0) << run.out;
    EXPECT_EQ(run.err, "");
    ExpectCopyOfTheSource();
  }
}

TEST_F(PumpOnlyRunTest, TriggersLeftInactiveByAKilledRunAreNamedAndMadeActiveAgain) {
  // What a run killed during its copy leaves: its marker, and the triggers
  // it names inactive.
  RunIsql(target_,
          "create table TANDELO$INACTIVE_TRIGGERS (TRIGGER_NAME varchar(63) character set "
          "UTF8 not null);\ncommit;\n"
          "insert into TANDELO$INACTIVE_TRIGGERS values ('EMPLOYEE_NAME');\n"
          "insert into TANDELO$INACTIVE_TRIGGERS values ('EMPLOYEE_AUDIT');\n"
          "alter trigger EMPLOYEE_NAME inactive;\nalter trigger EMPLOYEE_AUDIT inactive;\n"
          "commit;\n");
  const ProcessResult run = PumpOnly();
  EXPECT_EQ(run.exit_code, 0) << run.out;
  EXPECT_EQ(run.out, "The target database " + target_ +
                         " holds triggers an earlier run made inactive and never made active "
                         "again: EMPLOYEE_AUDIT, EMPLOYEE_NAME.\r\n" +
                         "    3 records\r\r\n    4 records\r\r\n    3 records\r\r\n"
                         "    3 records\r\r\n    2 records\r\r\n");
  ExpectCopyOfTheSource();
}

TEST(PumpOnlyRowCycleTest, RowsThatReferenceEachOtherThroughNotNullColumnsAreRefusedFirst) {
  // Row 1 is a root; rows 3 and 4 reference each other, so no order lets
  // either in first. The target's own row shows that -e emptied nothing.
  constexpr const char* kNodes =
      "create table NODES (ID integer not null primary key,\n"
      "  PARENT integer not null constraint FK_NODES references NODES);\n";
  TempDir dir;
  const std::string source = dir.File("source.fdb");
  const std::string target = dir.File("target.fdb");
  CreateDatabaseFromScript(source, "UTF8",
                           std::string(kNodes) +
                               "insert into NODES values (1, 1);\ninsert into NODES values (2, 1);\n"
                               "insert into NODES values (3, 3);\ninsert into NODES values (4, 3);\n"
                               "update NODES set PARENT = 4 where ID = 3;\n");
  CreateDatabaseFromScript(target, "UTF8",
                           std::string(kNodes) + "insert into NODES values (5, 5);\n");
  const ProcessResult run = RunTandelo(
      {"-po", "-e", "-s", source, "-t", target, "-u", "SYSDBA"}, CleanEnvironment());
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.out,
            "Cycle detected in the rows of table NODES: through foreign key FK_NODES (PARENT), "
            "which may not be NULL, some rows reference each other in a circle and no order "
            "can copy them. Nothing was done.\r\n");
  EXPECT_EQ(RunIsql(target, "set list on; select ID, PARENT from NODES;"),
            RunIsql(dir.File("target.fdb"), "set list on; select 5 ID, 5 PARENT from RDB$DATABASE;"));
}

TEST(PumpOnlyRowCycleTest, AChainDeeperThanTheServerFollowsIsRefusedFirstAndSaysSo) {
  constexpr const char* kChain =
      "create table CHAIN (ID integer not null primary key,\n"
      "  P integer not null constraint FK_CHAIN references CHAIN);\n";
  TempDir dir;
  const std::string source = dir.File("source.fdb");
  const std::string target = dir.File("target.fdb");
  CreateDatabaseFromScript(source, "UTF8",
                           std::string(kChain) +
                               "set term ^;\nexecute block as declare i integer = 2; begin\n"
                               "  insert into CHAIN values (1, 1);\n"
                               "  while (i <= 1100) do begin insert into CHAIN values (:i, :i - 1);"
                               " i = i + 1; end end^\nset term ;^\n");
  CreateDatabaseFromScript(target, "UTF8", kChain);
  const ProcessResult run =
      RunTandelo({"-po", "-s", source, "-t", target, "-u", "SYSDBA"}, CleanEnvironment());
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_TRUE(run.out.starts_with(
      "The rows of table CHAIN cannot be read parent first through foreign key FK_CHAIN (P): "))
      << run.out;
  EXPECT_TRUE(run.out.ends_with(
      "\r\nIts rows form a chain of references deeper than the 1024 levels a recursive query "
      "of the source's server follows.\r\nNothing was done.\r\n"))
      << run.out;
  EXPECT_EQ(RunIsql(target, "set list on; select count(*) N from CHAIN;"),
            RunIsql(target, "set list on; select 0 N from RDB$DATABASE;"));
}

// Starts tandelo and returns its process id; its output goes nowhere.
pid_t StartTandelo(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {TANDELO_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> pointers;
  for (std::string& arg : argv) pointers.push_back(arg.data());
  pointers.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int failed = posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, pointers.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return failed == 0 ? pid : -1;
}

// The count the query gives, through the server.
int64_t Count(const std::string& database, const std::string& password, const std::string& sql) {
  db::Connection connection;
  connection.SetDatabaseName(database);
  connection.SetUserName("SYSDBA");
  connection.SetPassword(password);
  connection.Attach();
  db::Transaction transaction(connection, db::TransactionOptions::ReadOnlySnapshot());
  db::Statement statement(transaction);
  statement.SetSQL(sql);
  statement.Open();
  return statement.AsInt64(0);
}

TEST(PumpOnlyInterruptTest, SigintDuringTheCopyGivesEveryTriggerItsStateBack) {
  const std::optional<TestServer> server = Server();
  TANDELO_NEEDS(::tandelo::test::TNeed::kServer, server.has_value());
  const std::string& password = server->password;
  ServerFiles files(*server);
  const std::string source = files.Remote("source.fdb");
  const std::string target = files.Remote("target.fdb");
  // Enough rows, each committed alone, for the copy to last well past the
  // moment the signal comes.
  CreateDatabaseFromScript(
      source, "UTF8",
      std::string(kSchema) + kRows +
          "create table BULK (ID integer not null primary key);\n"
          "set term ^;\nexecute block as declare i integer = 0; begin\n"
          "while (i < 200000) do begin insert into BULK values (:i); i = i + 1; end end^\n"
          "set term ;^\n",
      password);
  CreateDatabaseFromScript(
      target, "UTF8", std::string(kSchema) + "create table BULK (ID integer not null primary key);\n",
      password);
  ASSERT_FALSE(HasFailure());
  const std::string schema = ComparableSchema(target, password);

  const pid_t pid = StartTandelo({"-po", "-f", "-s", source, "-t", target, "-u", "SYSDBA",
                                  "-p", password});
  ASSERT_GT(pid, 0);
  // Signals once the copy is under way: triggers off and rows arriving.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (Count(target, password, "select count(*) from BULK") == 0 &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(TriggerStates(target, password),
            (std::vector<std::string>{"DEPARTMENT_RENAME=1", "EMPLOYEE_AUDIT=1",
                                      "EMPLOYEE_NAME=1", "EMPLOYEE_NEGATE=1"}));
  kill(pid, SIGINT);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "tandelo did not end by itself";
  EXPECT_NE(WEXITSTATUS(status), 0);
  EXPECT_LT(Count(target, password, "select count(*) from BULK"), 200000) << "not interrupted";

  EXPECT_EQ(TriggerStates(target, password), kTriggerStates);
  const std::string schema_difference = TextDifference(schema, ComparableSchema(target, password));
  EXPECT_TRUE(schema_difference.empty()) << schema_difference;
}

}  // namespace
}  // namespace tandelo::test
