// A database of SQL dialect 1 is copied into one of dialect 1, every
// statement written and run by dialect 1's rules: DATE is a timestamp there,
// a NUMERIC of more than 9 digits a scaled double, a double quote begins a
// string, and a division of integers gives a double. Judged against gbak's
// copy of the same source, through isql -x and queries, in a full clone,
// through both scripts and in a pump-only run.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/e2e_support.h"
#include "tests/e2e/script_replay.h"
#include "tests/support/test_support.h"

namespace tandelo::test {
namespace {

// ORDERS.TYPE is a keyword that dialect 1 takes bare as a name; the double
// quotes in defaults, checks and code are strings; P_HALF divides integers.
// Dialect 1's DATE is this TIMESTAMP (the catalogue keeps the same type;
// isql warns about the older name).
constexpr const char* kDialect1Schema = R"(
create domain DM_WHEN timestamp default 'NOW';
create domain DM_AMOUNT numeric(15, 2) check (value >= 0);
create generator G_SMALL;
set generator G_SMALL to 42;
create generator G_WIDE;
create exception E_NOTE 'bad note';
create table ORDERS (
  ID integer not null primary key,
  PLACED timestamp default 'NOW',
  AMOUNT DM_AMOUNT,
  BIG decimal(18, 4),
  SMALL numeric(9, 2),
  NOTE varchar(20) default "none" check (NOTE <> "bad"),
  TYPE integer,
  DUE DM_WHEN,
  RATIO computed by (AMOUNT / 3));
create index IX_ORDERS_PLACED on ORDERS (PLACED);
create view V_TWICE (ID, TWICE) as select ID, AMOUNT * 2 from ORDERS;
set term ^;
create procedure P_HALF (X integer) returns (Y double precision) as
begin
  Y = X / 2;
  suspend;
end^
create trigger T_ORDERS for ORDERS before insert as
begin
  if (new.NOTE = "") then new.NOTE = "set by trigger";
end^
set term ;^
insert into ORDERS (ID, PLACED, AMOUNT, BIG, SMALL, NOTE, TYPE, DUE)
  values (1, '2024-01-02 10:11:12', 12345678901.25, 98765432109876.5432, 3.25, "", 7,
          '1999-12-31 23:59:59');
insert into ORDERS (ID, PLACED, AMOUNT, BIG, SMALL, NOTE, TYPE, DUE)
  values (2, '1901-02-03 04:05:06', 0.01, -1.5, -9999999.99, "x", null, null);
commit;
set sql dialect 3;
set generator G_WIDE to 5000000000;
)";

// What depends on the dialect, as isql shows it: dates with their times,
// the doubles of the big numerics, integer division, strings in double
// quotes.
constexpr const char* kBehaviourQuery = R"(
set list on;
select ID, cast(PLACED as varchar(30)) PLACED_AT, cast(DUE as varchar(30)) DUE_AT,
  AMOUNT, BIG, SMALL, NOTE, TYPE, RATIO from ORDERS order by ID;
select * from V_TWICE order by ID;
select Y from P_HALF(3);
select RDB$FIELD_NAME, RDB$FIELD_TYPE, RDB$FIELD_SCALE from RDB$FIELDS
  where RDB$FIELD_NAME in ('DM_WHEN', 'DM_AMOUNT');
)";

class Dialect1Test : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    RunIsql("", "set sql dialect 1;\ncreate database " + SqlLiteral(Source()) +
                    " user 'SYSDBA';\n" + kDialect1Schema + "commit;\n");
    GbakCopy(Source(), GbakCopyPath());
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  static std::string Source() { return dir_->File("source.fdb"); }
  static std::string GbakCopyPath() { return dir_->File("gbak.fdb"); }

  static void ExpectSchemaOfGbakCopy(const std::string& copy) {
    const std::string difference =
        TextDifference(ComparableSchema(GbakCopyPath()), ComparableSchema(copy));
    EXPECT_TRUE(difference.empty()) << copy << "\n" << difference;
  }
  static void ExpectSameAsGbakCopy(const std::string& copy) {
    ExpectSchemaOfGbakCopy(copy);
    const std::vector<std::string> rows = DataDifferences(GbakCopyPath(), copy);
    EXPECT_TRUE(rows.empty()) << Lines(rows);
    EXPECT_EQ(RunIsql(copy, kBehaviourQuery), RunIsql(Source(), kBehaviourQuery));
  }

  static TempDir* dir_;
};

TempDir* Dialect1Test::dir_ = nullptr;

