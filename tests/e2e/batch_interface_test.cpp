// Rows written through Firebird 4's batch interface, judged by Firebird's
// own isql: where this build writes its target that way (Firebird 4's
// client and a Firebird 4 engine or server), every row and blob of a table
// of several batches arrives byte for byte, and a row the target refuses is
// reported with its values, the rows around it go in, and the commits fall
// after the same rows, as when every row goes alone (-f). Each case runs
// on the embedded engine and through the test server. Where the target
// takes blocks instead (a Firebird 3 build), the pump suites cover them and
// these tests are skipped.
#include <algorithm>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "db/batch_writer.h"
#include "db/client_version.h"
#include "db/connection.h"
#include "tests/e2e/e2e_support.h"
#include "tests/support/test_support.h"
#include "tests/support/test_needs.h"

namespace tandelo::test {
namespace {

constexpr const char* kTable =
    "create table ROWS_T (ID integer not null primary key, NAME varchar(30),\n"
    "  AMOUNT numeric(18,4), DOC blob sub_type 0, NOTE blob sub_type 1";

// `rows` rows. DOC, by ID modulo 8: NULL, empty, one zero byte, 4096 bytes
// (the longest that travels with its row), 4097 and 20000 bytes (blobs of
// their own), and short ones with zero bytes. NOTE: NULL, 5000 characters
// of two bytes each, or a short text beyond ASCII. NAME is longer than 8
// characters only for the IDs in `long_names`.
std::string Rows(int rows, const std::vector<int>& long_names) {
  std::string longs = "0";
  for (const int id : long_names) longs += ", " + std::to_string(id);
  return "set term ^;\n"
         "execute block as declare i integer = 1; begin\n"
         "  while (i <= " + std::to_string(rows) + ") do begin\n"
         "    insert into ROWS_T values (:i,\n"
         "      iif(:i in (" + longs + "), 'Un nom trop long : ' || :i, 'L' || :i || ' é€'),\n"
         "      iif(mod(:i, 11) = 0, null, :i * 1.2345),\n"
         "      decode(mod(:i, 8), 0, null, 1, x'', 2, x'00',\n"
         "        3, x'00' || rpad('', 4094, 'b') || x'00', 4, x'00' || rpad('', 4095, 'c') || x'00',\n"
         "        5, rpad(cast(x'00FF' as blob sub_type 0), 20000, :i), x'00FF00' || :i || x'00'),\n"
         "      decode(mod(:i, 5), 0, rpad('', 5000, 'é'), 1, null,\n"
         "        'Note ' || :i || ' : Ça coûte 5 €'));\n"
         "    i = i + 1; end\n"
         "end^\n"
         "set term ;^\n";
}

// Every value of every row as isql shows it, blobs by length and SHA-256.
constexpr const char* kEveryRow =
    "set list on;\n"
    "select ID, NAME, AMOUNT, octet_length(DOC) DOC_BYTES, crypt_hash(DOC using SHA256) DOC_SHA,\n"
    "  octet_length(NOTE) NOTE_BYTES, crypt_hash(NOTE using SHA256) NOTE_SHA\n"
    "from ROWS_T order by ID;\n";

// One line per transaction that wrote rows: its row count, first and last ID.
constexpr const char* kCommitGroups =
    "set heading off;\n"
    "select count(*), min(ID), max(ID) from ROWS_T group by rdb$record_version order by 2;\n";

// The words of each line isql wrote, joined by "|", one line each.
std::string Words(const std::string& isql_output) {
  std::string lines_out;
  std::istringstream lines(isql_output);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string word, joined;
    while (words >> word) joined += (joined.empty() ? "" : "|") + word;
    if (!joined.empty()) lines_out += joined + "\n";
  }
  return lines_out;
}

struct Place {
  std::string label;
  bool server;
};

// Readable in test names and failure messages.
void PrintTo(const Place& place, std::ostream* out) { *out << place.label; }

// Firebird 4's client only: a build with Firebird 3's has no batch
// interface, and no case of these suites.
std::vector<Place> Places() {
  if (db::BuiltClientMajorVersion() < 4 || db::ClientMajorVersion() < 4) return {};
  return {{"Embedded", false}, {"Server", true}};
}

std::string PlaceName(const ::testing::TestParamInfo<Place>& info) { return info.param.label; }

// Databases on the embedded engine or on the test server, and the runs of
// isql and tandelo on them.
class BatchInterfaceTest {
 protected:
  // Whether this place can be tested: the server's, when it is there.
  bool SetUpPlace(const Place& place) {
    if (place.server) {
      const std::optional<TestServer> server = Server();
      if (!server) return false;
      password_ = server->password;
      files_.emplace(*server);
    }
    return true;
  }

