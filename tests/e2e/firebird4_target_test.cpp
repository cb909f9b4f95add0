// Copies onto a Firebird 4 server from a Firebird 3 source, and what the
// target's server decides before anything is created there: the words it
// reserves (names Firebird 3 takes bare must be delimited for it, in the
// objects' names and inside their stored code, and cannot be written at all
// in dialect 1), the types of its own system columns, which the census
// expects, and the page sizes it creates (32 KiB from Firebird 4 on). Judged
// through Firebird 4's own tools: isql -x of the copy against that of gbak's
// restore of the same source on the same server, and rows by queries.
#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "db/client_version.h"
#include "tests/e2e/e2e_support.h"
#include "tests/support/test_support.h"
#include "tests/support/test_needs.h"

namespace tandelo::test {
namespace {

namespace fs = std::filesystem;

// Every table and column is named by a word Firebird 4 reserves and
// Firebird 3 does not; keys, an index and a domain refer to them.
constexpr const char* kWordsSchema = R"(
create domain UNBOUNDED as varchar(20);
create table WINDOW (LOCAL integer not null primary key, BINARY UNBOUNDED);
create table PUBLICATION (LATERAL integer not null primary key, WINDOW integer);
create table LOCAL (WITHOUT integer, UNBOUNDED varchar(10));
create table BINARY (PUBLICATION integer, LOCAL integer);
create table LATERAL (BINARY integer, LATERAL varchar(5));
create table UNBOUNDED (WINDOW integer);
create table WITHOUT (UNBOUNDED integer, WITHOUT integer);
alter table PUBLICATION add constraint FK_PUBLICATION_WINDOW
  foreign key (WINDOW) references WINDOW (LOCAL);
create index IX_LOCAL_WITHOUT on LOCAL (WITHOUT);
insert into WINDOW values (1, 'one');
insert into WINDOW values (2, 'two');
insert into PUBLICATION values (10, 1);
insert into PUBLICATION values (20, 2);
insert into PUBLICATION values (30, null);
insert into LOCAL values (3, 'three');
insert into BINARY values (4, 40);
insert into BINARY values (5, 50);
insert into LATERAL values (6, 'six');
insert into UNBOUNDED values (7);
insert into WITHOUT values (8, 80);
)";

// Every row of every table, as Firebird 4's isql lists them.
constexpr const char* kRowsQuery = R"(
set list on;
select 'WINDOW' T, "LOCAL", "BINARY" from "WINDOW" order by 2;
select 'PUBLICATION' T, "LATERAL", "WINDOW" from "PUBLICATION" order by 2;
select 'LOCAL' T, "WITHOUT", "UNBOUNDED" from "LOCAL" order by 2;
select 'BINARY' T, "PUBLICATION", "LOCAL" from "BINARY" order by 2;
select 'LATERAL' T, "BINARY", "LATERAL" from "LATERAL" order by 2;
select 'UNBOUNDED' T, "WINDOW" from "UNBOUNDED" order by 2;
select 'WITHOUT' T, "UNBOUNDED", "WITHOUT" from "WITHOUT" order by 2;
select count(*) TABLES from RDB$RELATIONS where coalesce(RDB$SYSTEM_FLAG, 0) = 0;
)";