TEST_F(Dialect1Test, FullCloneIsADialect1DatabaseLikeGbaksCopy) {
  const std::string copy = dir_->File("full.fdb");
  const ProcessResult run =
      RunTandelo({"-v", "-s", Source(), "-t", copy, "-u", "SYSDBA"}, CleanEnvironment());
  EXPECT_EQ(run.exit_code, 0) << run.out;
  EXPECT_EQ(run.err, "") << "failures reported";
  ExpectSameAsGbakCopy(copy);
  // The copy's own clients see dialect 1.
  EXPECT_NE(ExtractSchema(copy).find("SET SQL DIALECT 1;"), std::string::npos);
}

TEST_F(Dialect1Test, ScriptsSayDialect1AndRebuildTheSchema) {
  const std::string dump = dir_->File("schema.sql");
  const std::string extract = dir_->File("extract.sql");
  const ProcessResult run = RunTandelo(
      {"-s", Source(), "-u", "SYSDBA", "-d", dump, "-x", extract}, CleanEnvironment());
  ASSERT_EQ(run.exit_code, 0) << run.out << run.err;

  const std::string script = ReadWholeFile(dump);
  EXPECT_EQ(script.rfind("SET SQL DIALECT 1;\r\n", 0), 0u) << script.substr(0, 200);
  // Dialect 1 reads no integer beyond 32 bits: this one value is set in
  // dialect 3.
  EXPECT_NE(script.find("SET SQL DIALECT 3;\r\nCREATE GENERATOR G_WIDE;\r\n"
                        "SET GENERATOR G_WIDE TO 5000000000;\r\nSET SQL DIALECT 1;\r\n"),
            std::string::npos)
      << script;
  const std::string rebuilt = dir_->File("rebuilt.fdb");
  RunIsql("", ScriptReplayInput(script, rebuilt, "NONE", 1));
  ExpectSchemaOfGbakCopy(rebuilt);

  const std::string extracted = dir_->File("extracted.fdb");
  RunIsql("", "set sql dialect 1;\ncreate database " + SqlLiteral(extracted) +
                  " user 'SYSDBA';\n");
  const ProcessResult isql = RunProcess(
      {"isql-fb", "-b", "-q", "-user", "SYSDBA", "-i", extract, extracted}, CleanEnvironment());
  EXPECT_EQ(isql.exit_code, 0) << isql.out << isql.err;
  ExpectSchemaOfGbakCopy(extracted);
  const std::string generators =
      "set sql dialect 3;\nselect gen_id(G_SMALL, 0), gen_id(G_WIDE, 0) from RDB$DATABASE;\n";
  EXPECT_EQ(RunIsql(extracted, generators), RunIsql(Source(), generators));
}

TEST_F(Dialect1Test, PumpOnlyFillsADialect1MetadataRestore) {
  const std::string copy = dir_->File("pumped.fdb");
  GbakCopy(Source(), copy, /*metadata_only=*/true);
  const ProcessResult run =
      RunTandelo({"-v", "-po", "-s", Source(), "-t", copy, "-u", "SYSDBA"}, CleanEnvironment());
  EXPECT_EQ(run.exit_code, 0) << run.out;
  EXPECT_EQ(run.err, "") << "failures reported";
  ExpectSameAsGbakCopy(copy);
}

// A name only dialect 3 can write (in a database turned to dialect 1 by
// gfix) cannot be written in a dialect 1 copy: the run names every such
// object and creates nothing.
TEST(Dialect1NamesTest, NamesDialect1CannotWriteAreReportedBeforeAnythingIsDone) {
  TempDir dir;
  const std::string source = dir.File("source.fdb");
  CreateDatabaseFromScript(source, "NONE",
                           "create table PLAIN (ID integer);\n"
                           "create table \"Mixed Case\" (\"value\" integer, TYPE integer);\n"
                           "create generator \"g\";\n");
  const ProcessResult gfix = RunProcess(
      {"gfix", "-user", "SYSDBA", "-sql_dialect", "1", source}, CleanEnvironment());
  ASSERT_EQ(gfix.exit_code, 0) << gfix.out << gfix.err;
  const std::string copy = dir.File("copy.fdb");
  const std::string script = dir.File("schema.sql");
  const ProcessResult run = RunTandelo(
      {"-v", "-s", source, "-t", copy, "-u", "SYSDBA", "-d", script}, CleanEnvironment());
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.out.find("The database " + source +
                         " is in SQL dialect 1, where a name cannot be put between double "
                         "quotes: Table \"Mixed Case\", Generator \"g\", Column \"value\" of "
                         "\"Mixed Case\" cannot be written there. Nothing was done.\r\n"),
            std::string::npos)
      << run.out << run.err;
  EXPECT_FALSE(std::filesystem::exists(copy));
  EXPECT_FALSE(std::filesystem::exists(script));
}

}  // namespace
}  // namespace tandelo::test
