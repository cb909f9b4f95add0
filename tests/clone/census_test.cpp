// The census that closes every run: a copy that differs from its source in
// any kind of object, setting or row count is reported line by line and
// fails the run; a faithful copy gives no line.
//
// The runs are made in this process, so that a test can change the copy
// through the census's own attachment just before the census reads it.
#include <algorithm>
#include <filesystem>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/program.h"
#include "clone/census_step.h"
#include "clone/clone_run.h"
#include "db/connection.h"
#include "metadata/census/census.h"
#include "tests/support/test_support.h"

namespace tandelo {
namespace {

using test::ExecuteAndCommit;
using test::Lines;
using test::RunTandelo;
using test::SortedLines;
using test::TempDir;

// One object or setting of every kind the copy carries today; computed
// columns typed by a collated column (of the engine's collation and of one
// of our own); a table whose column positions have a gap.
constexpr const char* kSource = R"(
create collation UNICODE_PAD_CI for UTF8 from UNICODE case insensitive;
create domain D_NAME as varchar(30) default 'x' not null check (value <> '');
create domain D_QTY as integer;
create generator G_ORDER;
set generator G_ORDER to 41;
create exception E_LATE 'too late';
create role R_CLERK;
create role R_SPARE;
create table CUSTOMER (
  ID integer not null,
  NAME D_NAME,
  CODE varchar(10) collate UNICODE_CI,
  constraint PK_CUSTOMER primary key (ID),
  constraint UQ_CODE unique (CODE));
create table ORDERS (
  ID integer not null,
  CUSTOMER_ID integer,
  QTY D_QTY default 1,
  PRICE numeric(9, 2),
  TOTAL computed by (QTY * PRICE),
  constraint PK_ORDERS primary key (ID),
  constraint FK_CUSTOMER foreign key (CUSTOMER_ID) references CUSTOMER (ID) on delete cascade,
  constraint CK_QTY check (QTY > 0));
create table LONELY (X integer);
create table PAIR (A integer not null, B integer not null, constraint UQ_AB unique (A, B));
create descending index IX_ORDERS_QTY on ORDERS (QTY);
create index IX_ORDERS_DOUBLE on ORDERS computed by (QTY * 2);
create view BIG_ORDERS as select ID, QTY from ORDERS where QTY > 10;
set term ^;
create trigger TR_ORDERS for ORDERS active before insert position 5 as
begin
  if (new.ID is null) then new.ID = gen_id(G_ORDER, 1);
end^
create procedure SP_ADD (A integer, B integer = 2) returns (C integer) as
begin
  c = a + b;
  suspend;
end^
create procedure SP_SPARE as begin end^
create function F_TWICE (X integer) returns integer as
begin
  return x * 2;
end^
create package PK_T as begin function ONE returns integer; end^
create package body PK_T as begin function ONE returns integer as begin return 1; end end^
set term ;^
grant select on ORDERS to role R_CLERK;
grant update (QTY) on ORDERS to user CLERK;
grant execute on procedure SP_ADD to role R_CLERK;
grant R_CLERK to CLERK;
comment on table ORDERS is 'orders';
comment on column ORDERS.QTY is 'quantity';
insert into CUSTOMER values (1, 'Ana', 'A1');
insert into ORDERS (ID, CUSTOMER_ID, QTY, PRICE) values (1, 1, 12, 2.5);
insert into ORDERS (ID, CUSTOMER_ID, QTY, PRICE) values (2, 1, 3, 1);
commit;
create collation NICK_CI_AI for UTF8 from UNICODE case insensitive accent insensitive;
alter table CUSTOMER add CODE_CI computed by (CODE),
  add NICK varchar(10) collate NICK_CI_AI, add NICK_UPPER computed by (upper(NICK));
create table GAPPED (A integer, B integer, C integer);
alter table GAPPED drop B;
)";

class CensusTest : public ::testing::Test {
 protected:
  void TearDown() override { SetBeforeCensusHook({}); }

  // Runs the clone (or pump-only copy) in this process in verbose mode;
  // out_ and err_ hold what it wrote.
  bool Run(bool pump_only = false, bool verify_rows = false) {
    CloneSettings settings;
    settings.VerifyRows = verify_rows;
    settings.SourceDatabase = {source_, "SYSDBA", ""};
    settings.TargetDatabase = {target_, "SYSDBA", ""};
    settings.Verbose = true;
    settings.PumpOnly = pump_only;
    return CloneDatabase(settings, Console{out_, err_}).succeeded;
  }

