// Object kinds and database properties that a copy must keep, each checked
// against the source independently of Tandelo: the schema as `isql -x`
// shows it next to that of a gbak copy, and what the catalogue and queries
// tell. Each source is copied by a full clone and rebuilt from the script
// of -d run through isql.
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/e2e_support.h"
#include "tests/e2e/script_replay.h"
#include "tests/support/test_support.h"

namespace tandelo::test {
namespace {

struct Source {
  std::string default_charset = "UTF8";
  int dialect = 3;
  std::string script;  // run in the new source, UTF-8
};

class KindsFidelityTest : public ::testing::Test {
 protected:
  void Build(const Source& source) {
    source_ = source;
    RunIsql("", "set names UTF8;\nset sql dialect " + std::to_string(source.dialect) +
                    ";\ncreate database " + SqlLiteral(Path()) +
                    " user 'SYSDBA' default character set " + source.default_charset + ";\n" +
                    source.script + "\ncommit;\n");
    GbakCopy(Path(), dir_.File("gbak.fdb"));
  }

  std::string Path() const { return dir_.File("source.fdb"); }
  std::string Clone() const { return dir_.File("clone.fdb"); }
  std::string Rebuilt() const { return dir_.File("rebuilt.fdb"); }

  // A full clone that writes the script too, and the script run through
  // isql; both must succeed without a reported failure.
  void CloneAndReplay() {
    const std::string script = dir_.File("schema.sql");
    run_ = RunTandelo({"-v", "-s", Path(), "-t", Clone(), "-u", "SYSDBA", "-d", script},
                      CleanEnvironment());
    EXPECT_EQ(run_.exit_code, 0) << run_.out;
    EXPECT_EQ(run_.err, "") << "failures reported";
    script_ = ReadWholeFile(script);
    RunIsql("", ScriptReplayInput(script_, Rebuilt(), source_.default_charset, source_.dialect));
  }

  // The copy's schema is gbak's, as isql -x shows both. A database that
  // lingers stays open in the engine of the process that last attached it,
  // so those are read by isql alone.
  void ExpectSchemaOfGbakCopy(const std::string& copy, bool lingers) {
    const std::string gbak = dir_.File("gbak.fdb");
    const std::string difference =
        lingers ? TextDifference(ExtractSchema(gbak), ExtractSchema(copy))
                : TextDifference(ComparableSchema(gbak), ComparableSchema(copy));
    EXPECT_TRUE(difference.empty()) << copy << "\n" << difference;
  }

  void ExpectBothCopiesLikeGbak(bool lingers = false) {
    ExpectSchemaOfGbakCopy(Clone(), lingers);
    ExpectSchemaOfGbakCopy(Rebuilt(), lingers);
  }

  // The answers to `queries` in the clone and the rebuilt database are the
  // source's.
  void ExpectSameAnswers(const std::string& queries) {
    const std::string expected = RunIsql(Path(), queries);
    EXPECT_EQ(RunIsql(Clone(), queries), expected) << "clone";
    EXPECT_EQ(RunIsql(Rebuilt(), queries), expected) << "script";
  }

