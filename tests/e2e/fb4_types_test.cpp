// Firebird 4's types (INT128, NUMERIC and DECIMAL of up to 38 digits,
// DECFLOAT, the time-zone types, BINARY and VARBINARY) in columns, a
// domain, a procedure's parameters and a function's arguments, copied from
// the Firebird 4 server onto itself: against gbak's copy, by Firebird 4's
// own `isql -x` and by every value as the server writes it in text; the
// scripts of the same run; pump-only; the report of a refused row; the
// census; and a Firebird 3 target, which is told what it cannot hold.
//
// Each lane copies through its own client. Firebird 4's carries the values
// in their own form; Firebird 3's knows none of these types, and the copy
// asks the server for them as text, which keeps every one exact.
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/program.h"
#include "clone/census_step.h"
#include "clone/clone_run.h"
#include "db/client_version.h"
#include "db/connection.h"
#include "db/server_version.h"
#include "db/statement.h"
#include "db/transaction.h"
#include "tests/e2e/e2e_support.h"
#include "tests/support/test_support.h"
#include "tests/support/test_needs.h"

namespace tandelo::test {
namespace {

// Every value of the fixture's table as the server writes it in text, the
// instants of the zoned values in UTC beside them, the bytes of the binary
// ones in hexadecimal (isql's own form) and the blob by length and digest.
constexpr const char* kRowsQuery = R"(
set list on;
select ID, cast(I128 as varchar(60)) I128, cast(N38 as varchar(60)) N38,
  cast(D38 as varchar(60)) D38, cast(N20 as varchar(60)) N20, cast(N18 as varchar(60)) N18,
  cast(DF16 as varchar(60)) DF16, cast(DF34 as varchar(60)) DF34,
  cast(AMOUNT as varchar(60)) AMOUNT,
  cast(T_TZ as varchar(60)) T_TZ, cast(T_TZ at time zone 'UTC' as varchar(60)) T_UTC,
  cast(TS_TZ as varchar(60)) TS_TZ, cast(TS_TZ at time zone 'UTC' as varchar(60)) TS_UTC,
  cast(STAMP as varchar(60)) STAMP, BIN, VBIN, octet_length(NOTE) NOTE_LENGTH,
  crypt_hash(NOTE using SHA256) NOTE_HASH
from T_TYPES order by ID;
select gen_id(S_TYPES, 0) S_TYPES from RDB$DATABASE;
)";

class Fb4TypesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = Fb4Server();
    TANDELO_NEEDS(::tandelo::test::TNeed::kFirebird4Server, server_ && Fb4Tool({}));
    files_.emplace(*server_);
    tools_.emplace(*server_);
    source_ = files_->Remote("types_source.fdb");
    Fb4Isql("", CreateDatabase(source_) + FixtureScript("fb4_types_schema.sql") + "commit;\n");
    ASSERT_FALSE(HasFailure()) << "the source could not be built";
  }

  std::string CreateDatabase(const std::string& database) const {
    return "create database " + SqlLiteral(database) + " user SYSDBA password " +
           SqlLiteral(server_->password) + " default character set UTF8;\n";
  }

  std::string Fb4(const std::vector<std::string>& argv) { return tools_->Run(argv); }
  std::string Fb4Isql(const std::string& database, const std::string& script) {
    return tools_->Isql(database, script);
  }

  // gbak's copy on the same server: a backup by Firebird 4's gbak restored
  // by it; with `metadata_only` the schema alone.
  void GbakCopy(const std::string& copy, bool metadata_only = false) {
    const std::string credentials = " -user SYSDBA -password " + ShellQuote(server_->password);
    const std::string command = "set -o pipefail; gbak -b" + credentials +
                                (metadata_only ? " -m " : " ") + ShellQuote(source_) +
                                " stdout | gbak -c" + credentials + " stdin " + ShellQuote(copy);
    const ProcessResult result = RunProcess(*Fb4Tool({"bash", "-c", command}), CleanEnvironment());
    ASSERT_EQ(result.exit_code, 0) << Masked(command + "\n" + result.out + result.err,
                                             server_->password);
  }

  std::string Schema(const std::string& database) {
    return ComparableSchema(database, server_->password, *Fb4Tool({"isql-fb"}));
  }

  std::string Rows(const std::string& database) { return Fb4Isql(database, kRowsQuery); }

  // Runs tandelo with the server's SYSDBA on both sides.
  ProcessResult Tandelo(std::vector<std::string> args) {
    args.insert(args.end(), {"-u", "SYSDBA", "-p", server_->password});
    return RunTandelo(args, CleanEnvironment());
  }

  std::optional<TestServer> server_;
  std::optional<ServerFiles> files_;
  std::optional<Fb4Tools> tools_;
  TempDir dir_;
  std::string source_;
};

