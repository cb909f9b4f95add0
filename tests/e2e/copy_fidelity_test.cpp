// Tandelo's copies of real databases against the copies gbak makes of the
// same sources: the same schema as `isql -x` shows it, the same rows with the
// same values (blobs and arrays by content), the same generator values, and
// a source left as it was. Each source is copied twice: a full clone into a
// new database, and a pump-only run into a database restored from a
// metadata-only backup.
//
// Sources and what they cover:
//  - employee: Firebird's example database, default character set NONE:
//    domains with checks and defaults, computed columns, an array column,
//    text blobs, primary, unique and cascading foreign keys (two tables
//    referencing each other, and a table referencing itself), indices, checks
//    with sub-selects, a view, triggers, selectable and executable
//    procedures calling each other, exceptions, generators, grants to PUBLIC.
//  - hard: fixtures/hard_schema.sql on UTF8 (see there): names that are
//    keywords, lower and mixed case, with blanks, with a double quote, with
//    non-ASCII letters; every data type; domains with checks, defaults,
//    collations and arrays; WIN1252, ISO8859_1, OCTETS and NONE columns; blobs
//    of 0 bytes to 3 MB and NULL; arrays of seven element kinds; 100,000 rows
//    in one table; descending, unique, inactive and expression indices;
//    foreign keys with every rule, a self-reference and two columns; views on
//    views and a view with a trigger; procedures calling one later in name
//    order; exceptions; generators at 5000000000 and below zero; external
//    functions passing arguments every way; roles and grants to users, roles,
//    procedures, triggers, views, functions and packages, on columns, with
//    grant and admin option; the Firebird 3 kinds: booleans, an identity
//    column, a sequence with a step, a collation of our own, temporary
//    tables, PSQL functions, a package, database and DDL triggers, comments.
//  - single-byte: fixtures/single_byte_schema.sql, default character set
//    WIN1252, with accented names and texts, a UTF8 column holding letters
//    WIN1252 lacks, an ISO8859_1 domain, a collation of the default set, a
//    view column typed by an expression with a literal, a computed column
//    typed by a collated one, and a table with a gap in its column positions.
//  - gbk: fixtures/gbk_schema.sql, default character set GBK: the
//    GBK_UNICODE collation on every kind of text column, the other
//    multi-byte sets, and an exception message of a UTF8 client's bytes.
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/e2e_sources.h"
#include "tests/e2e/e2e_support.h"
#include "tests/support/test_support.h"

namespace tandelo::test {
namespace {

struct SourceKind {
  const char* name;
  std::function<void(const std::string&)> build;
  // What the census of a full clone still reports, line by line: what the
  // copy is known to lack. Each entry goes once the copy learns it.
  std::vector<std::string> known_census_lines = {};
};

// A source and its gbak copy, built once per process and shared by the
// tests of the source.
struct SourceSet {
  bool built = false;
  TempDir dir;
  std::string source = dir.File("source.fdb");
  std::string gbak_copy = dir.File("gbak_copy.fdb");
  DatabaseSnapshot before;
};

class CopyFidelityTest : public ::testing::TestWithParam<SourceKind> {
 protected:
  static void TearDownTestSuite() { sets_.clear(); }

  void SetUp() override {
    std::unique_ptr<SourceSet>& set = sets_[GetParam().name];
    if (!set) {
      set = std::make_unique<SourceSet>();
      GetParam().build(set->source);
      GbakCopy(set->source, set->gbak_copy);
      set->before = TakeSnapshot(set->source);
      set->built = !HasFailure();
    }
    ASSERT_TRUE(set->built) << "the source could not be built";
    set_ = set.get();
  }

  // The copy must hold what gbak's copy holds, and the source must be as
  // it was.
  void ExpectSameAsGbakCopy(const std::string& copy) {
    const std::string schema_difference =
        TextDifference(ComparableSchema(set_->gbak_copy), ComparableSchema(copy));
    EXPECT_TRUE(schema_difference.empty()) << schema_difference;
    const std::vector<std::string> differences = DataDifferences(set_->gbak_copy, copy);
    EXPECT_TRUE(differences.empty()) << Lines(differences);
    EXPECT_EQ(TakeSnapshot(set_->source), set_->before) << "the source changed";
  }