class Firebird4TargetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fb4_ = Firebird4Server();
    TANDELO_NEEDS(::tandelo::test::TNeed::kFirebird4Server, fb4_.has_value());
    files_ = std::make_unique<ServerFiles>(fb4_->server);
  }

  // Firebird 4's isql -x, without the lines that name the database.
  std::string Fb4Schema(const std::string& database) {
    const ProcessResult result = fb4_->Tool(
        "isql-fb", {"-x", "-user", "SYSDBA", "-password", fb4_->server.password, database});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    std::istringstream lines(result.out);
    std::string kept;
    for (std::string line; std::getline(lines, line);)
      if (line.find(database.substr(database.find(':') + 1)) == std::string::npos)
        kept += line + "\n";
    return kept;
  }

  // gbak's copy of a Firebird 3 source on the Firebird 4 server: backed up
  // by Firebird 3, restored by Firebird 4.
  void GbakRestore(const std::string& source, const std::string& copy) {
    const std::string backup = dir_.File("source.fbk");
    std::vector<std::string> backup_args = {"gbak", "-b", "-user", "SYSDBA", source, backup};
    if (!source_password_.empty()) backup_args.insert(backup_args.end(), {"-password", source_password_});
    const ProcessResult backed_up = RunProcess(backup_args, CleanEnvironment());
    ASSERT_EQ(backed_up.exit_code, 0) << backed_up.out << backed_up.err;
    const ProcessResult restored = fb4_->Tool(
        "gbak", {"-c", "-user", "SYSDBA", "-password", fb4_->server.password, backup, copy});
    ASSERT_EQ(restored.exit_code, 0) << restored.out << restored.err;
  }

  // A Firebird 3 database: on the embedded engine of a Firebird 3 build,
  // on the Firebird 3 server otherwise (its password then in
  // `source_password_`). False when there is none.
  bool Fb3Source(const std::string& name, std::string& source) {
    if (FirebirdMajorVersion() == 3) {
      source = dir_.File(name);
      return true;
    }
    const std::optional<TestServer> fb3 = Fb3Server();
    if (!fb3) return false;
    fb3_files_ = std::make_unique<ServerFiles>(*fb3);
    source = fb3_files_->Remote(name);
    source_password_ = fb3->password;
    return true;
  }

  std::vector<std::string> Copy(const std::string& source, const std::string& target,
                                std::vector<std::string> more = {}) {
    std::vector<std::string> args = {"-v", "-s", source, "-su", "SYSDBA", "-t", target,
                                     "-tu", "SYSDBA", "-tp", fb4_->server.password};
    if (!source_password_.empty()) args.insert(args.end(), {"-sp", source_password_});
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }

  std::optional<Firebird4> fb4_;
  std::unique_ptr<ServerFiles> files_;
  std::unique_ptr<ServerFiles> fb3_files_;
  std::string source_password_;  // of a source on the Firebird 3 server
  TempDir dir_;
};

TEST_F(Firebird4TargetTest, NamesFirebird4ReservesArriveWithEveryRow) {
  std::string source;
  TANDELO_NEEDS(TNeed::kFirebird3Server, Fb3Source("words.fdb", source));
  CreateDatabaseFromScript(source, "UTF8", kWordsSchema, source_password_);
  const std::string copy = files_->Remote("words_copy.fdb");
  const ProcessResult run = RunTandelo(Copy(source, copy), CleanEnvironment());
  ASSERT_EQ(run.exit_code, 0) << run.out << run.err;

  const std::vector<std::string> rows = ListedValues(fb4_->Isql(copy, kRowsQuery));
  EXPECT_EQ(rows, (std::vector<std::string>{
                      "T WINDOW", "LOCAL 1", "BINARY one", "T WINDOW", "LOCAL 2", "BINARY two",
                      "T PUBLICATION", "LATERAL 10", "WINDOW 1", "T PUBLICATION", "LATERAL 20",
                      "WINDOW 2", "T PUBLICATION", "LATERAL 30", "WINDOW <null>", "T LOCAL",
                      "WITHOUT 3", "UNBOUNDED three", "T BINARY", "PUBLICATION 4", "LOCAL 40",
                      "T BINARY", "PUBLICATION 5", "LOCAL 50", "T LATERAL", "BINARY 6",
                      "LATERAL six", "T UNBOUNDED", "WINDOW 7", "T WITHOUT", "UNBOUNDED 8",
                      "WITHOUT 80", "TABLES 7"}));

  const std::string gbak_copy = files_->Remote("words_gbak.fdb");
  GbakRestore(source, gbak_copy);
  EXPECT_EQ(TextDifference(Fb4Schema(gbak_copy), Fb4Schema(copy)), "");
}

// Code that uses words Firebird 4 reserves as bare names, legal for
// Firebird 3: a view, a procedure, a function, a trigger, a check, a
// computed column and an index expression. Each fragment stands once in
// Firebird 4's isql -x of gbak's restore, which keeps it as stored.
constexpr const char* kCodeSchema = R"(
create table WINDOW (WINDOW integer not null primary key, LOCAL varchar(10), BINARY integer default 0,
  TWICE computed by (window * 2));
