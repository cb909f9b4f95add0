// Which client library the program was built with and runs with.
#include "db/client_version.h"

#include <string>

#include <gtest/gtest.h>

namespace tandelo::db {
namespace {

TEST(ClientVersionTest, TheLibraryRunIsTheOneBuiltAgainstAndSaysSoInItsText) {
  const int built = BuiltClientMajorVersion();
  EXPECT_TRUE(built == 3 || built == 4) << built;
  EXPECT_EQ(ClientMajorVersion(), built);
  const std::string text = ClientVersion();
  EXPECT_NE(text.find("Firebird " + std::to_string(built) + "."), std::string::npos) << text;
}

}  // namespace
}  // namespace tandelo::db