  static inline std::map<std::string, std::unique_ptr<SourceSet>> sets_;
  SourceSet* set_ = nullptr;
};

TEST_P(CopyFidelityTest, FullCloneMatchesGbakCopy) {
  const std::string copy = set_->dir.File("tandelo_copy.fdb");
  const ProcessResult run =
      RunTandelo({"-v", "-s", set_->source, "-t", copy, "-u", "SYSDBA"}, CleanEnvironment());
  const std::vector<std::string>& known = GetParam().known_census_lines;
  std::string expected_err;
  for (const std::string& line : known) expected_err += line + "\r\n";
  if (!known.empty())
    expected_err += "--- " + std::to_string(known.size()) + " error(s) ! ---\r\n";
  EXPECT_EQ(run.exit_code, known.empty() ? 0 : 1);
  EXPECT_EQ(run.err, expected_err) << "failures reported";
  ExpectSameAsGbakCopy(copy);
}

TEST_P(CopyFidelityTest, PumpOnlyIntoMetadataRestoreMatchesGbakCopy) {
  const std::string copy = set_->dir.File("pumped_copy.fdb");
  GbakCopy(set_->source, copy, /*metadata_only=*/true);
  const ProcessResult run = RunTandelo(
      {"-v", "-po", "-s", set_->source, "-t", copy, "-u", "SYSDBA"}, CleanEnvironment());
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.err, "") << "failures reported";
  ExpectSameAsGbakCopy(copy);
}

// The -x script, run by isql as it is into an empty database of the page
// size and character set its header names, builds what a metadata-only
// restore holds: the same schema, the same generator values, no rows.
TEST_P(CopyFidelityTest, ExtractScriptRunByIsqlBuildsTheGbakMetadataCopy) {
  const std::string script = set_->dir.File("extract.sql");
  const ProcessResult run =
      RunTandelo({"-s", set_->source, "-u", "SYSDBA", "-x", script}, CleanEnvironment());
  ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
  std::ifstream file(script, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text.find('\r'), std::string::npos) << "a line does not end in LF alone";

  std::smatch header;
  ASSERT_TRUE(std::regex_search(text, header,
                                std::regex("^SET SQL DIALECT 3;\n\n/\\* CREATE DATABASE '[^']*' "
                                           "PAGE_SIZE ([0-9]+) DEFAULT CHARACTER SET (\\w+); "
                                           "\\*/\n/\\* Written in \\2: run it with isql-fb "
                                           "-ch \\2 -b -i <this file> <database> \\*/\n")))
      << text.substr(0, 300);
  const std::string rebuilt = set_->dir.File("extract_rebuilt.fdb");
  CreateDatabase(rebuilt, "", header[2], std::stoi(header[1]));
  // The script is written in the database's character set, which isql must
  // be told for names and texts beyond ASCII.
  const ProcessResult isql = RunProcess({"isql-fb", "-b", "-q", "-ch", header[2], "-user",
                                         "SYSDBA", "-i", script, rebuilt},
                                        {{"ISC_USER", ""}, {"ISC_PASSWORD", ""}});
  EXPECT_EQ(isql.exit_code, 0);
  EXPECT_EQ(isql.err, "") << "isql reported errors";

  const std::string gbak_metadata = set_->dir.File("gbak_metadata.fdb");
  if (!std::filesystem::exists(gbak_metadata))
    GbakCopy(set_->source, gbak_metadata, /*metadata_only=*/true);
  // isql reads a script's lines without their CR, so a CR LF inside a
  // source text comes back as LF alone from any script.
  auto without_cr = [](std::string schema) {
    std::erase(schema, '\r');
    return schema;
  };
  const std::string difference = TextDifference(without_cr(ComparableSchema(gbak_metadata)),
                                                without_cr(ComparableSchema(rebuilt)));
  EXPECT_TRUE(difference.empty()) << difference;
  // No rows, and the generators where the source's stand (a metadata-only
  // restore leaves them at their start).
  const DatabaseSnapshot snapshot = TakeSnapshot(rebuilt);
  for (const auto& [table, rows] : snapshot.row_counts) EXPECT_EQ(rows, 0) << table;
  EXPECT_EQ(snapshot.generators, set_->before.generators);
  EXPECT_EQ(TakeSnapshot(set_->source), set_->before) << "the source changed";
}

// Test names in CTest show the source by its name.
void PrintTo(const SourceKind& kind, std::ostream* out) { *out << kind.name; }

INSTANTIATE_TEST_SUITE_P(
    Sources, CopyFidelityTest,
    ::testing::Values(SourceKind{"employee",
                                 [](const std::string& path) { CreateEmployeeDatabase(path); }},
                      SourceKind{"hard", [](const std::string& path) { BuildHardSource(path); }},
                      SourceKind{"single_byte",
                                 [](const std::string& path) { BuildSingleByteSource(path); }},
                      SourceKind{"gbk", [](const std::string& path) { BuildGbkSource(path); }}),
    [](const ::testing::TestParamInfo<SourceKind>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tandelo::test