  TempDir dir_;
  Source source_;
  ProcessResult run_;
  std::string script_;
};

// Databases whose default set is multi-byte or OCTETS: the schema is read
// in that set and the target created with it.
struct CharsetCase {
  const char* charset;
  const char* text;  // a value the set holds, written in UTF-8
};

// Test names in CTest show the set by its name.
void PrintTo(const CharsetCase& c, std::ostream* out) { *out << c.charset; }

class DefaultCharsetFidelityTest : public KindsFidelityTest,
                                   public ::testing::WithParamInterface<CharsetCase> {};

TEST_P(DefaultCharsetFidelityTest, DatabaseOfThisDefaultSetIsCopied) {
  Build({GetParam().charset, 3,
         std::string("create table T (ID integer not null primary key, NAME varchar(10));\n"
                     "insert into T values (1, '") +
             GetParam().text + "');\n"});
  CloneAndReplay();
  ExpectBothCopiesLikeGbak();
  const std::vector<std::string> differences = DataDifferences(dir_.File("gbak.fdb"), Clone());
  EXPECT_TRUE(differences.empty()) << Lines(differences);
}

INSTANTIATE_TEST_SUITE_P(
    MultiByteAndOctets, DefaultCharsetFidelityTest,
    ::testing::Values(CharsetCase{"GBK", "中文"}, CharsetCase{"BIG_5", "中文"},
                      CharsetCase{"SJIS_0208", "日本"}, CharsetCase{"KSC_5601", "한국"},
                      CharsetCase{"GB18030", "中文"}, CharsetCase{"OCTETS", "ab"}),
    [](const ::testing::TestParamInfo<CharsetCase>& info) {
      return std::string(info.param.charset);
    });

TEST_F(KindsFidelityTest, UsageAndDdlPrivilegesAndRolesOfTheirGrantorAreGranted) {
  Build({"UTF8", 3, R"(
create sequence SEQ_A;
create exception EX_A 'boom';
create role R_DEV;
create role R_OPS;
grant usage on sequence SEQ_A to user ALICE;
grant usage on sequence SEQ_A to user BOB;
grant usage on exception EX_A to role R_DEV with grant option;
grant create table to user BOB;
grant alter any procedure to role R_DEV;
grant drop any view to role R_OPS with grant option;
grant create character set to PUBLIC;
grant R_DEV to SYSDBA;
grant R_OPS to user CAROL with admin option;
)"});
  CloneAndReplay();
  ExpectBothCopiesLikeGbak();
  ExpectSameAnswers(
      "select trim(RDB$USER), RDB$USER_TYPE, RDB$PRIVILEGE, RDB$GRANT_OPTION,\n"
      "  trim(RDB$RELATION_NAME), RDB$OBJECT_TYPE from RDB$USER_PRIVILEGES\n"
      "where RDB$OBJECT_TYPE in (7, 13, 14) or RDB$OBJECT_TYPE >= 20 order by 1, 2, 3, 4, 5, 6;\n");
  EXPECT_NE(run_.out.find("\r\nGrant Usage and DDL Privileges\r\n"
                          "  USAGE ON EXCEPTION EX_A [GRANT]\r\n"
                          "  USAGE ON SEQUENCE SEQ_A\r\n"),
            std::string::npos)
      << run_.out;
  EXPECT_NE(script_.find("/* GRANTS (Usage and DDL) */\r\n"
                         "GRANT USAGE ON EXCEPTION EX_A TO ROLE R_DEV WITH GRANT OPTION;\r\n"
                         "GRANT USAGE ON SEQUENCE SEQ_A TO USER ALICE, USER BOB;\r\n"),
            std::string::npos)
      << script_;
}

}  // namespace
}  // namespace tandelo::test

namespace tandelo::test {
namespace {

TEST_F(KindsFidelityTest, MappingsAndFiltersAreCreatedWithTheirComments) {
  Build({"UTF8", 3, R"(
create role R_OPS;
create mapping M_PLUGIN using plugin SRP from user 'jim' to user JAMES;
create mapping M_ANY using any plugin from any user to role R_OPS;
create mapping M_MAP using mapping from group 'adm' to role R_OPS;
create mapping M_STAR using * in OTHER from user X to user;
create mapping "m wide" using any plugin serverwide from any user to user;
create mapping M_IN using plugin SRP in OTHER from any user to user;
declare filter F_DESC input_type 1 output_type -4 entry_point 'desc_filter' module_name 'filterlib';
declare filter "f b" input_type -2 output_type text entry_point 'x' module_name 'it''s';
comment on filter F_DESC is 'described';
)"});
  CloneAndReplay();
  ExpectBothCopiesLikeGbak();
  ExpectSameAnswers(
      "select * from RDB$AUTH_MAPPING order by RDB$MAP_NAME;\n"
      "select RDB$FUNCTION_NAME, RDB$MODULE_NAME, RDB$ENTRYPOINT, RDB$INPUT_SUB_TYPE,\n"
      "  RDB$OUTPUT_SUB_TYPE, cast(RDB$DESCRIPTION as varchar(50)) from RDB$FILTERS order by 1;\n");
  EXPECT_NE(run_.out.find("\r\nDeclare Filters\r\n  F_DESC\r\n  \"f b\"\r\n"), std::string::npos)
      << run_.out;
  EXPECT_NE(run_.out.find("\r\nCreate Mappings\r\n  M_ANY\r\n"), std::string::npos) << run_.out;
}

TEST_F(KindsFidelityTest, DefaultCollationLingerSweepIntervalAndPageBuffersAreKept) {
  Build({"UTF8", 3, R"(
create table BEFORE_ALTER (A varchar(10));
alter character set UTF8 set default collation UNICODE_CI;
create domain D_TEXT varchar(5);
create table AFTER_ALTER (B D_TEXT);
)"});
  for (const std::vector<std::string>& gfix :
       {std::vector<std::string>{"gfix", "-user", "SYSDBA", "-housekeeping", "5000", Path()},
        std::vector<std::string>{"gfix", "-user", "SYSDBA", "-buffers", "300", Path()}}) {
    const ProcessResult set = RunProcess(gfix, CleanEnvironment());
    ASSERT_EQ(set.exit_code, 0) << set.out << set.err;
  }
  // Last: from here on the source stays open a while after every use.
  RunIsql(Path(), "alter database set linger to 30;\ncommit;\n");
  std::filesystem::remove(dir_.File("gbak.fdb"));
  GbakCopy(Path(), dir_.File("gbak.fdb"));
  CloneAndReplay();
  ExpectBothCopiesLikeGbak(/*lingers=*/true);
  // Text columns keep the collation they were made with, before or after
  // the default changed.
  ExpectSameAnswers(
      "select trim(RDB$RELATION_NAME), trim(RDB$FIELD_NAME), RDB$COLLATION_ID from\n"
      "  RDB$RELATION_FIELDS where RDB$SYSTEM_FLAG = 0 order by 1, 2;\n"
      "select RDB$COLLATION_ID from RDB$FIELDS where RDB$FIELD_NAME = 'D_TEXT';\n"
      "select RDB$DEFAULT_COLLATE_NAME from RDB$CHARACTER_SETS\n"
      "  where RDB$CHARACTER_SET_NAME = 'UTF8';\n"
      "select RDB$LINGER from RDB$DATABASE;\n");
  // Only an attachment stores these two: the clone has them, the script
  // names the sweep interval for whoever runs it.
  const std::string properties = "select MON$SWEEP_INTERVAL, MON$PAGE_BUFFERS from MON$DATABASE;\n";
  EXPECT_EQ(RunIsql(Clone(), properties), RunIsql(Path(), properties));
  EXPECT_NE(script_.find("/* DATABASE */\r\nALTER DATABASE SET LINGER TO 30;\r\n"
                         "/* Sweep interval 5000: gfix -housekeeping 5000 */\r\n"),
            std::string::npos)
      << script_;
}

}  // namespace
}  // namespace tandelo::test

namespace tandelo::test {
namespace {

// Triggers of an external engine are declared with their engine and entry
// point, not given an empty body. Firebird 3 loads the module of a
// procedure or function when one is declared, but not that of a trigger, so
// these stand without a module; the one on connect is inactive, or no
// attachment could open the database.
TEST_F(KindsFidelityTest, ExternalEngineTriggersKeepTheirEngineAndEntryPoint) {
  Build({"UTF8", 3, R"(
create table T (ID integer);
set term ^;
create trigger TR_UDR for T active before insert or update position 3
  external name 'absent_module!before_change' engine udr^
create trigger TR_CONNECT inactive on connect
  external name 'absent_module!on_connect!with info' engine udr^
create trigger TR_PSQL for T after delete as begin end^
set term ;^
)"});
  CloneAndReplay();
  ExpectBothCopiesLikeGbak();
  ExpectSameAnswers(
      "select trim(RDB$TRIGGER_NAME), RDB$TRIGGER_TYPE, RDB$TRIGGER_SEQUENCE,\n"
      "  RDB$TRIGGER_INACTIVE, trim(RDB$ENGINE_NAME), trim(RDB$ENTRYPOINT),\n"
      "  cast(RDB$TRIGGER_SOURCE as varchar(100)) from RDB$TRIGGERS\n"
      "where RDB$SYSTEM_FLAG = 0 order by 1;\n");
  EXPECT_NE(script_.find("CREATE TRIGGER TR_UDR FOR T\r\nBEFORE INSERT OR UPDATE POSITION 3\r\n"
                         "EXTERNAL NAME 'absent_module!before_change' ENGINE UDR;\r\n"),
            std::string::npos)
      << script_;
}

}  // namespace
}  // namespace tandelo::test