  TempDir dir_;
  std::string source_ = dir_.File("source.fdb");
  std::string target_ = dir_.File("target.fdb");
  std::ostringstream out_, err_;
};

TEST_F(CensusTest, FaithfulCloneGivesNoCensusLine) {
  test::CreateDatabase(source_, kSource);
  EXPECT_TRUE(Run()) << err_.str();
  EXPECT_EQ(err_.str(), "");
}

// Each change below touches one object of one kind on the copy, and the
// census names that object and what differs, nothing else.
struct KindChange {
  const char* kind;
  const char* sql;  // run on the copy
  std::vector<std::string> lines;
};

TEST_F(CensusTest, EveryKindChangedOnTheCopyIsReported) {
  test::CreateDatabase(source_, kSource);
  const std::vector<KindChange> changes = {
      {"domain", "alter domain D_NAME set default 'y'",
       {"Census: Domain D_NAME: default: source 'x', copy 'y'"}},
      {"generator", "set generator G_ORDER to 7",
       {"Census: Generator G_ORDER: value: source 41, copy 7"}},
      {"exception", "alter exception E_LATE 'later'",
       {"Census: Exception E_LATE: message: source too late, copy later"}},
      {"role", "drop role R_SPARE", {"Census: Role R_SPARE is missing in the copy"}},
      {"table", "drop table LONELY",
       {"Census: Table LONELY is missing in the copy",
        "Census: Column LONELY.X is missing in the copy"}},
      {"column", "alter table CUSTOMER alter CODE set default 'none'",
       {"Census: Column CUSTOMER.CODE: default: source (none), copy 'none'"}},
      {"column order", "alter table GAPPED alter C position 1",
       {"Census: Column GAPPED.A: position: source 0, copy 1",
        "Census: Column GAPPED.C: position: source 1, copy 0"}},
      {"computed column collation",
       "alter table CUSTOMER alter NICK_UPPER computed by (upper(NICK) collate UNICODE)",
       {"Census: Column CUSTOMER.NICK_UPPER: computed by: source (upper(NICK)), "
        "copy (upper(NICK) collate UNICODE)",
        "Census: Column CUSTOMER.NICK_UPPER: collation: source NICK_CI_AI, copy UNICODE"}},
      {"view", "recreate view BIG_ORDERS as select ID, QTY from ORDERS where QTY > 20",
       {"Census: View BIG_ORDERS: source: source select ID, QTY from ORDERS where QTY > 10, "
        "copy select ID, QTY from ORDERS where QTY > 20"}},
      {"key", "alter table CUSTOMER drop constraint UQ_CODE",
       {"Census: Key UNIQUE of CUSTOMER (CODE) is missing in the copy"}},
      {"key columns in another order",
       "alter table PAIR drop constraint UQ_AB, add constraint UQ_AB unique (B, A)",
       {"Census: Key UNIQUE of PAIR (A, B) is missing in the copy",
        "Census: Key UNIQUE of PAIR (B, A) is in the copy only"}},
      {"foreign key",
       "alter table ORDERS drop constraint FK_CUSTOMER, add constraint FK_CUSTOMER foreign key "
       "(CUSTOMER_ID) references CUSTOMER (ID) on delete set null",
       {"Census: Foreign key ORDERS (CUSTOMER_ID) to CUSTOMER (ID): on delete: source CASCADE, "
        "copy SET NULL"}},
      {"check", "alter table ORDERS drop constraint CK_QTY",
       {"Census: Check on ORDERS: check (QTY > 0) is missing in the copy"}},
      {"index", "alter index IX_ORDERS_QTY inactive",
       {"Census: Index IX_ORDERS_QTY: inactive: source 0, copy 1"}},
      {"trigger", "alter trigger TR_ORDERS position 7",
       {"Census: Trigger TR_ORDERS: position: source 5, copy 7"}},
      {"procedure", "drop procedure SP_SPARE",
       {"Census: Procedure SP_SPARE is missing in the copy"}},
      {"parameter",
       "alter procedure SP_ADD (A integer, B integer = 3) returns (C integer) as\n"
       "begin\n  c = a + b;\n  suspend;\nend",
       {"Census: Parameter B of SP_ADD (input): default: source 2, copy 3"}},
      {"function",
       "alter function F_TWICE (X integer) returns integer as\nbegin\n  return x * 3;\nend",
       {"Census: Function F_TWICE: source: source begin return x * 2; end, "
        "copy begin return x * 3; end"}},
      {"package", "comment on package PK_T is 'tools'",
       {"Census: Package PK_T: comment: source (none), copy tools"}},
      {"privilege", "revoke update (QTY) on ORDERS from user CLERK",
       {"Census: Privilege U on table ORDERS.QTY to user CLERK is missing in the copy"}},
      {"role membership", "revoke R_CLERK from CLERK",
       {"Census: Privilege M on role R_CLERK to user CLERK is missing in the copy"}},
      {"collation", "drop collation UNICODE_PAD_CI",
       {"Census: Collation UNICODE_PAD_CI is missing in the copy"}},
      {"comment", "comment on column ORDERS.QTY is 'how many'",
       {"Census: Column ORDERS.QTY: comment: source quantity, copy how many"}},
      {"character set default collation",
       "alter character set UTF8 set default collation UNICODE_CI",
       {"Census: Character set UTF8: default collation: source UTF8, copy UNICODE_CI"}},
      {"linger", "alter database set linger to 30",
       {"Census: Database settings: linger: source (none), copy 30"}},
      {"filter",
       "declare filter F_DESC input_type 1 output_type -4 entry_point 'desc_filter' "
       "module_name 'filterlib'",
       {"Census: Filter F_DESC is in the copy only"}},
      {"mapping", "create mapping M_ANY using plugin Srp from any user to user GUEST",
       {"Census: Mapping M_ANY is in the copy only"}},
  };
  SetBeforeCensusHook([&changes](db::Connection& target) {
    for (const KindChange& change : changes) ExecuteAndCommit(target, change.sql);
  });

  EXPECT_FALSE(Run());
  std::vector<std::string> expected;
  for (const KindChange& change : changes)
    expected.insert(expected.end(), change.lines.begin(), change.lines.end());
  const int count = static_cast<int>(expected.size());
  expected.push_back("--- " + std::to_string(count) + " error(s) ! ---");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Lines(SortedLines(err_.str())), Lines(expected));
}

