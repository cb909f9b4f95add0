// Compare mode (-cmp) proves two databases equal or names each difference:
// pairs that hold the same thing say nothing and exit 0, whoever made the
// copy; a pair that differs in one thing reports exactly that one line on
// standard error and exits 1; neither database is changed.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "db/client_version.h"
#include "db/connection.h"
#include "db/statement.h"
#include "db/transaction.h"
#include "tests/e2e/e2e_sources.h"
#include "tests/e2e/e2e_support.h"
#include "tests/support/raw_session.h"
#include "tests/support/test_support.h"
#include "tests/support/test_needs.h"

namespace tandelo::test {
namespace {

// Builds the one database the suite compares, with data shaped for the cases below. NO_KEY holds
// the same row twice, so losing one must show as one missing row. NO_KEY_BLOB has two rows alike
// but for their blob. WORDS has keys whose collation order (a, B, c, é) differs from their byte
// order (B, a, c, é). COLLATED stays empty, so changing its column touches the catalogue and no
// rows. Row 2 of T has an empty string in S and row 3 a null, which must not count as equal.
constexpr const char* kSchema =
    "create generator G_ONE;\n"
    "set generator G_ONE to 77;\n"
    "create role READER;\n"
    "create table T (\n"
    "  ID integer not null primary key,\n"
    "  S varchar(10),\n"
    "  F char(4) character set WIN1252,\n"
    "  N varchar(10) character set UTF8 collate UNICODE,\n"
    "  B blob sub_type 0,\n"
    "  A integer [1:3]\n"
    ");\n"
    "create table NO_KEY (N integer, M varchar(5));\n"
    "create table NO_KEY_BLOB (N integer, B blob sub_type text);\n"
    "create table COLLATED (ID integer, C varchar(10) character set UTF8 collate UNICODE);\n"
    "create table WORDS (\n"
    "  W varchar(5) character set UTF8 not null primary key collate UNICODE_CI\n"
    ");\n"
    "create index IX_T_S on T (S);\n"
    "grant select on T to READER;\n"
    "insert into T (ID, S, F, N, B) values (1, 'one', 'été', 'Ünï', x'000102');\n"
    "insert into T (ID, S, F, N, B) values (2, '', null, null, '');\n"
    "insert into T (ID, S, F, N, B) values (3, null, 'x', 'z', null);\n"
    "insert into NO_KEY values (1, 'a');\n"
    "insert into NO_KEY values (1, 'a');\n"
    "insert into NO_KEY values (2, null);\n"
    "insert into NO_KEY_BLOB values (1, 'x');\n"
    "insert into NO_KEY_BLOB values (1, 'y');\n"
    "insert into WORDS values ('a');\n"
    "insert into WORDS values ('B');\n"
    "insert into WORDS values ('é');\n"
    "insert into WORDS values ('c');\n";

// Builds the original once for the suite. Tests change only copies of it, so a test added here
// must not write to Original(), or the others would compare against a moved baseline.
class CompareModeTest : public ::testing::Test {
 protected:
  // The order matters: Original() reads dir_, and the arrays can only be filled once the script
  // has created T and its rows. The script's inserts leave A out.
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    CreateDatabaseFromScript(Original(), "UTF8", kSchema);
    FillArrays(Original(), "", "T", {"A"}, "UTF8");
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  static std::string Original() { return dir_->File("original.fdb"); }

  // A copy of the original's file with `change` applied; no attachment to
  // the original is open while it is copied.
  static std::string ChangedCopy(const std::string& change) {
    // The counter is raised before use, giving copy1.fdb, copy2.fdb and so on. It is shared by the
    // whole suite, as the directory is, because copy_file throws when its target already exists.
    const std::string copy = dir_->File("copy" + std::to_string(++copies_) + ".fdb");
    std::filesystem::copy_file(Original(), copy);
    // The character set is named first because changes hold letters beyond ASCII, such as 'Üni'.
    // An empty change skips isql altogether, which leaves the copy byte for byte the original.
    if (!change.empty()) RunIsql(copy, "set names UTF8;\n" + change + "\ncommit;\n");
    return copy;
  }

  // The first database is what the messages call the source, the second what they call the copy.
  // Extra options go after -cmp.
  static ProcessResult Compare(const std::string& a, const std::string& b,
                               std::vector<std::string> more = {}) {
    std::vector<std::string> args = {"-s", a, "-t", b, "-u", "SYSDBA", "-cmp"};
    args.insert(args.end(), more.begin(), more.end());
    return RunTandelo(args, CleanEnvironment());
  }

