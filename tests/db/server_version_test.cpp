// The major version of a server, from the version texts Firebird gives and
// from a server asked before any of its databases is attached.
#include "db/server_version.h"

#include <gtest/gtest.h>

#include "db/client_version.h"
#include "db/connection.h"
#include "tests/support/test_support.h"

namespace tandelo::db {
namespace {

TEST(ServerVersionTest, MajorVersionOfTheTextsFirebirdGives) {
  const struct {
    const char* text;
    int major;
  } cases[] = {
      {"LI-V3.0.11.33703 Firebird 3.0", 3},
      {"LI-V4.0.5.3140 Firebird 4.0", 4},
      // The client library numbers itself as InterBase did.
      {"LI-V6.3.11.33637 Firebird 3.0", 3},
      {"LI-V6.3.5.3140 Firebird 4.0", 4},
      {"WI-T10.0.0.1 Firebird 10.0 Initial", 10},
      {"LI-V4.0.5.3140", 4},
      {"", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(MajorVersion(c.text), c.major) << c.text;
}

TEST(ServerVersionTest, ServiceManagerOfEachFormOfConnectionString) {
  const struct {
    const char* connection_string;
    const char* service;
  } cases[] = {
      {"localhost:/data/a.fdb", "localhost:service_mgr"},
      {"localhost/3081:/data/a.fdb", "localhost/3081:service_mgr"},
      {"db.example:C:\\data\\a.fdb", "db.example:service_mgr"},
      {"[::1]/3081:/data/a.fdb", "[::1]/3081:service_mgr"},
      {"inet://localhost:3081//data/a.fdb", "inet://localhost:3081/service_mgr"},
      {"inet4://localhost/data/a.fdb", "inet4://localhost/service_mgr"},
      {"/data/a.fdb", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ServiceManagerName(c.connection_string), c.service) << c.connection_string;
}

TEST(ServerVersionTest, TheServerTellsItsVersionBeforeAnyDatabaseIsThere) {
  // A plain path is opened by the engine in this process.
  EXPECT_EQ(ServerMajorVersion("/no/such/folder/a.fdb", "SYSDBA", ""), test::EngineMajorVersion());
  // A server that does not answer tells nothing.
  EXPECT_EQ(ServerMajorVersion("localhost/1:/no/such/folder/a.fdb", "SYSDBA", "x"), 0);

  const std::optional<test::TestServer> server = test::Server();
  if (!server) GTEST_SKIP() << "no test server configured";
  const std::string target = server->Remote("not_created_yet.fdb");
  EXPECT_EQ(ServerMajorVersion(target, server->user, server->password),
            test::EngineMajorVersion());
  EXPECT_EQ(ServerMajorVersion(target, server->user, "wrong password"), 0);
}

}  // namespace
}  // namespace tandelo::db
