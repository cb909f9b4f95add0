// What the end-to-end suites share: source databases built from fixture
// scripts, copies made by gbak, schemas in a form two copies can be compared
// in, and a comparer of rows (blobs and arrays by content) and generator
// values.
//
// Every database argument is a connection string: a plain path for the
// embedded engine, or "localhost:/path" for the test server, in which case
// `password` is the server's SYSDBA password.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "metadata/nodes/meta_field.h"
#include "tests/support/test_support.h"

namespace tandelo::test {

// `text` as one word for bash: between single quotes.
std::string ShellQuote(const std::string& text);

// The value lines of isql's list output, blanks squeezed: "ACTIVE 1".
std::vector<std::string> ListedValues(const std::string& output);

// Firebird 4's tools, run as the SYSDBA of `server`: each run must exit 0
// and write nothing on standard error, or the test fails.
class Fb4Tools {
 public:
  explicit Fb4Tools(TestServer server) : server_(std::move(server)) {}

  // The tool argv[0] ("gbak", "isql-fb") with the rest of `argv`; its
  // standard output.
  std::string Run(std::vector<std::string> argv);
  // isql with `script` (UTF-8, read as UTF8) as its input, attached to
  // `database` or, when it is empty, to none.
  std::string Isql(const std::string& database, const std::string& script);

 private:
  TestServer server_;
  TempDir dir_;
  int scripts_ = 0;
};

// The text of tests/e2e/fixtures/<name>.
std::string FixtureScript(const std::string& name);

// Creates a database with this default character set and runs `script` in
// it; the script is UTF-8 and is read with the client character set UTF8,
// so that non-ASCII literals and names arrive as written.
void CreateDatabaseFromScript(const std::string& database, const std::string& default_charset,
                              const std::string& script, const std::string& password = "");

// A copy of `source` made by gbak: backup to a pipe, restore from it. With
// `metadata_only` the copy holds the schema and no rows (gbak -m).
void GbakCopy(const std::string& source, const std::string& copy, bool metadata_only = false,
              const std::string& password = "");

// The output of `isql-fb -x` for the database, normalised only where two
// faithful copies made by different means must differ (each rule says why).
// `isql` is the command that runs isql (another version's, say).
std::string ComparableSchema(const std::string& database, const std::string& password = "",
                             const std::vector<std::string>& isql = {"isql-fb"});

// The lines that differ between two texts (diff -u), empty when equal.
std::string TextDifference(const std::string& expected, const std::string& actual);

// Compares every user table (same rows, same values; blobs and arrays by
// content) and every generator value of two databases. Returns one line per
// difference found, nothing when they hold the same data.
// Each side is read through a connection of its charset: in NONE values
// compare as the bytes stored; in another set text and text blobs compare
// as the characters that connection reads.
std::vector<std::string> DataDifferences(
    const std::string& expected, const std::string& actual, const std::string& password = "",
    TCharacterSet expected_charset = TCharacterSet::csNONE,
    TCharacterSet actual_charset = TCharacterSet::csNONE);

// What must not change on a source: its schema, its row counts and its
// generator values.
struct DatabaseSnapshot {
  std::string schema;
  std::map<std::string, int64_t> row_counts;   // by table name
  std::map<std::string, int64_t> generators;   // by generator name
  bool operator==(const DatabaseSnapshot&) const = default;
};
DatabaseSnapshot TakeSnapshot(const std::string& database, const std::string& password = "");

// Database files of one test in the test server's folder, named uniquely for
// this process and removed when the object goes.
class ServerFiles {
 public:
  explicit ServerFiles(TestServer server) : server_(std::move(server)) {}
  ~ServerFiles();
  ServerFiles(const ServerFiles&) = delete;
  ServerFiles& operator=(const ServerFiles&) = delete;

  // The connection string of a new file.
  std::string Remote(const std::string& name);

 private:
  TestServer server_;
  std::vector<std::string> files_;
};

// The environment tandelo runs with in these suites: no user or password
// from the environment, so every test names its own.
std::map<std::string, std::string> CleanEnvironment();

}  // namespace tandelo::test