alter table WINDOW add constraint CK_BINARY check (binary >= 0 and local <> 'binary');
create index IX_WINDOW_LOCAL on WINDOW computed by (upper(local));
create view V_WINDOW as select window from window;
create view V_LOCAL (LOCAL, BINARY) as select w.local, w.binary from window w where w.local <> 'local';
set term ^;
create procedure P_LOCAL (LOCAL varchar(10)) returns (WINDOW integer, BINARY integer) as
declare variable LATERAL integer = 0;
begin
  /* window, local and binary stay as they are in comments */
  for select w.window, w.binary from window w where w.local = :local into :window, :binary do
  begin
    lateral = lateral + binary;
    suspend;
  end
end^
create function F_WINDOW (WINDOW integer) returns integer as begin return window + 1; end^
create trigger TR_WINDOW for WINDOW before insert as
begin
  new.local = coalesce(new.local, rdb$get_context('SYSTEM', 'ISOLATION_LEVEL'));
end^
set term ;^
insert into WINDOW (WINDOW, LOCAL, BINARY) values (1, 'one', 10);
insert into WINDOW (WINDOW, BINARY) values (2, 20);
)";

// Each fragment of kCodeSchema's code as it stands in gbak's restore, and
// as a copy from its text must write it for Firebird 4.
const std::pair<const char*, const char*> kDelimitedCode[] = {
    {"COMPUTED BY (window * 2)", R"(COMPUTED BY ("WINDOW" * 2))"},
    {"check (binary >= 0 and local <> 'binary')",
     R"(check ("BINARY" >= 0 and "LOCAL" <> 'binary'))"},
    {"COMPUTED BY (upper(local))", R"(COMPUTED BY (upper("LOCAL")))"},
    {"select window from window", R"(select "WINDOW" from "WINDOW")"},
    {"select w.local, w.binary from window w where w.local <> 'local'",
     R"(select w."LOCAL", w."BINARY" from "WINDOW" w where w."LOCAL" <> 'local')"},
    {"declare variable LATERAL integer = 0;", R"(declare variable "LATERAL" integer = 0;)"},
    {"for select w.window, w.binary from window w where w.local = :local into :window, :binary do",
     R"(for select w."WINDOW", w."BINARY" from "WINDOW" w where w."LOCAL" = :"LOCAL" into :"WINDOW", :"BINARY" do)"},
    {"lateral = lateral + binary;", R"("LATERAL" = "LATERAL" + "BINARY";)"},
    {"begin return window + 1; end", R"(begin return "WINDOW" + 1; end)"},
    {"new.local = coalesce(new.local, rdb$get_context('SYSTEM', 'ISOLATION_LEVEL'));",
     R"(new."LOCAL" = coalesce(new."LOCAL", rdb$get_context('SYSTEM', 'ISOLATION_LEVEL'));)"},
};