TEST_F(Fb4TypesTest, CopyHoldsWhatGbaksCopyHoldsAndSoDoItsScripts) {
  const std::string gbak_copy = files_->Remote("types_gbak.fdb");
  GbakCopy(gbak_copy);
  const std::string copy = files_->Remote("types_copy.fdb");
  const std::string extract = dir_.File("types.sql"), dump = dir_.File("types.ddl");
  const ProcessResult run = Tandelo({"-v", "-s", source_, "-t", copy, "-x", extract, "-d", dump});
  ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
  // Nothing refused, and the census found the copy whole.
  EXPECT_EQ(run.err, "");

  const std::string schema = Schema(gbak_copy);
  for (const char* type : {"INT128", "NUMERIC(38, 4)", "DECIMAL(38, 0)", "DECFLOAT(16)",
                           "DECFLOAT(34)", "TIME WITH TIME ZONE", "TIMESTAMP WITH TIME ZONE",
                           "BINARY(4)", "VARBINARY(256)"})
    EXPECT_NE(schema.find(type), std::string::npos) << type << " is not in\n" << schema;
  EXPECT_EQ(TextDifference(schema, Schema(copy)), "");
  const std::string rows = Rows(source_);
  EXPECT_NE(rows.find("-170141183460469231731687303715884105728"), std::string::npos) << rows;
  EXPECT_EQ(TextDifference(rows, Rows(gbak_copy)), "");
  EXPECT_EQ(TextDifference(rows, Rows(copy)), "");

  // Both scripts rebuild the same schema on the Firebird 4 server.
  const std::string from_extract = files_->Remote("types_extract.fdb");
  Fb4Isql("", CreateDatabase(from_extract));
  Fb4Isql(from_extract, ReadWholeFile(extract));
  const std::string from_dump = files_->Remote("types_dump.fdb");
  Fb4Isql("", ScriptAsIsqlInput(ReadWholeFile(dump), CreateDatabase(from_dump)));
  ASSERT_FALSE(HasFailure());
  EXPECT_EQ(TextDifference(schema, Schema(from_extract)), "");
  EXPECT_EQ(TextDifference(schema, Schema(from_dump)), "");
}

TEST_F(Fb4TypesTest, PumpOnlyFillsTheSchemaGbakMade) {
  const std::string target = files_->Remote("types_schema.fdb");
  GbakCopy(target, /*metadata_only=*/true);
  const ProcessResult run = Tandelo({"-v", "-po", "-s", source_, "-t", target});
  ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(TextDifference(Rows(source_), Rows(target)), "");
}