  std::string Database(const std::string& name) {
    return files_ ? files_->Remote(name) : dir_.File(name);
  }

  void Create(const std::string& database, const std::string& script) {
    CreateDatabaseFromScript(database, "UTF8", script, password_);
  }

  std::string Isql(const std::string& database, const std::string& script) {
    return RunIsql(database, script, false, password_);
  }

  ProcessResult Tandelo(std::vector<std::string> args) {
    args.insert(args.end(), {"-u", "SYSDBA"});
    if (!password_.empty()) args.insert(args.end(), {"-p", password_});
    return RunTandelo(args, CleanEnvironment());
  }

  // Whether the writer takes the batch interface for `database`'s server.
  bool TakesBatchInterface(const std::string& database) {
    db::Connection connection;
    connection.SetDatabaseName(database);
    connection.SetUserName("SYSDBA");
    connection.SetPassword(password_);
    connection.Attach();
    return db::BatchWriter::TakesBatchInterface(connection);
  }

  TempDir dir_;
  std::optional<ServerFiles> files_;
  std::string password_;
};

class BatchInterfaceCopyTest : public BatchInterfaceTest,
                               public ::testing::TestWithParam<Place> {};

TEST_P(BatchInterfaceCopyTest, EveryRowAndBlobArrivesByteForByte) {
  TANDELO_NEEDS(TNeed::kServer, SetUpPlace(GetParam()));
  const std::string source = Database("source.fdb");
  const std::string copy = Database("copy.fdb");
  Create(source, std::string(kTable) + ");\ncommit;\n" + Rows(2600, {}));
  ASSERT_TRUE(TakesBatchInterface(source));

  // The blobs are the lengths meant, around the longest that travels with
  // its row.
  EXPECT_EQ(Words(Isql(source,
                       "set heading off;\n"
                       "select count(*), count(DOC), sum(iif(octet_length(DOC) = 0, 1, 0)),\n"
                       "  sum(iif(octet_length(DOC) = 4096, 1, 0)),\n"
                       "  sum(iif(octet_length(DOC) = 4097, 1, 0)), max(octet_length(NOTE))\n"
                       "from ROWS_T;\n")),
            "2600|2275|325|325|325|10000\n");

  const ProcessResult run = Tandelo({"-s", source, "-t", copy});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const std::string rows = Isql(source, kEveryRow);
  EXPECT_EQ(Isql(copy, kEveryRow), rows);
}

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(BatchInterfaceCopyTest);
INSTANTIATE_TEST_SUITE_P(Places, BatchInterfaceCopyTest, ::testing::ValuesIn(Places()), PlaceName);

// Rows the target refuses, by a check constraint or by a NAME longer than
// its column (the engine converts that column's values, and the writer then
// takes blocks for the table: a batch fails such a value outside the rows'
// own failures, without saying how many rows it wrote).
struct RefusalCase {
  std::string label;
  int rows;
  int32_t interval;
  std::vector<int> refused;
  bool by_length;
};

void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.label; }

// A batch of this table holds about 120 rows (two blob columns, a
// megabyte a batch).
const std::vector<RefusalCase> kRefusals = {
    // In the first batch, written while the second is read.
    {"InTheFirstBatch", 600, 10000, {37}, false},
    // Two in one batch, and one in a later batch.
    {"ThreeInTwoBatches", 600, 10000, {40, 90, 450}, false},
    // Batches end where commits fall: after 7, 14 (the 14th row written at
    // ID 15) and so on.
    {"WithACommitEverySevenRows", 40, 7, {10, 11}, false},
    {"ByAValueTooLongForItsColumn", 600, 10000, {37, 450}, true},
};