// Firebird 4 compiles none of kCodeSchema's code from its text, and gbak's
// route keeps it because it restores the compiled form: the copy writes
// the names it holds delimited, and so does its isql script, and the
// census expects just that. Everything else is as gbak's restore has it.
TEST_F(Firebird4TargetTest, NamesFirebird4ReservesInsideStoredCodeAreDelimited) {
  std::string source;
  TANDELO_NEEDS(TNeed::kFirebird3Server, Fb3Source("code.fdb", source));
  CreateDatabaseFromScript(source, "UTF8", kCodeSchema, source_password_);
  ASSERT_FALSE(HasFailure());
  const std::string copy = files_->Remote("code_copy.fdb");
  const std::string script = dir_.File("code.sql");
  const ProcessResult run = RunTandelo(Copy(source, copy, {"-x", script}), CleanEnvironment());
  ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
  EXPECT_EQ(run.err, "");

  EXPECT_EQ(ListedValues(fb4_->Isql(copy, "set list on;\n"
                                          "select * from V_WINDOW order by 1;\n"
                                          "select * from V_LOCAL order by 1;\n"
                                          "select * from P_LOCAL('one');\n"
                                          "select F_WINDOW(41) F from RDB$DATABASE;\n"
                                          "select TWICE, \"LOCAL\" from \"WINDOW\" order by \"WINDOW\";\n")),
            (std::vector<std::string>{"WINDOW 1", "WINDOW 2", "LOCAL SNAPSHOT", "BINARY 20",
                                      "LOCAL one", "BINARY 10", "WINDOW 1", "BINARY 10", "F 42",
                                      "TWICE 2", "LOCAL one", "TWICE 4", "LOCAL SNAPSHOT"}));

  const std::vector<std::string> isql = *Fb4Tool({"isql-fb"});
  const std::string gbak_copy = files_->Remote("code_gbak.fdb");
  GbakRestore(source, gbak_copy);
  std::string expected = ComparableSchema(gbak_copy, fb4_->server.password, isql);
  for (const auto& [stored, delimited] : kDelimitedCode) {
    const size_t at = expected.find(stored);
    ASSERT_NE(at, std::string::npos) << stored << " is not in gbak's restore:\n" << expected;
    expected.replace(at, std::string_view(stored).size(), delimited);
  }
  const std::string schema = ComparableSchema(copy, fb4_->server.password, isql);
  EXPECT_EQ(TextDifference(expected, schema), "");

  // The script makes the same schema on the Firebird 4 server.
  const std::string from_script = files_->Remote("code_script.fdb");
  fb4_->Isql("", "create database " + SqlLiteral(from_script) + " user SYSDBA password " +
                     SqlLiteral(fb4_->server.password) + " default character set UTF8;\n");
  fb4_->Isql(from_script, ReadWholeFile(script));
  ASSERT_FALSE(HasFailure());
  EXPECT_EQ(TextDifference(schema, ComparableSchema(from_script, fb4_->server.password, isql)),
            "");
  EXPECT_TRUE(DataDifferences(gbak_copy, copy, fb4_->server.password).empty());

  // The census takes gbak's restore, which kept the code as stored, as well.
  std::vector<std::string> compare = {"-cmp", "-s", source, "-su", "SYSDBA", "-t", gbak_copy,
                                      "-tu", "SYSDBA", "-tp", fb4_->server.password};
  if (!source_password_.empty()) compare.insert(compare.end(), {"-sp", source_password_});
  const ProcessResult compared = RunTandelo(compare, CleanEnvironment());
  EXPECT_EQ(compared.exit_code, 0) << compared.out << compared.err;
  EXPECT_EQ(compared.err, "");
}