// The report of a refused row shows each value as the server writes it in
// text: all the digits of an INT128 and a DECFLOAT, the sign of a zero, the
// specials, a time with its region or offset, the bytes of a binary value.
TEST_F(Fb4TypesTest, RefusedRowsAreReportedWithEveryDigitAndTheirZones) {
  const std::string target = files_->Remote("types_refusing.fdb");
  GbakCopy(target, /*metadata_only=*/true);
  Fb4Isql(target, "alter table T_TYPES add constraint CK_REFUSED check (ID not in (1, 4, 5));\n"
                  "commit;\n");
  const ProcessResult run = Tandelo({"-v", "-po", "-s", source_, "-t", target});
  EXPECT_EQ(run.exit_code, 1) << run.out << run.err;

  std::string every_byte;
  static constexpr char kDigits[] = "0123456789ABCDEF";
  for (int byte = 0; byte < 256; ++byte) every_byte += {kDigits[byte >> 4], kDigits[byte & 15]};
  const std::string no_numbers =
      "I128 = \r\nN38 = \r\nD38 = \r\nN20 = \r\nN18 = \r\n";
  const std::string no_times = "T_TZ = \r\nTS_TZ = \r\nSTAMP = \r\nBIN = \r\nVBIN = \r\n";
  const std::string reports[] = {
      "--- source fields values ---\r\n"
      "ID = 1\r\n"
      "I128 = -170141183460469231731687303715884105728\r\n"
      "N38 = -17014118346046923173168730371588410.5728\r\n"
      "D38 = -99999999999999999999999999999999999999\r\n"
      "N20 = -99999999999999999.999\r\n"
      "N18 = -92233720368547758.08\r\n"
      "DF16 = -9.999999999999999E+384\r\n"
      "DF34 = -9.999999999999999999999999999999999E+6144\r\n"
      "AMOUNT = -0\r\n"
      "T_TZ = 12:34:56.1234 America/Sao_Paulo\r\n"
      "TS_TZ = 2024-02-29 23:59:59.9999 America/Sao_Paulo\r\n"
      "STAMP = 0001-01-01 00:00:00.0000 -05:30\r\n"
      "BIN = 00FF7F80\r\n"
      "VBIN = " + every_byte + "\r\n"
      "NOTE = [BLOB]\r\n"
      "--- rolling back record and continue ---\r\n",
      "--- source fields values ---\r\nID = 4\r\n" + no_numbers +
          "DF16 = -0\r\nDF34 = Infinity\r\nAMOUNT = -Infinity\r\n" + no_times +
          "NOTE = [BLOB]\r\n--- rolling back record and continue ---\r\n",
      "--- source fields values ---\r\nID = 5\r\n" + no_numbers +
          "DF16 = NaN\r\nDF34 = sNaN\r\nAMOUNT = -NaN\r\n" + no_times +
          "NOTE = [BLOB]\r\n--- rolling back record and continue ---\r\n",
  };
  for (const std::string& report : reports)
    EXPECT_NE(run.err.find(report), std::string::npos) << "not reported:\n"
                                                       << report << "in:\n"
                                                       << run.err;
  const std::string end = "Census: Table T_TYPES: rows: source 300, copy 297\r\n"
                          "--- 4 error(s) ! ---\r\n";
  EXPECT_TRUE(run.err.ends_with(end)) << run.err;
}

TEST_F(Fb4TypesTest, CensusNamesAColumnWhoseTypeTheCopyChanged) {
  const std::string copy = files_->Remote("types_census.fdb");
  SetBeforeCensusHook([](db::Connection& target) {
    db::Transaction transaction(target, db::TransactionOptions::ReadCommittedWrite());
    db::ExecuteImmediate(transaction, "alter table T_TYPES alter DF16 type decfloat(34)");
    transaction.Commit();
  });
  CloneSettings settings;
  settings.SourceDatabase = {source_, "SYSDBA", server_->password};
  settings.TargetDatabase = {copy, "SYSDBA", server_->password};
  settings.Verbose = true;
  std::ostringstream out, err;
  const bool succeeded = CloneDatabase(settings, Console{out, err}).succeeded;
  SetBeforeCensusHook({});
  EXPECT_FALSE(succeeded);
  EXPECT_EQ(err.str(),
            "Census: Column T_TYPES.DF16: field type: source 24, copy 25\r\n"
            "Census: Column T_TYPES.DF16: length: source 8, copy 16\r\n"
            "Census: Column T_TYPES.DF16: precision: source 16, copy 34\r\n"
            "--- 3 error(s) ! ---\r\n");
}