TEST_F(CensusTest, PumpOnlyComparesRowCountsTableByTable) {
  const std::string schema =
      "create table A (ID integer not null primary key);\n"
      "create table B (ID integer not null primary key);\n";
  test::CreateDatabase(source_, schema +
                                    "insert into A values (1);\ninsert into A values (2);\n"
                                    "insert into A values (3);\ninsert into B values (1);\n");
  test::CreateDatabase(target_, schema);
  SetBeforeCensusHook(
      [](db::Connection& target) { ExecuteAndCommit(target, "delete from A where ID = 2"); });

  EXPECT_FALSE(Run(/*pump_only=*/true));
  EXPECT_EQ(err_.str(),
            "Census: Table A: rows: source 3, copy 2\r\n--- 1 error(s) ! ---\r\n");
}

// The census reads catalogues, not values: a changed value passes it, and
// only -vr, which compares every row after it, finds it.
TEST_F(CensusTest, VerifyRowsFindsAValueTheCensusCannotSee) {
  test::CreateDatabase(source_,
                       "create table A (ID integer not null primary key, S varchar(5));\n"
                       "insert into A values (1, 'a');\ninsert into A values (2, 'b');\n");
  SetBeforeCensusHook(
      [](db::Connection& target) {
        ExecuteAndCommit(target, "update A set S = 'c' where ID = 2");
      });

  EXPECT_TRUE(Run()) << err_.str();
  EXPECT_EQ(err_.str(), "");
  err_.str("");
  EXPECT_FALSE(Run(/*pump_only=*/false, /*verify_rows=*/true));
  EXPECT_EQ(err_.str(),
            "Compare: Table A, row ID=2: column S: source 'b', copy 'c'\r\n"
            "--- 1 error(s) ! ---\r\n");
  EXPECT_NE(out_.str().find("\r\nCompare Rows\r\n  Table A\r\n    2 records\r\r\n"),
            std::string::npos)
      << out_.str();
}

TEST_F(CensusTest, ACensusThatCannotReadTheCopyFailsTheRun) {
  test::CreateDatabase(source_, "create table A (ID integer);");
  SetBeforeCensusHook([](db::Connection& target) { target.Detach(); });

  EXPECT_FALSE(Run());
  EXPECT_EQ(err_.str().rfind("Census: the copy could not be compared with its source\r\n", 0),
            0u)
      << err_.str();
  EXPECT_NE(err_.str().find("\r\n--- 1 error(s) ! ---\r\n"), std::string::npos) << err_.str();
}