// The census of a copy onto Firebird 4 expects Firebird 4's types where the
// server gives them (fields typed by its system columns, a view's column
// derived from its names), and stays loud for a user's column whose type
// changed, and for a view's column over it.
TEST_F(Firebird4TargetTest, CensusExpectsTheTargetsSystemTypesAndNamesAUsersChangedColumn) {
  std::string source;
  TANDELO_NEEDS(TNeed::kFirebird3Server, Fb3Source("typed.fdb", source));
  CreateDatabaseFromScript(source, "UTF8", FixtureScript("server_typed_schema.sql"),
                           source_password_);
  ASSERT_FALSE(HasFailure());
  const std::string copy = files_->Remote("typed_copy.fdb");
  const ProcessResult run = RunTandelo(Copy(source, copy), CleanEnvironment());
  ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
  EXPECT_EQ(run.err, "");
  // Firebird 4's own types, and the types of the source's expressions.
  EXPECT_EQ(ListedValues(fb4_->Isql(copy, R"(set list on;
select trim(RF.RDB$RELATION_NAME) || '.' || trim(RF.RDB$FIELD_NAME) C, F.RDB$FIELD_TYPE T,
  F.RDB$FIELD_LENGTH L, F.RDB$FIELD_SCALE S
from RDB$RELATION_FIELDS RF join RDB$FIELDS F on F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE
where RF.RDB$RELATION_NAME in ('STATS', 'V_FIELDS') and RF.RDB$FIELD_NAME in
  ('HIT_RATIO', 'DOUBLE_PRICE', 'FIELD_NAME', 'TRIMMED') order by 1;
)")),
            (std::vector<std::string>{"C STATS.DOUBLE_PRICE", "T 16", "L 8", "S -2",
                                      "C STATS.HIT_RATIO", "T 16", "L 8", "S -2",
                                      "C V_FIELDS.FIELD_NAME", "T 14", "L 252", "S 0",
                                      "C V_FIELDS.TRIMMED", "T 37", "L 252", "S 0"}));

  fb4_->Isql(copy, "alter table STATS alter OWNER_NAME type varchar(40) character set "
                   "UNICODE_FSS;\ncommit;\n");
  std::vector<std::string> compare = {"-cmp", "-s", source, "-su", "SYSDBA", "-t", copy,
                                      "-tu", "SYSDBA", "-tp", fb4_->server.password};
  if (!source_password_.empty()) compare.insert(compare.end(), {"-sp", source_password_});
  const ProcessResult compared = RunTandelo(compare, CleanEnvironment());
  EXPECT_EQ(compared.exit_code, 1);
  EXPECT_EQ(compared.err,
            "Census: Column STATS.OWNER_NAME: length: source 93, copy 120\r\n"
            "Census: Column STATS.OWNER_NAME: character length: source 31, copy 40\r\n"
            "Census: Column V_OWNERS.OWNER_NAME: length: source 93, copy 120\r\n"
            "Census: Column V_OWNERS.OWNER_NAME: character length: source 31, copy 40\r\n");
}

// Dialect 1 cannot delimit a name: WINDOW is a plain name for Firebird 3
// and a reserved word for Firebird 4, so the same source copies onto the
// one and is refused, before anything is created, for the other. A script
// written alone is read by the source's server.
TEST_F(Firebird4TargetTest, Dialect1NamesAreWrittenForTheServerThatReadsThem) {
  std::string source;
  TANDELO_NEEDS(TNeed::kFirebird3Server, Fb3Source("dialect1.fdb", source));
  RunIsql("", "set sql dialect 1;\ncreate database " + SqlLiteral(source) +
                  " user 'SYSDBA'" +
                  (source_password_.empty() ? "" : " password " + SqlLiteral(source_password_)) +
                  ";\ncreate table WINDOW (LOCAL integer);\n"
                  "insert into WINDOW values (5);\ncommit;\n");
  ASSERT_FALSE(HasFailure());

  const std::string refused = files_->Remote("dialect1_copy.fdb");
  const std::string script = dir_.File("schema.sql");
  ProcessResult run = RunTandelo(Copy(source, refused, {"-x", script}), CleanEnvironment());
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.out.find("The database " + source +
                         " is in SQL dialect 1, where a name cannot be put between double "
                         "quotes: Column \"LOCAL\" of \"WINDOW\", Table \"WINDOW\" cannot be "
                         "written there. Nothing was done.\r\n"),
            std::string::npos)
      << run.out;
  EXPECT_FALSE(fs::exists(refused.substr(refused.find(':') + 1)));
  EXPECT_FALSE(fs::exists(script));

  // Onto Firebird 3, beside the source.
  const std::string copy = source_password_.empty() ? dir_.File("dialect1_copy.fdb")
                                                    : fb3_files_->Remote("dialect1_copy.fdb");
  std::vector<std::string> own_side = {"-s", source, "-su", "SYSDBA", "-t", copy, "-tu", "SYSDBA"};
  if (!source_password_.empty())
    own_side.insert(own_side.end(), {"-sp", source_password_, "-tp", source_password_});
  run = RunTandelo(own_side, CleanEnvironment());
  ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
  EXPECT_EQ(ListedValues(RunIsql(copy, "set list on;\nselect MON$SQL_DIALECT, LOCAL from "
                                       "MON$DATABASE, WINDOW;\n", false, source_password_)),
            (std::vector<std::string>{"MON$SQL_DIALECT 1", "LOCAL 5"}));

  std::vector<std::string> script_alone = {"-s", source, "-u", "SYSDBA", "-x", script};
  if (!source_password_.empty()) script_alone.insert(script_alone.end(), {"-p", source_password_});
  run = RunTandelo(script_alone, CleanEnvironment());
  ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
  EXPECT_NE(ReadWholeFile(script).find("CREATE TABLE WINDOW ("), std::string::npos)
      << ReadWholeFile(script);
}

