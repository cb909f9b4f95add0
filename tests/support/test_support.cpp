/*
 * Runs isql-fb, the tandelo binary and other tools as child processes for the tests, and builds
 * throwaway databases with them. RunProcess is the base: RunTandelo, RunIsql, ExtractSchema and
 * Firebird4::Tool put together an argument list and hand it over, and CreateDatabase and
 * CreateEmployeeDatabase go through RunIsql. The server settings are read from the environment on
 * each call. An isql failure is recorded as a gtest expectation, so the helper still returns and
 * the calling test goes on.
 */
#include "tests/support/test_support.h"

#include <iterator>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>
#include <stdexcept>

#include <gtest/gtest.h>

#include "db/client_version.h"
#include "db/transaction.h"

namespace tandelo::test {
namespace {

std::string EmployeeScriptOf(const std::string& version) {
  return "/usr/share/doc/firebird" + version + "-common-doc/examples/employee.sql.gz";
}

// The sample database's script of the installed Firebird: 4.0's where it
// is there (its procedures are written for Firebird 4), else 3.0's.
std::string EmployeeScript() {
  const std::string fb4 = EmployeeScriptOf("4.0");
  return std::filesystem::exists(fb4) ? fb4 : EmployeeScriptOf("3.0");
}

// Needs all three variables, unlike Server(), where the port may be missing. Port 3050 is turned
// into an empty string, so that TestServer::Remote writes "localhost:" and not "localhost/3050:".
std::optional<TestServer> ServerOf(const std::string& prefix) {
  const char* dir = std::getenv((prefix + "_DIR").c_str());
  const char* password = std::getenv((prefix + "_PASSWORD").c_str());
  const char* port = std::getenv((prefix + "_PORT").c_str());
  if (dir == nullptr || password == nullptr || port == nullptr) return std::nullopt;
  const std::string_view given = port;
  return TestServer{dir, "SYSDBA", password, given == "3050" ? "" : std::string(given)};
}

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream file(path, std::ios::binary);
  file << content;
  if (!file) throw std::runtime_error("cannot write " + path);
}

}  // namespace

int FirebirdMajorVersion() { return db::ClientMajorVersion(); }

std::string Masked(std::string text, const std::string& secret) {
  if (secret.empty()) return text;
  // The search goes on behind the three asterisks just written. Starting again at the same place
  // would never end for a secret such as "*". An empty secret is returned early because it would
  // match everywhere.
  for (size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at + 3))
    text.replace(at, secret.size(), "***");
  return text;
}

// For example, it's becomes 'it''s'.
std::string SqlLiteral(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    quoted += c;
    if (c == '\'') quoted += '\'';
  }
  return quoted + "'";
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

std::vector<std::string> SortedLines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    // Skips the CR LF. For a last line without one, this lands past the end and stops the loop;
    // text that ends in CR LF gives no extra empty line.
    start = end + 2;
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

TempDir::TempDir() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "tandelo-test-XXXXXX").string();
  // mkdtemp replaces the six X's in the buffer itself, so `pattern` holds the real folder name
  // afterwards.
  if (mkdtemp(pattern.data()) == nullptr)
    throw std::runtime_error("cannot create a temporary folder");
  path_ = pattern;
}

