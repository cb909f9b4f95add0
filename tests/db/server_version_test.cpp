// The version of the server a connection string names, asked before any
// database is there: the client library's for a plain path, the server's
// own through its services manager otherwise.
#include "db/server_version.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "db/client_version.h"
#include "db/database_error.h"
#include "tests/support/test_support.h"
#include "tests/support/test_needs.h"

namespace tandelo::db {
namespace {

TEST(ServerVersionTest, MajorVersionIsThatOfTheReleaseTheTextNames) {
  const struct {
    const char* text;
    int major;
  } cases[] = {
      {"LI-V3.0.11.33703 Firebird 3.0", 3},
      {"LI-V4.0.5.3140 Firebird 4.0", 4},
      {"WI-T6.0.0.1234 Firebird 6.0 Initial", 6},
      {"LI-V10.1.0.1 Firebird 10.1", 10},
      // A client library's text: the interface's version, then the release.
      {"LI-V6.3.11.33637 Firebird 3.0", 3},
      {"LI-V6.3.5.3140 Firebird 4.0", 4},
      // No release named: the number after the platform.
      {"LI-V4.0.5.3140", 4},
      {"", 0},
      {"unknown", 0},
      {"LI-", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(MajorVersion(c.text), c.major) << c.text;
}

TEST(ServerVersionTest, APlainPathIsOpenedByTheEngineOfTheClientLibrary) {
  // No database is needed, nor asked for.
  const ServerVersion version = AskServerVersion("/no/such/folder/x.fdb", "SYSDBA", "");
  EXPECT_EQ(version.text, ClientVersion());
  const size_t release = version.text.find(" Firebird ");
  ASSERT_NE(release, std::string::npos) << version.text;
  EXPECT_EQ(std::to_string(version.major) + ".", version.text.substr(release + 10, 2))
      << version.text;
}

TEST(ServerVersionTest, AServerTellsItsOwnVersionUnderEverySpellingOfItsAddress) {
  struct Side {
    std::optional<test::TestServer> server;
    int major;
  };
  using test::TNeed;
  const Side sides[] = {{test::Server(), test::FirebirdMajorVersion()},
                        {test::Fb3Server(), 3},
                        {test::Fb4Server(), 4}};
  const TNeed needs[] = {TNeed::kServer, TNeed::kFirebird3Server, TNeed::kFirebird4Server};
  int asked = 0;
  for (size_t i = 0; i < std::size(sides); ++i) {
    const Side& side = sides[i];
    if (!test::Have(needs[i], side.server.has_value())) continue;
    const test::TestServer& server = *side.server;
    const std::string port = server.port.empty() ? "3050" : server.port;
    const std::string file = server.data_dir + "/no_such.fdb";
    for (const std::string& name :
         {"127.0.0.1/" + port + ":" + file, "inet://127.0.0.1:" + port + "/" + file,
          server.Remote("no_such.fdb")}) {
      SCOPED_TRACE(name);
      const ServerVersion version = AskServerVersion(name, server.user, server.password);
      EXPECT_EQ(version.major, side.major);
      EXPECT_NE(version.text.find("Firebird " + std::to_string(side.major) + "."),
                std::string::npos)
          << version.text;
      ++asked;
    }
    // The services manager checks the password as an attachment would.
    try {
      AskServerVersion("127.0.0.1/" + port + ":" + file, server.user, "wrong");
      ADD_FAILURE() << "a wrong password was taken";
    } catch (const EDatabaseError& error) {
      EXPECT_NE(std::string(error.what()).find("Your user name and password are not defined"),
                std::string::npos)
          << error.what();
    }
  }
  if (asked == 0) GTEST_SKIP() << "every server was left out";
}

TEST(ServerVersionTest, AServerThatCannotBeReachedRaises) {
  // Nothing listens on port 1.
  EXPECT_THROW(AskServerVersion("127.0.0.1/1:/tmp/x.fdb", "SYSDBA", "x"), EDatabaseError);
}

}  // namespace
}  // namespace tandelo::db