// 32 KiB pages: made by a Firebird 4 server; refused, before anything is
// dropped or created, where Firebird 3 would make the target (the engine of
// this build's client library for a plain path, the test server otherwise).
TEST_F(Firebird4TargetTest, PagesOf32KiBAreMadeByFirebird4Only) {
  const std::string source = dir_.File("pages.fdb");
  CreateDatabaseFromScript(source, "UTF8", "create table T (A integer);\ninsert into T values (1);\n");
  const std::string copy = files_->Remote("pages_copy.fdb");
  const ProcessResult run = RunTandelo(Copy(source, copy, {"-ps", "32768"}), CleanEnvironment());
  ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
  EXPECT_EQ(ListedValues(fb4_->Isql(copy, "set list on;\n"
                                          "select MON$PAGE_SIZE from MON$DATABASE;\n"
                                          "select A from T;\n")),
            (std::vector<std::string>{"MON$PAGE_SIZE 32768", "A 1"}));
}

// What a run with -ps 32768 says when the target's server is Firebird 3, and
// that it leaves an existing target as it was: on the Firebird 3 test
// server, and on the embedded engine of a Firebird 3 build.
TEST(Firebird3PageSizeTest, PagesOf32KiBAreRefusedBeforeTheTargetIsTouched) {
  const std::optional<TestServer> server = Fb3Server();
  TANDELO_NEEDS(TNeed::kFirebird3Server, server.has_value());
  TempDir dir;
  const std::string source = dir.File("source.fdb");
  CreateDatabaseFromScript(source, "UTF8", "create table T (A integer);\n");

  struct Case {
    std::string target;
    std::string password;
  };
  // A new target on the server: its services manager tells the version.
  ServerFiles files(*server);
  const std::string on_server = files.Remote("new_on_server.fdb");
  std::vector<Case> cases = {{on_server, server->password}};
  // An existing target on the embedded engine: its attachment tells.
  const std::string existing = dir.File("existing.fdb");
  std::optional<DatabaseSnapshot> before;
  const bool embedded_is_firebird3 = FirebirdMajorVersion() == 3;
  if (embedded_is_firebird3) {
    CreateDatabaseFromScript(existing, "UTF8", "create table KEEP_ME (A integer);\n");
    before = TakeSnapshot(existing);
    cases.push_back({existing, ""});
    cases.push_back({dir.File("new.fdb"), ""});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    std::vector<std::string> args = {"-s", source, "-su", "SYSDBA", "-t", c.target, "-tu",
                                     "SYSDBA", "-ps", "32768"};
    if (!c.password.empty()) args.insert(args.end(), {"-tp", c.password});
    const ProcessResult run = RunTandelo(args, CleanEnvironment());
    EXPECT_EQ(run.exit_code, 1);
    const std::string line = "Page size 32768 (-ps) needs Firebird 4 or later, and the server "
                             "of the target database " + c.target + " is ";
    EXPECT_EQ(run.out.rfind(line, 0), 0u) << run.out;
    EXPECT_NE(run.out.find(" Firebird 3.0: nothing was done.\r\n"), std::string::npos) << run.out;
    // One line, and its first part again as the summary.
    EXPECT_EQ(run.out.find('\n'), run.out.size() - 1) << run.out;
    EXPECT_EQ(run.err.rfind("The run failed: " + line, 0), 0u) << run.err;
  }
  if (embedded_is_firebird3) {
    EXPECT_EQ(TakeSnapshot(existing), *before) << "the existing target changed";
    EXPECT_FALSE(fs::exists(dir.File("new.fdb")));
  }
  EXPECT_NE(RunIsql(on_server, "select 1 from RDB$DATABASE;\n", true, server->password)
                .find("I/O error"),
            std::string::npos)
      << "a target was created on the server";
}

}  // namespace
}  // namespace tandelo::test