// The transactions of a copy row by row: a commit after every `interval`
// rows written, and after each refused row; "rows|first|last" each.
std::string ExpectedGroups(int rows, int32_t interval, const std::vector<int>& refused) {
  std::string groups;
  int written = 0, count = 0, first = 0, last = 0;
  auto close = [&] {
    if (count > 0) {
      groups += std::to_string(count) + "|" + std::to_string(first) + "|" + std::to_string(last) +
                "\n";
    }
    count = 0;
  };
  for (int id = 1; id <= rows; ++id) {
    if (std::find(refused.begin(), refused.end(), id) != refused.end()) {
      close();
      continue;
    }
    if (count++ == 0) first = id;
    last = id;
    if (++written % interval == 0) close();
  }
  close();
  return groups;
}

class BatchInterfaceRefusalTest
    : public BatchInterfaceTest,
      public ::testing::TestWithParam<std::tuple<Place, RefusalCase>> {};

TEST_P(BatchInterfaceRefusalTest, RefusedRowIsReportedWithItsValuesAndTheRestGoIn) {
  const auto& [place, c] = GetParam();
  TANDELO_NEEDS(TNeed::kServer, SetUpPlace(place));
  const std::string source = Database("source.fdb");
  const std::string batched = Database("batched.fdb");
  const std::string alone = Database("alone.fdb");
  Create(source, std::string(kTable) + ");\ncommit;\n" + Rows(c.rows, c.refused));
  ASSERT_TRUE(TakesBatchInterface(source));
  std::string target_table;
  if (c.by_length) {
    target_table = kTable;
    target_table.replace(target_table.find("varchar(30)"), 11, "varchar(8)");
    target_table += ");\n";
  } else {
    std::string list;
    for (const int id : c.refused) list += (list.empty() ? "" : ", ") + std::to_string(id);
    target_table = std::string(kTable) + ",\n  constraint REFUSED check (ID not in (" + list + ")));\n";
  }
  Create(batched, target_table);
  Create(alone, target_table);

  const std::string interval = std::to_string(c.interval);
  const ProcessResult run = Tandelo({"-v", "-po", "-s", source, "-t", batched, "-ci", interval});
  const ProcessResult reference = Tandelo({"-v", "-po", "-f", "-s", source, "-t", alone});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(reference.exit_code, 1);
  // The same report of the same rows, each with its values.
  EXPECT_EQ(run.err, reference.err);
  for (const int id : c.refused) {
    const std::string values = "--- source fields values ---\r\nID = " + std::to_string(id) +
                               "\r\nNAME = Un nom trop long : " + std::to_string(id) + "\r\n";
    EXPECT_NE(run.err.find(values), std::string::npos) << run.err;
  }

  std::string others = kEveryRow;
  std::string list = "0";
  for (const int id : c.refused) list += ", " + std::to_string(id);
  others.replace(others.find("order by"), 0, "where ID not in (" + list + ") ");
  const std::string expected = Isql(source, others);
  EXPECT_EQ(Isql(batched, kEveryRow), expected);
  EXPECT_EQ(Isql(alone, kEveryRow), expected);
  EXPECT_EQ(Words(Isql(batched, kCommitGroups)), ExpectedGroups(c.rows, c.interval, c.refused));
}

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(BatchInterfaceRefusalTest);
INSTANTIATE_TEST_SUITE_P(
    Refusals, BatchInterfaceRefusalTest,
    ::testing::Combine(::testing::ValuesIn(Places()), ::testing::ValuesIn(kRefusals)),
    [](const ::testing::TestParamInfo<std::tuple<Place, RefusalCase>>& info) {
      return std::get<0>(info.param).label + "_" + std::get<1>(info.param).label;
    });

}  // namespace
}  // namespace tandelo::test