TempDir::~TempDir() {
  // With an error code, remove_all does not report a file system error by an exception, which must
  // not leave a destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

// Forks, wires the child's streams to two pipes, and reads both until they end before it waits for
// the exit status. Reading them together through poll matters: a child that fills one pipe while
// the parent waits on the other would block for good. There is no timeout, so a child that hangs
// also hangs the test.
ProcessResult RunProcess(const std::vector<std::string>& argv,
                         const std::map<std::string, std::string>& env) {
  int out_pipe[2], err_pipe[2];
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0)
    throw std::runtime_error("pipe failed");
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    int null_fd = open("/dev/null", O_RDONLY);
    dup2(null_fd, 0);
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    close(out_pipe[0]);
    close(err_pipe[0]);
    // Set after the fork, so the changes reach the child alone and the test process keeps its own
    // environment.
    for (const auto& [name, value] : env) {
      if (value.empty())
        unsetenv(name.c_str());
      else
        setenv(name.c_str(), value.c_str(), 1);
    }
    std::vector<char*> args;
    for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // Reached only when execvp fails. 127 is the shell's code for a command not found, and _exit
    // skips the exit handlers and stream buffers copied from the test process.
    _exit(127);
  }
  // The parent must give up its write ends, or read would never see the end of the streams.
  close(out_pipe[1]);
  close(err_pipe[1]);
  ProcessResult result;
  std::array<pollfd, 2> fds = {{{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}}};
  int open_streams = 2;
  char buffer[65536];
  while (open_streams > 0) {
    if (poll(fds.data(), fds.size(), -1) < 0) break;
    for (size_t i = 0; i < fds.size(); ++i) {
      // A finished stream has fd -1, which poll ignores; the loop ends once both are finished.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n <= 0) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_streams;
      } else {
        (i == 0 ? result.out : result.err).append(buffer, static_cast<size_t>(n));
      }
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A child killed by a signal gets 128 plus its number, as in a shell: signal 11 gives 139.
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

ProcessResult RunTandelo(const std::vector<std::string>& args,
                         const std::map<std::string, std::string>& env) {
  std::vector<std::string> argv = {TANDELO_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProcess(argv, env);
}

std::string RunIsql(const std::string& database, const std::string& script,
                    bool allow_errors, const std::string& password) {
  // Holds the script file until this function returns; RunProcess waits for isql, so the file
  // outlives the run.
  TempDir dir;
  std::string file = dir.File("script.sql");
  WriteFile(file, script);
  std::vector<std::string> argv = {"isql-fb", "-q", "-user", "SYSDBA"};
  if (!password.empty()) {
    argv.push_back("-password");
    argv.push_back(password);
  }
  argv.push_back("-i");
  argv.push_back(file);
  if (!database.empty()) argv.push_back(database);
  // Both variables are unset so that a login from the surrounding environment cannot take part in
  // the run.
  ProcessResult result = RunProcess(argv, {{"ISC_USER", ""}, {"ISC_PASSWORD", ""}});
  if (!allow_errors) {
    // The script is masked as well, since it may hold the password: CreateEmployeeDatabase writes
    // it into the CREATE DATABASE statement.
    EXPECT_EQ(result.exit_code, 0) << "isql failed:\n"
                                   << Masked(result.err, password) << "\nscript:\n"
                                   << Masked(script, password);
    EXPECT_EQ(result.err, "") << "isql reported:\n" << Masked(result.err, password);
  }
  return result.out + result.err;
}

void CreateDatabase(const std::string& path, const std::string& script,
                    const std::string& charset, int page_size) {
  std::string create = "create database " + SqlLiteral(path) + " user 'SYSDBA'";
  // A page size of 0 leaves the choice to the server.
  if (page_size > 0) create += " page_size " + std::to_string(page_size);
  create += " default character set " + charset + ";\n";
  RunIsql("", "set sql dialect 3;\n" + create + script + "\ncommit;\n");
}

// Gathers lines into `current` until a line opens the next statement, then ends each statement
// with ^ in place of its semicolon. "GRANT A TO B;" becomes "GRANT A TO B^", while semicolons
// inside a procedure body stay as they are.
std::string ScriptAsIsqlInput(const std::string& script, const std::string& create_database) {
  static const std::vector<std::string> kStarts = {
      "CREATE ", "ALTER ", "GRANT ", "COMMENT ON ", "SET GENERATOR ", "DECLARE EXTERNAL ",
      "DECLARE FILTER ", "RECREATE ", "SET SQL DIALECT "};
  std::vector<std::string> statements;
  std::string current;
  size_t at = 0;
  while (at < script.size()) {
    size_t end = script.find("\r\n", at);
    if (end == std::string::npos) end = script.size();
    const std::string line = script.substr(at, end - at);
    at = end + 2;
    // The match is at the very start of the line, so an indented ALTER or CREATE inside a body
    // does not split it.
    bool starts = line.rfind("/* ", 0) == 0;
    for (const std::string& word : kStarts) starts = starts || line.rfind(word, 0) == 0;
    if (starts) {
      if (!current.empty()) statements.push_back(current);
      // A comment line closes the statement before it but is not kept itself.
      current = line.rfind("/* ", 0) == 0 ? "" : line;
    } else if (!current.empty() || !line.empty()) {
      current += "\n" + line;
    }
  }
  if (!current.empty()) statements.push_back(current);
  std::string input = create_database + "\nset term ^ ;\n";
  for (std::string statement : statements) {
    // Trailing blank lines go first, so that the last character is the semicolon removed below.
    statement.erase(statement.find_last_not_of("\n") + 1);
    // A role carries its owner in a comment after its semicolon.
    const size_t comment = statement.rfind("; /* By user ");
    statement.erase(comment != std::string::npos ? comment : statement.size() - 1);
    input += statement + "^\n";
  }
  return input;
}

std::string ExtractSchema(const std::string& database, const std::string& password) {
  std::vector<std::string> argv = {"isql-fb", "-x", "-user", "SYSDBA"};
  if (!password.empty()) {
    argv.push_back("-password");
    argv.push_back(password);
  }
  argv.push_back(database);
  ProcessResult result = RunProcess(argv, {{"ISC_USER", ""}, {"ISC_PASSWORD", ""}});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  std::istringstream lines(result.out);
  std::string line, kept;
  while (std::getline(lines, line)) {
    if (line.rfind("CREATE DATABASE", 0) == 0) continue;
    // Drops each line that holds the path, so that the schemas of two databases in different files
    // can be compared.
    if (line.find(database) != std::string::npos) continue;
    kept += line + "\n";
  }
  return kept;
}

std::optional<TestServer> Server() {
  const char* dir = std::getenv("TANDELO_SERVER_DIR");
  const char* password = std::getenv("TANDELO_SERVER_PASSWORD");
  if (dir == nullptr || password == nullptr) return std::nullopt;
  const char* user = std::getenv("TANDELO_SERVER_USER");
  const char* port = std::getenv("TANDELO_SERVER_PORT");
  const std::string_view given = port ? port : "";
  return TestServer{dir, user ? user : "SYSDBA", password,
                    given == "3050" ? "" : std::string(given)};
}

std::optional<TestServer> Fb3Server() { return ServerOf("TANDELO_FB3_SERVER"); }

std::optional<TestServer> Fb4Server() { return ServerOf("TANDELO_FB4_SERVER"); }

// An unset variable means no Firebird 4, while an empty one gives `argv` unchanged. The command is
// split at blanks without regard to quotes, so a path with a blank in it would fall apart.
std::optional<std::vector<std::string>> Fb4Tool(std::vector<std::string> argv) {
  const char* run = std::getenv("TANDELO_FB4_RUN");
  if (run == nullptr) return std::nullopt;
  std::vector<std::string> command;
  std::istringstream words(run);
  for (std::string word; words >> word;) command.push_back(word);
  command.insert(command.end(), argv.begin(), argv.end());
  return command;
}

std::optional<Firebird4> Firebird4Server() {
  std::optional<TestServer> server = Fb4Server();
  // With no arguments of its own, this yields just the prefix words, which Tool() puts before each
  // tool's name.
  std::optional<std::vector<std::string>> run = Fb4Tool({});
  // Only where Firebird 4 is not this build's own: its tools behind a prefix.
  if (!server || !run) return std::nullopt;
  return Firebird4{*std::move(server), *std::move(run)};
}

ProcessResult Firebird4::Tool(const std::string& tool, const std::vector<std::string>& args) const {
  std::vector<std::string> argv = run;
  argv.push_back(tool);
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProcess(argv, {{"ISC_USER", ""}, {"ISC_PASSWORD", ""}});
}

// Like RunIsql, but through the Firebird 4 prefix, always with a password and with no way to allow
// errors. The script lies in the temporary folder, which the tool must be able to read under the
// same path.
std::string Firebird4::Isql(const std::string& database, const std::string& script) const {
  TempDir dir;
  const std::string file = dir.File("script.sql");
  WriteFile(file, script);
  const ProcessResult result = Tool(
      "isql-fb", {"-q", "-user", "SYSDBA", "-password", server.password, "-i", file, database});
  EXPECT_EQ(result.exit_code, 0) << "isql failed:\n"
                                 << Masked(result.err, server.password) << "\nscript:\n"
                                 << Masked(script, server.password);
  EXPECT_EQ(result.err, "") << "isql reported:\n" << Masked(result.err, server.password);
  return result.out;
}

void ExecuteAndCommit(db::Connection& connection, const std::string& sql) {
  db::Transaction transaction(connection, db::TransactionOptions::ReadCommittedWrite());
  db::ExecuteImmediate(transaction, sql);
  transaction.Commit();
}

// Unpacks the sample script with zcat, points its CREATE DATABASE statement at `path` and runs it
// through RunIsql. A failed ASSERT returns from this function alone, so the caller goes on without
// a database unless it checks for the failure.
void CreateEmployeeDatabase(const std::string& path, const std::string& password,
                            const std::string& version) {
  ProcessResult unzipped =
      RunProcess({"zcat", version.empty() ? EmployeeScript() : EmployeeScriptOf(version)});
  ASSERT_EQ(unzipped.exit_code, 0) << unzipped.err;
  std::string script = unzipped.out;
  const std::string create = "create database 'employee.fdb';";
  size_t at = script.find(create);
  // The statement must match to the letter; a script that words it differently stops here, before
  // isql could create a database in the wrong place.
  ASSERT_NE(at, std::string::npos);
  script.replace(at, create.size(),
                 "create database " + SqlLiteral(path) + " user 'SYSDBA'" +
                     (password.empty() ? "" : " password " + SqlLiteral(password)) + ";");
  RunIsql("", script, false, password);
}

}  // namespace tandelo::test