// The settings a database keeps in its header are compared too. An
// attachment stores page buffers only when it opens the database alone,
// which the census of a run never does, so this compares two databases
// directly. The census attaches once the count is stored: Firebird 4
// reports its smallest cache instead while the database stays open from the
// attachment that stored the count.
TEST(CensusCatalogueTest, PageBuffersInTheHeaderAreCompared) {
  TempDir dir;
  const std::string source = dir.File("source.fdb");
  const std::string copy = dir.File("copy.fdb");
  test::CreateDatabase(source);
  test::CreateDatabase(copy);
  auto attach = [](db::Connection& connection, const std::string& path) {
    connection.SetDatabaseName(path);
    connection.SetUserName("SYSDBA");
    connection.Attach();
  };
  db::Connection source_connection, copy_connection;
  copy_connection.SetPageBuffers(300);
  attach(copy_connection, copy);
  copy_connection.Detach();
  copy_connection.SetPageBuffers(0);
  attach(source_connection, source);
  attach(copy_connection, copy);

  EXPECT_EQ(Lines(CompareCatalogues(source_connection, copy_connection)),
            "Census: Database settings: page buffers: source 0, copy 300\n");
}

// A source of SQL dialect 1 is copied into a database of dialect 1: the
// census finds nothing to report.
TEST(CensusBinaryTest, Dialect1SourceCopiesWithoutACensusLine) {
  TempDir dir;
  const std::string source = dir.File("source.fdb");
  const std::string target = dir.File("target.fdb");
  test::RunIsql("", "set sql dialect 1;\ncreate database " + test::SqlLiteral(source) + " user 'SYSDBA';\n");

  const auto verbose = RunTandelo({"-v", "-s", source, "-t", target, "-u", "SYSDBA"},
                                  {{"ISC_USER", ""}, {"ISC_PASSWORD", ""}});
  EXPECT_EQ(verbose.exit_code, 0) << verbose.out;
  EXPECT_EQ(verbose.err, "");
}

// A copy that lacks the one object of a kind (removed from a copy of the
// source's file, as a run that never learnt the kind would leave it): the
// census names it, and the program exits with 1.
struct LeftOutKind {
  const char* kind;    // as the kind table names it
  const char* source;  // the object of that kind in the source
  const char* remove;  // what takes it out of the copy
  const char* line;    // the census line that names it
};

// Test names in CTest show the kind by its name.
void PrintTo(const LeftOutKind& kind, std::ostream* out) { *out << kind.kind; }

class CensusLeftOutKindTest : public ::testing::TestWithParam<LeftOutKind> {};

TEST_P(CensusLeftOutKindTest, TheCensusNamesWhatTheCopyLacks) {
  TempDir dir;
  const std::string source = dir.File("source.fdb");
  const std::string copy = dir.File("copy.fdb");
  test::CreateDatabase(source, GetParam().source);
  std::filesystem::copy_file(source, copy);
  test::RunIsql(copy, std::string(GetParam().remove) + "\ncommit;\n");

  const auto run = RunTandelo({"-s", source, "-t", copy, "-u", "SYSDBA", "-cmp"},
                              {{"ISC_USER", ""}, {"ISC_PASSWORD", ""}});
  EXPECT_EQ(run.exit_code, kExitRunFailed);
  EXPECT_EQ(run.err, GetParam().line + std::string("\r\n"));
  EXPECT_EQ(run.out, "");
}

INSTANTIATE_TEST_SUITE_P(
    KindsTheCensusCovers, CensusLeftOutKindTest,
    ::testing::Values(
        LeftOutKind{"filters",
                    "declare filter F_DESC input_type 1 output_type -4 "
                    "entry_point 'desc_filter' module_name 'filterlib';",
                    "drop filter F_DESC;", "Census: Filter F_DESC is missing in the copy"},
        LeftOutKind{"mappings",
                    "create mapping M_ANY using plugin Srp from any user to user GUEST;",
                    "drop mapping M_ANY;", "Census: Mapping M_ANY is missing in the copy"},
        // Named by its object alone, as Firebird 3 and 4 number its type
        // differently.
        LeftOutKind{"database grants", "grant create table to user BOB;",
                    "revoke create table from user BOB;",
                    "Census: Privilege C on SQL$TABLES to user BOB is missing in the copy"},
        LeftOutKind{"default collations",
                    "alter character set UTF8 set default collation UNICODE_CI;",
                    "alter character set UTF8 set default collation UTF8;",
                    "Census: Character set UTF8: default collation: source UNICODE_CI, "
                    "copy UTF8"}),
    [](const ::testing::TestParamInfo<LeftOutKind>& info) {
      std::string name = info.param.kind;
      std::replace(name.begin(), name.end(), ' ', '_');
      return name;
    });

}  // namespace
}  // namespace tandelo