  static inline TempDir* dir_ = nullptr;
  static inline int copies_ = 0;
};

// Sets the second element of row 1's array A to 0: one element changed.
void ChangeOneArrayElement(const std::string& database) {
  RawSession session(database, "SYSDBA", "", "UTF8");
  const RawArray array = session.LookUpArray("T", "A");
  std::string content = session.GetArray("T", "A", "ID = 1");
  // Three integers of 4 bytes make 12. The check keeps the fill below inside the string; when it
  // fails, it leaves only this function, not the calling test.
  ASSERT_EQ(content.size(), 12u);
  // Bytes 4 to 7 are the second integer. Zero bytes read as 0 in either byte order, and the case
  // relies on the element having held something else before.
  std::fill(content.begin() + 4, content.begin() + 8, '\0');
  session.Execute("update T set A = ? where ID = 1", {session.PutArray(array, content)});
  // Compare runs in a process of its own and would not see the new array before the commit.
  session.Commit();
}

TEST_F(CompareModeTest, EqualPairsSayNothing) {
  const std::string tandelo_copy = dir_->File("tandelo_copy.fdb");
  const ProcessResult copied =
      RunTandelo({"-s", Original(), "-t", tandelo_copy, "-u", "SYSDBA"}, CleanEnvironment());
  ASSERT_EQ(copied.exit_code, 0) << copied.out << copied.err;
  const std::string restored = dir_->File("gbak_copy.fdb");
  GbakCopy(Original(), restored);
  // A fatal failure inside GbakCopy returns only from that helper, so the test has to stop itself
  // here rather than compare with a copy that was never finished.
  ASSERT_FALSE(HasFailure());
  // Taken after the copies are made, so the check at the end judges the comparisons alone.
  const DatabaseSnapshot before = TakeSnapshot(Original());
  for (const std::string& copy : {ChangedCopy(""), tandelo_copy, restored}) {
    SCOPED_TRACE(copy);
    const ProcessResult run = Compare(Original(), copy);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, "");
  }
  EXPECT_EQ(TakeSnapshot(Original()), before);
}

TEST_F(CompareModeTest, EachDifferenceIsItsOneLine) {
  // Each err is the whole of standard error, CR LF included. Positions count from 1: x'000102'
  // against x'000103' differ from byte 3, and against x'00010200' from byte 4, where the shorter
  // blob has ended. Rows without a key are named by their plain columns, so the two NO_KEY_BLOB
  // rows are both N=1 and their blobs can only be reported as a group.
  const struct {
    const char* label;
    std::string change;
    std::string err;
  } cases[] = {
      {"changed value", "update T set S = 'onf' where ID = 1;",
       "Compare: Table T, row ID=1: column S: source 'one', copy 'onf'\r\n"},
      {"changed character", "update T set N = 'Üni' where ID = 1;",
       "Compare: Table T, row ID=1: column N: source 'Ünï', copy 'Üni'\r\n"},
      {"value made null", "update T set S = null where ID = 2;",
       "Compare: Table T, row ID=2: column S: source '', copy null\r\n"},
      {"row missing", "delete from T where ID = 3;",
       "Compare: Table T, row ID=3 is missing in the copy\r\n"},
      {"row added", "insert into T (ID, S) values (4, 'four');",
       "Compare: Table T, row ID=4 is in the copy only\r\n"},
      // Collated keys: both sides are merged in the order of their bytes.
      {"row of a collated key missing", "delete from WORDS where W = 'c';",
       "Compare: Table WORDS, row W='c' is missing in the copy\r\n"},
      {"row of a collated key added", "insert into WORDS values ('D');",
       "Compare: Table WORDS, row W='D' is in the copy only\r\n"},
      {"one byte of a blob", "update T set B = x'000103' where ID = 1;",
       "Compare: Table T, row ID=1: column B: source and copy differ from byte 3\r\n"},
      {"a blob made longer", "update T set B = x'00010200' where ID = 1;",
       "Compare: Table T, row ID=1: column B: source and copy differ from byte 4\r\n"},
      {"one duplicate row missing", "delete from NO_KEY where M = 'a' rows 1;",
       "Compare: Table NO_KEY, row N=1, M='a' is missing in the copy\r\n"},
      {"a row without key changed in its blob",
       "update NO_KEY_BLOB set B = 'z' where cast(B as varchar(5)) = 'y';",
       "Compare: Table NO_KEY_BLOB, row N=1: the blobs or arrays of its 2 rows differ\r\n"},
      {"generator off by one", "set generator G_ONE to 78;",
       "Census: Generator G_ONE: value: source 77, copy 78\r\n"},
      {"index missing", "drop index IX_T_S;", "Census: Index IX_T_S is missing in the copy\r\n"},
      {"grant missing", "revoke select on T from READER;",
       "Census: Privilege S on table T to role READER is missing in the copy\r\n"},
      {"column collation changed",
       "alter table COLLATED drop C;\n"
       "alter table COLLATED add C varchar(10) character set UTF8 collate UNICODE_CI;",
       "Census: Column COLLATED.C: collation: source UNICODE, copy UNICODE_CI\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Every case starts from a fresh copy, so changes do not add up and one expected line is
    // enough.
    const ProcessResult run = Compare(Original(), ChangedCopy(c.change));
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out, "");
  }
  // One element of an array, which SQL cannot write alone.
  const std::string copy = ChangedCopy("");
  ChangeOneArrayElement(copy);
  const ProcessResult run = Compare(Original(), copy);
  EXPECT_EQ(run.exit_code, 1);
  // A is declared [1:3], so its second integer is also element 2 by its subscript.
  EXPECT_EQ(run.err,
            "Compare: Table T, row ID=1: column A: source and copy differ from element 2\r\n");
}

// Past -fr lines of one table, the rest of its differences are counted;
// the next table has lines of its own again. -v shows each table as a copy
// does, on standard output.
TEST_F(CompareModeTest, DifferencesPastTheLimitAreCounted) {
  // All three rows of T change: 'one' becomes 'xone', while the empty string and the null both
  // become 'x'. Without coalesce, 'x' || null would stay null and row 3 would still be equal.
  // NO_KEY loses its three rows.
  const std::string copy = ChangedCopy(
      "update T set S = 'x' || coalesce(S, '');\n"
      "delete from NO_KEY;");
  const ProcessResult run = Compare(Original(), copy, {"-fr", "1", "-v"});
  EXPECT_EQ(run.exit_code, 1);
  // With a limit of 1, three differences give one line and a count of 2 for each table. NO_KEY
  // comes before T although T was changed first.
  EXPECT_EQ(run.err,
            "Compare: Table NO_KEY, row N=1, M='a' is missing in the copy\r\n"
            "Compare: Table NO_KEY: 2 more difference(s)\r\n"
            "Compare: Table T, row ID=1: column S: source 'one', copy 'xone'\r\n"
            "Compare: Table T: 2 more difference(s)\r\n");
  // The record counts are those of the source: NO_KEY shows 3 although its copy is empty.
  EXPECT_EQ(run.out,
            "Compare Catalogues\r\n"
            "\r\nCompare Rows\r\n"
            "  Table COLLATED\r\n    0 records\r\r\n"
            "  Table NO_KEY\r\n    3 records\r\r\n"
            "  Table NO_KEY_BLOB\r\n    2 records\r\r\n"
            "  Table T\r\n    3 records\r\r\n"
            "  Table WORDS\r\n    4 records\r\r\n");
}

// A copy on Firebird 4 of a Firebird 3 database compares equal: text as
// characters, every value as it was.
TEST(CompareModeAcrossVersionsTest, AFirebird4CopyOfAFirebird3SourceIsEqual) {
  const std::optional<TestServer> fb4 = Fb4Server();
  TANDELO_NEEDS(::tandelo::test::TNeed::kFirebird4Server, fb4.has_value());
  TempDir dir;
  std::string source = dir.File("source.fdb");
  // Stays empty while the source is a local file; it is set only when the source lives on a
  // server, and decides below whether -sp is passed.
  std::string source_password;
  // Declared outside the branch so that it outlives it: the remote source is still needed for the
  // copy and the comparison.
  std::unique_ptr<ServerFiles> fb3_files;
  if (db::ClientMajorVersion() >= 4) {
    // Firebird 4's client: the Firebird 3 source lives on its server.
    const std::optional<TestServer> fb3 = Fb3Server();
    TANDELO_NEEDS(::tandelo::test::TNeed::kFirebird3Server, fb3.has_value());
    fb3_files = std::make_unique<ServerFiles>(*fb3);
    source = fb3_files->Remote("compare_source.fdb");
    source_password = fb3->password;
  }
  CreateDatabaseFromScript(source, "UTF8", kSchema, source_password);
  FillArrays(source, source_password, "T", {"A"}, "UTF8");
  ServerFiles fb4_files(*fb4);
  const std::string copy = fb4_files.Remote("compare_copy.fdb");
  std::vector<std::string> args = {"-s", source, "-t", copy, "-u", "SYSDBA", "-tp",
                                   fb4->password};
  if (!source_password.empty()) args.insert(args.end(), {"-sp", source_password});
  const ProcessResult copied = RunTandelo(args, CleanEnvironment());
  ASSERT_EQ(copied.exit_code, 0) << copied.out << copied.err;
  // The comparison reuses the arguments of the copy run, so both runs name the same pair with the
  // same passwords.
  args.push_back("-cmp");
  const ProcessResult run = RunTandelo(args, CleanEnvironment());
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, "");
}

}  // namespace
}  // namespace tandelo::test
