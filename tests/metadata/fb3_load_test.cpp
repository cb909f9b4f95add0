// The Firebird 3 objects the whole schema load reads from a real database:
// PSQL functions apart from external ones, packages apart from standalone
// routines, database and DDL triggers apart from table triggers, comments of
// every kind, and grants on and to functions and packages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/connection.h"
#include "db/transaction.h"
#include "metadata/nodes/meta_comment.h"
#include "metadata/nodes/meta_database.h"
#include "metadata/nodes/meta_database_trigger.h"
#include "metadata/nodes/meta_function.h"
#include "metadata/nodes/meta_grant.h"
#include "metadata/nodes/meta_package.h"
#include "metadata/nodes/meta_procedure.h"
#include "metadata/nodes/meta_table.h"
#include "metadata/nodes/meta_trigger.h"
#include "metadata/nodes/meta_udf.h"
#include "tests/support/test_support.h"

namespace tandelo {
namespace {

// Creates one real database from this script and checks what LoadFromDatabase makes of it. The
// script switches its terminator to ^ so that routine bodies can hold semicolons, and declares
// near neighbours that must be told apart, such as an external and a PSQL function, or packaged
// and standalone routines. The database is made once for the whole suite; each test then attaches
// through Load, fills its own TMetaDatabase and compares lists, names and statements. Load takes
// options, so the last tests can check what is left out.
constexpr const char* kSchema = R"(
create domain DM_S as varchar(10) character set WIN1252;
create exception E_X 'boom';
create table T (A integer, B varchar(5));
create index IX_T on T (A);
create role R1;
declare external function ABS_X double precision returns double precision by value
  entry_point 'IB_UDF_abs' module_name 'ib_udf';
set term ^;
create function F_ALL (B DM_S collate WIN_PTBR, C type of DM_S not null,
  E type of column T.B, A varchar(10) character set WIN1252 not null collate WIN_PTBR = 'x',
  D integer default 3)
  returns varchar(5) character set WIN1252 deterministic
as
declare variable V integer;
begin return a; end^
create function F_NONE returns integer as begin return 1; end^
create procedure SP (A integer) returns (B integer) as begin b = a; suspend; end^
create package PK_EARLY as begin
  function PF(A integer) returns integer;
  procedure PP(A integer);
end^
create package body PK_EARLY as begin
  function PF(A integer) returns integer as begin return a; end
  procedure PP(A integer) as begin end
end^
create package PK_LATE as begin
  procedure PL(A type of column T.A);
end^
create trigger TR_T for T before insert as begin end^
create trigger TR_CONN on connect as begin end^
create trigger TR_DDL inactive after create table or drop procedure position 5
  as begin end^
set term ;^
comment on database is 'db';
comment on domain DM_S is 'domain';
comment on table T is 'table';
comment on column T.B is 'column';
comment on index IX_T is 'index';
comment on trigger TR_CONN is 'connect';
comment on function F_ALL is 'function';
comment on function parameter F_ALL.A is 'argument';
comment on procedure PK_EARLY.PP is 'packaged';
comment on procedure parameter SP.A is 'parameter';
comment on package PK_LATE is 'package';
comment on external function ABS_X is 'external';
comment on role R1 is '';
grant execute on function F_ALL to user ANNE;
grant execute on package PK_EARLY to R1;
grant execute on procedure SP to function F_ALL;
grant select on T to package PK_EARLY;
)";

class FB3LoadTest : public ::testing::Test {
 protected:
  // Creating a database is slow next to reading it, and Load uses a read-only transaction, so the
  // tests can share one file without affecting each other.
  static void SetUpTestSuite() {
    dir_ = new test::TempDir;
    test::CreateDatabase(dir_->File("source.fdb"), kSchema);
  }
  static void TearDownTestSuite() {
    // This runs after the last test's fixture, with its connection_, has been destroyed, so the
    // directory is removed only when the tests are done with the file.
    delete dir_;
    dir_ = nullptr;
  }

  // The schema as the clone run loads it, or only what `options` selects.
  void Load(TOIDDatabases options = TOIDDatabases::All()) {
    connection_.SetDatabaseName(dir_->File("source.fdb"));
    connection_.SetUserName("SYSDBA");
    connection_.SetCharacterSet(TCharacterSet::csUTF8);
    // The database name, user and character set have to be in place before attaching.
    connection_.Attach();
    // The transaction ends when Load returns, while the tests read the nodes afterwards, so
    // database_ must hold all it needs by then.
    db::Transaction transaction(connection_, db::TransactionOptions::ReadOnlySnapshot());
    // The options must be set before the load, which consults them to decide which lists to read.
    database_.OIDDatabases = options;
    database_.LoadFromDatabase(transaction);
  }