// A time its region passes twice (New York's 01:30 on the day its clocks
// go back) reads as text the same both times. Firebird 4's client carries
// the instant itself; through Firebird 3's, which reads such values as
// text, the copy names the column and does nothing.
TEST_F(Fb4TypesTest, ALocalTimeItsRegionPassesTwiceKeepsItsInstantOrIsNamed) {
  Fb4Isql(source_,
          "insert into T_TYPES (ID, TS_TZ) values (301, timestamp '2023-11-05 06:30:00 UTC' "
          "at time zone 'America/New_York');\ncommit;\n");
  const std::string copy = files_->Remote("types_twice.fdb");
  const ProcessResult run = Tandelo({"-v", "-s", source_, "-t", copy});
  if (db::ClientMajorVersion() >= 4) {
    ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
    EXPECT_EQ(run.err, "");
    const std::string rows = Rows(source_);
    EXPECT_NE(rows.find("2023-11-05 06:30:00.0000 UTC"), std::string::npos) << rows;
    EXPECT_EQ(TextDifference(rows, Rows(copy)), "");
    return;
  }
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err, "");
  const std::string line = "The client library " + db::ClientVersion() +
                           " reads a time with a time zone as its local time, which the region "
                           "passes twice for a value of T_TYPES.TS_TZ: the copy would hold the "
                           "other instant, so nothing was done (Tandelo built with Firebird 4's "
                           "client copies it).\r\n";
  EXPECT_TRUE(run.out.ends_with("\r\n" + line)) << run.out;
  EXPECT_EQ(run.out.find("Create Target"), std::string::npos) << run.out;
  const std::string path = copy.substr(copy.find(':') + 1);
  EXPECT_FALSE(std::filesystem::exists(path)) << path;
}

// What this build's client reads is what the server writes in text, value
// for value (through Firebird 3's client, the server's own text).
TEST_F(Fb4TypesTest, EveryValueReadsAsTheServerWritesItInText) {
  const char* columns[] = {"I128", "N38", "D38", "N20", "N18", "DF16",
                           "DF34", "AMOUNT", "T_TZ", "TS_TZ", "STAMP"};
  std::string sql = "select ID";
  for (const char* column : columns)
    sql += std::string(", ") + column + ", cast(" + column + " as varchar(60))";
  db::Connection connection;
  connection.SetDatabaseName(source_);
  connection.SetUserName("SYSDBA");
  connection.SetPassword(server_->password);
  connection.Attach();
  db::Transaction transaction(connection, db::TransactionOptions::ReadOnlySnapshot());
  db::Statement rows(transaction);
  rows.SetSQL(sql + " from T_TYPES order by ID");
  int count = 0;
  for (rows.Open(); !rows.Eof(); rows.Next(), ++count)
    for (int i = 1; i < rows.ColumnCount(); i += 2)
      EXPECT_EQ(rows.AsString(i), rows.AsString(i + 1))
          << columns[i / 2] << " of row " << rows.AsString(0);
  EXPECT_EQ(count, 300);
}

// BINARY and VARBINARY are texts of OCTETS, which Firebird 3 holds under that
// name: a source with them and no type Firebird 3 lacks is copied there.
TEST_F(Fb4TypesTest, BinaryReachesFirebird3AsTextOfOctets) {
  const std::optional<TestServer> fb3 = Fb3Server();
  TANDELO_NEEDS(::tandelo::test::TNeed::kFirebird3Server, fb3.has_value());
  const std::string schema = R"(
create domain D_KEY as binary(2);
create table T_BYTES (ID integer not null primary key, K D_KEY, BIN binary(4),
  VBIN varbinary(8));
insert into T_BYTES values (1, x'00FF', x'00FF7F80', x'0001FEFF');
insert into T_BYTES values (2, x'0000', x'00000000', x'');
set term ^;
create procedure P_BYTES (A varbinary(8)) returns (B binary(3)) as begin b = a; suspend; end^
set term ;^
)";
  const std::string source = files_->Remote("bytes_source.fdb");
  Fb4Isql("", CreateDatabase(source) + schema + "commit;\n");
  ServerFiles fb3_files(*fb3);
  // What a Firebird 3 user writes for the same fields.
  const std::string reference = fb3_files.Remote("bytes_reference.fdb");
  std::string spelled = std::regex_replace(
      schema, std::regex(R"(\bvarbinary\((\d+)\))"), "varchar($1) character set octets");
  spelled = std::regex_replace(spelled, std::regex(R"(\bbinary\((\d+)\))"),
                               "char($1) character set octets");
  CreateDatabaseFromScript(reference, "UTF8", spelled, fb3->password);
  ASSERT_FALSE(HasFailure());

  const std::string copy = fb3_files.Remote("bytes_copy.fdb");
  const ProcessResult run = RunTandelo({"-v", "-s", source, "-t", copy, "-u", "SYSDBA", "-sp",
                                        server_->password, "-tp", fb3->password},
                                       CleanEnvironment());
  ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(TextDifference(ComparableSchema(reference, fb3->password),
                           ComparableSchema(copy, fb3->password)),
            "");
  const std::string rows = "set list on;\nselect * from T_BYTES order by ID;\n";
  EXPECT_EQ(RunIsql(copy, rows, false, fb3->password),
            RunIsql(reference, rows, false, fb3->password));
}

