// Helpers shared by the test suites: throwaway folders and databases on the
// embedded engine, isql runs, runs of the tandelo binary with exact output,
// and the Firebird server that scripts/test starts for remote tests.
#pragma once

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "db/character_set.h"
#include "db/connection.h"

namespace tandelo {

// A character set by its name in test names and failure messages.
inline void PrintTo(TCharacterSet set, std::ostream* out) { *out << CharacterSetName(set); }

}  // namespace tandelo

namespace tandelo::test {

// `text` as an SQL string literal: between single quotes, inner ones doubled.
std::string SqlLiteral(const std::string& text);

// Whether `text` holds `part`.
inline bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// `text` with every occurrence of `secret` (a password) replaced by "***",
// for a failure message: the tests never print a server's password.
std::string Masked(std::string text, const std::string& secret);

// The major version of Firebird the tests run with (3 or 4): that of the
// client library this build links, whose embedded engine and tools make and
// open the tests' databases. An expectation that differs by version asks it.
int FirebirdMajorVersion();

// The whole content of a file, byte for byte; empty when it cannot be read.
std::string ReadWholeFile(const std::string& path);
// The lines, each ended by a line feed, for readable failure messages.
std::string Lines(const std::vector<std::string>& lines);
// The lines of console output (CR LF ends), sorted.
std::vector<std::string> SortedLines(const std::string& text);

// A fresh folder under /tmp, removed with everything in it on destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

struct ProcessResult {
  int exit_code = -1;
  std::string out;  // standard output, byte for byte
  std::string err;  // standard error, byte for byte
};

// Runs a program with arguments (no shell), with extra environment
// variables set (an empty value unsets the variable), and standard input
// closed. Captures both output streams.
ProcessResult RunProcess(const std::vector<std::string>& argv,
                         const std::map<std::string, std::string>& env = {});

// Runs the tandelo binary of this build with the given arguments.
ProcessResult RunTandelo(const std::vector<std::string>& args,
                         const std::map<std::string, std::string>& env = {});

// Runs an isql-fb script as SYSDBA on the embedded engine (or through the
// server when `database` starts with a host). `database` may be empty when
// the script connects or creates itself. Fails the current test when isql
// reports an error unless `allow_errors`.
std::string RunIsql(const std::string& database, const std::string& script,
                    bool allow_errors = false, const std::string& password = "");

// Creates a database at `path` (embedded) with the given default character
// set and runs `script` in it (SET TERM works as in any isql script).
void CreateDatabase(const std::string& path, const std::string& script = "",
                    const std::string& charset = "UTF8", int page_size = 0);

// A script written by tandelo -d as isql runs it: `create_database` (a
// CREATE DATABASE statement with its semicolon), then one statement after
// another, each ended with a terminator of its own, so that PSQL bodies keep
// their semicolons. A statement starts on a line that opens with one of the
// script's statement words; banners and comments on lines of their own
// separate statements. isql reads lines without their CR.
std::string ScriptAsIsqlInput(const std::string& script, const std::string& create_database);

// The output of `isql-fb -x` for a database, without the lines that name the
// database file itself.
std::string ExtractSchema(const std::string& database,
                          const std::string& password = "");

// The server started by scripts/test, when there is one.
struct TestServer {
  std::string data_dir;   // folder the server may write; databases go here
  std::string user;
  std::string password;
  std::string port;       // empty for the default port
  // The connection string of a database file in data_dir.
  std::string Remote(const std::string& file) const {
    return (port.empty() ? "localhost:" : "localhost/" + port + ":") + data_dir + "/" + file;
  }
};
std::optional<TestServer> Server();
// The servers of each Firebird version that scripts/test started, when it
// did (TANDELO_FB3_SERVER_* and TANDELO_FB4_SERVER_*); each lane sees both.
std::optional<TestServer> Fb3Server();
std::optional<TestServer> Fb4Server();
// How a Firebird 4 tool (isql-fb, gbak) is run here: `argv` behind the
// command in TANDELO_FB4_RUN (the root of scripts/fb4), or as it is when
// that is empty (inside the root). Empty when there is no Firebird 4.
std::optional<std::vector<std::string>> Fb4Tool(std::vector<std::string> argv);

// The Firebird 4 server of the upgrade tests, when the environment names one:
// TANDELO_FB4_SERVER_PORT, TANDELO_FB4_SERVER_DIR (a folder the server may
// write), TANDELO_FB4_SERVER_PASSWORD (of SYSDBA) and TANDELO_FB4_RUN, the
// command that runs a tool of Firebird 4 ("scripts/fb4 run").
struct Firebird4 {
  TestServer server;
  std::vector<std::string> run;  // TANDELO_FB4_RUN, split at blanks

  // Runs Firebird 4's `tool` with these arguments (paths under /tmp or the
  // project folder mean the same inside the Firebird 4 root).
  ProcessResult Tool(const std::string& tool, const std::vector<std::string>& args) const;
  // Runs a script through Firebird 4's isql-fb as SYSDBA on `database`;
  // fails the current test when isql reports an error.
  std::string Isql(const std::string& database, const std::string& script) const;
};
std::optional<Firebird4> Firebird4Server();
// What a test that needs the Firebird 4 server says when it is skipped.
inline constexpr const char* kNoFirebird4 =
    "no Firebird 4 server: set TANDELO_FB4_SERVER_PORT, TANDELO_FB4_SERVER_DIR, "
    "TANDELO_FB4_SERVER_PASSWORD and TANDELO_FB4_RUN";

// `fb3` on a Firebird 3 engine, `fb4` on a later one: for the expectations
// that differ by version alone (where a sequence starts, what RESTART WITH
// means).
template <class T>
T ByEngineVersion(T fb3, T fb4) {
  return FirebirdMajorVersion() >= 4 ? fb4 : fb3;
}

// Executes `sql` through `connection` in a transaction of its own, and
// commits it.
void ExecuteAndCommit(db::Connection& connection, const std::string& sql);

// A throwaway database made by `script` (file `file` in `dir`), attached in
// UTF8 as SYSDBA on the embedded engine.
class AttachedDatabase {
 public:
  AttachedDatabase(const TempDir& dir, const std::string& file, const std::string& script) {
    const std::string path = dir.File(file);
    CreateDatabase(path, script);
    connection.SetDatabaseName(path);
    connection.SetUserName("SYSDBA");
    connection.SetCharacterSet(TCharacterSet::csUTF8);
    connection.Attach();
  }
  db::Connection connection;
};

// Builds the employee sample database of the Firebird examples at `path`
// (through a server when `path` names one, with its SYSDBA `password`), from
// the script of the installed Firebird, or of Firebird `version` ("3.0").
void CreateEmployeeDatabase(const std::string& path, const std::string& password = "",
                            const std::string& version = "");

}  // namespace tandelo::test