  // Static because the suite-level setup and teardown run without a fixture object.
  static test::TempDir* dir_;
  db::Connection connection_;
  TMetaDatabase database_;
};

test::TempDir* FB3LoadTest::dir_ = nullptr;

TEST_F(FB3LoadTest, EachRoutineKindInItsOwnList) {
  Load();
  // ABS_X was declared with "declare external function" and belongs here, not in the Functions
  // list checked next.
  ASSERT_EQ(database_.UDFSCount(), 1);
  EXPECT_EQ(database_.UDFS(0).Name(), "ABS_X");
  ASSERT_EQ(database_.FunctionsCount(), 2);  // packaged PF is not one of them
  EXPECT_EQ(database_.Functions(0).Name(), "F_ALL");
  EXPECT_EQ(database_.Functions(1).Name(), "F_NONE");
  ASSERT_EQ(database_.ProceduresCount(), 1);  // nor are PP and PL
  EXPECT_EQ(database_.Procedures(0).Name(), "SP");
  ASSERT_EQ(database_.PackagesCount(), 2);
}

TEST_F(FB3LoadTest, FunctionArgumentsInEveryDeclaredForm) {
  Load();
  const TMetaFunction& f = database_.Functions(0);
  // The arguments were declared as B, C, E, A, D, so a load that sorted them by name would fail
  // here. The %s marks the one argument that the two texts write differently.
  const std::string arguments =
      " (\r\n"
      "   B DM_S COLLATE WIN_PTBR,\r\n"
      "   C TYPE OF DM_S NOT NULL,\r\n"
      "   E %s,\r\n"
      "   A VARCHAR(10) CHARACTER SET WIN1252 NOT NULL COLLATE WIN_PTBR = 'x',\r\n"
      "   D INTEGER default 3)\r\n"
      "RETURNS VARCHAR(5) CHARACTER SET WIN1252 DETERMINISTIC\r\n";
  // Works on a copy, so the template can be filled twice. The 2 is the length of "%s".
  auto with = [&](const std::string& e) {
    std::string text = arguments;
    return text.replace(text.find("%s"), 2, e);
  };
  EXPECT_EQ(f.AsAlterDDL(), "ALTER FUNCTION F_ALL" + with("TYPE OF COLUMN T.B") +
                                "AS \r\n  declare variable V integer;\nbegin return a; end;");
  // Before the tables exist the column's type stands in for the reference.
  EXPECT_EQ(f.AsCreateEmptyDDL(), "CREATE OR ALTER FUNCTION F_ALL" + with("VARCHAR(5)") +
                                      "AS\r\nbegin\r\n  return null;\r\nend;");
  // F_NONE covers the head without parentheses. Its source starts on the line of "as", so the
  // break before "begin" comes from the writer.
  EXPECT_EQ(database_.Functions(1).AsAlterDDL(),
            "ALTER FUNCTION F_NONE\r\nRETURNS INTEGER\r\nAS \r\nbegin return 1; end;");
}

TEST_F(FB3LoadTest, PackagesWithHeaderBodyAndPlace) {
  Load();
  const TMetaPackage& early = database_.Packages(0);
  // The generated head uses \r\n, while the breaks inside the stored source stay as the script's
  // \n. The same holds for the body text.
  EXPECT_EQ(early.AsFullDDL(),
            "CREATE PACKAGE PK_EARLY\r\nAS\r\nbegin\n  function PF(A integer) returns integer;\n"
            "  procedure PP(A integer);\nend;");
  EXPECT_EQ(early.AsBodyDDL(),
            "CREATE PACKAGE BODY PK_EARLY\r\nAS\r\nbegin\n"
            "  function PF(A integer) returns integer as begin return a; end\n"
            "  procedure PP(A integer) as begin end\nend;");
  EXPECT_TRUE(early.HasBody());
  EXPECT_FALSE(early.UsesColumnTypes());
  const TMetaPackage& late = database_.Packages(1);
  EXPECT_EQ(late.Name(), "PK_LATE");
  // The script gives PK_LATE a header only, and a package without a body must still load.
  EXPECT_FALSE(late.HasBody());
  // PL takes a "type of column T.A" parameter, so this header can be created only once table T
  // exists. PK_EARLY uses plain integers and has no such dependency.
  EXPECT_TRUE(late.UsesColumnTypes());
}

TEST_F(FB3LoadTest, TriggersOfNoTableApartFromTableTriggers) {
  Load();
  ASSERT_EQ(database_.DatabaseTriggersCount(), 2);
  // The script gives no position for TR_CONN, and the text states the default of 0.
  EXPECT_EQ(database_.DatabaseTriggers(0).AsFullDDL(),
            "CREATE TRIGGER TR_CONN\r\nON CONNECT POSITION 0\r\nas begin end;");
  // The script has INACTIVE and POSITION in the same places, but the event list is rebuilt from
  // the stored trigger type.
  EXPECT_EQ(database_.DatabaseTriggers(1).AsFullDDL(),
            "CREATE TRIGGER TR_DDL\r\nINACTIVE AFTER CREATE TABLE OR DROP PROCEDURE "
            "POSITION 5\r\nas begin end;");
  ASSERT_EQ(database_.Tables(0).TriggersCount(), 1);
  EXPECT_EQ(database_.Tables(0).Triggers(0).Name(), "TR_T");
}

TEST_F(FB3LoadTest, CommentsOfEveryKindInKindOrderAndEmptyOnesLeftOut) {
  Load();
  std::vector<std::string> names;
  for (int i = 0; i < database_.CommentsCount(); ++i) names.push_back(database_.Comments(i).Name());
  // The script sets 13 comments and 12 are expected, since the one on role R1 is empty. The order
  // follows the kinds, not the script: TABLE T is commented third but listed ninth. The external
  // ABS_X is listed under the plain word FUNCTION, ahead of F_ALL.
  EXPECT_EQ(names, (std::vector<std::string>{
                       "DATABASE", "DOMAIN DM_S", "FUNCTION ABS_X", "FUNCTION F_ALL",
                       "FUNCTION PARAMETER F_ALL.A", "PACKAGE PK_LATE", "PROCEDURE PK_EARLY.PP",
                       "PROCEDURE PARAMETER SP.A", "TABLE T", "COLUMN T.B", "INDEX IX_T",
                       "TRIGGER TR_CONN"}));
  EXPECT_EQ(database_.Comments(0).AsFullDDL(), "COMMENT ON DATABASE IS 'db';");
}

TEST_F(FB3LoadTest, GrantsOnAndToFunctionsAndPackagesNoLongerStopTheLoad) {
  Load();
  // Grants hang on the object they are for, so each check below looks at a different list. The
  // grant on SP is found under the procedure, although its grantee is a function.
  ASSERT_EQ(database_.Functions(0).GrantsCount(), 1);
  EXPECT_EQ(database_.Functions(0).Grants(0).AsFullDDL(),
            "GRANT EXECUTE ON FUNCTION F_ALL TO ANNE;");
  ASSERT_EQ(database_.Packages(0).GrantsCount(), 1);
  EXPECT_EQ(database_.Packages(0).Grants(0).AsFullDDL(),
            "GRANT EXECUTE ON PACKAGE PK_EARLY TO R1;");
  EXPECT_EQ(database_.Procedures(0).Grants(0).AsFullDDL(),
            "GRANT EXECUTE ON PROCEDURE SP TO FUNCTION F_ALL;");
  EXPECT_EQ(database_.Tables(0).Grants(0).AsFullDDL(), "GRANT SELECT ON T TO PACKAGE PK_EARLY;");
}

TEST_F(FB3LoadTest, CharacterSetProbeReadsNoneOfThem) {
  Load(TOIDDatabases{OIDDBCharset});
  // Counts cannot be negative, so a sum of 0 means that all four lists are empty.
  EXPECT_EQ(database_.FunctionsCount() + database_.PackagesCount() +
                database_.DatabaseTriggersCount() + database_.CommentsCount(),
            0);
}

TEST_F(FB3LoadTest, EachKindComesWithTheListItBelongsTo) {
  TOIDDatabases options = TOIDDatabases::All();
  // Functions and packages have no switch of their own in this test: leaving out the UDF and
  // procedure lists must take them along, while the database triggers stay.
  options.Exclude(OIDUDF);
  options.Exclude(OIDProcedure);
  Load(options);
  EXPECT_EQ(database_.FunctionsCount(), 0);
  EXPECT_EQ(database_.PackagesCount(), 0);
  EXPECT_EQ(database_.DatabaseTriggersCount(), 2);
  for (int i = 0; i < database_.CommentsCount(); ++i) {
    const std::string& kind = database_.Comments(i).Kind();
    // Searching for a part of the kind also catches FUNCTION PARAMETER and PROCEDURE PARAMETER.
    // Comments on objects that were not loaded must go too, as replaying them would name objects
    // that do not exist.
    EXPECT_TRUE(kind.find("FUNCTION") == std::string::npos &&
                kind.find("PROCEDURE") == std::string::npos && kind != "PACKAGE")
        << database_.Comments(i).Name();
  }
}

}  // namespace
}  // namespace tandelo