// A Firebird 3 target: every field whose type Firebird 3 lacks is named,
// one line each, before anything is created there.
TEST_F(Fb4TypesTest, Firebird3TargetIsToldEveryFieldItCannotHold) {
  const std::optional<TestServer> fb3 = Fb3Server();
  TANDELO_NEEDS(::tandelo::test::TNeed::kFirebird3Server, fb3.has_value());
  ServerFiles fb3_files(*fb3);
  const std::string target = fb3_files.Remote("types_downgrade.fdb");
  const ProcessResult run =
      RunTandelo({"-s", source_, "-t", target, "-u", "SYSDBA", "-sp", server_->password, "-tp",
                  fb3->password},
                 CleanEnvironment());
  EXPECT_EQ(run.exit_code, 1);
  const std::string fb3_version = db::AskServerVersion(target, "SYSDBA", fb3->password).text;
  EXPECT_EQ(run.out,
            "Domain D_AMOUNT: DECFLOAT(34)\r\n"
            "Domain D_WHEN: TIMESTAMP WITH TIME ZONE\r\n"
            "Column I128 of T_TYPES: INT128\r\n"
            "Column N38 of T_TYPES: NUMERIC(38,4)\r\n"
            "Column D38 of T_TYPES: DECIMAL(38,0)\r\n"
            "Column N20 of T_TYPES: NUMERIC(20,3)\r\n"
            "Column DF16 of T_TYPES: DECFLOAT(16)\r\n"
            "Column DF34 of T_TYPES: DECFLOAT(34)\r\n"
            "Column AMOUNT of T_TYPES: DECFLOAT(34)\r\n"
            "Column T_TZ of T_TYPES: TIME WITH TIME ZONE\r\n"
            "Column TS_TZ of T_TYPES: TIMESTAMP WITH TIME ZONE\r\n"
            "Column STAMP of T_TYPES: TIMESTAMP WITH TIME ZONE\r\n"
            "Input parameter A of P_TYPES: INT128\r\n"
            "Input parameter B of P_TYPES: NUMERIC(38,2)\r\n"
            "Input parameter C of P_TYPES: DECFLOAT(16)\r\n"
            "Input parameter D of P_TYPES: DECFLOAT(34)\r\n"
            "Input parameter E of P_TYPES: TIME WITH TIME ZONE\r\n"
            "Input parameter F of P_TYPES: TIMESTAMP WITH TIME ZONE\r\n"
            "Output parameter R of P_TYPES: TIMESTAMP WITH TIME ZONE\r\n"
            "Output parameter S of P_TYPES: DECIMAL(30,5)\r\n"
            "Argument A of F_TYPES: DECFLOAT(34)\r\n"
            "Argument B of F_TYPES: TIMESTAMP WITH TIME ZONE\r\n"
            "Argument D of F_TYPES: NUMERIC(25,0)\r\n"
            "Result of F_TYPES: INT128\r\n"
            "The server of the target database " + target + " is " + fb3_version +
                ", which cannot hold 24 object(s) of the source named above: nothing was "
                "created.\r\n");
  const std::string path = target.substr(target.find(':') + 1);
  EXPECT_FALSE(std::filesystem::exists(path)) << path;
}

}  // namespace
}  // namespace tandelo::test
