// Only db/'s sources include the client library's headers: every other
// file, db/'s own headers among them, names what it needs in db/'s types
// (client_types.h, status_codes.h), so that the program builds against
// either client's headers with one place that knows which it has. The
// tests' raw session is the one other includer: test data must not go
// through the layer under test.
#include <filesystem>
#include <set>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "tests/support/source_includes.h"

namespace tandelo {
namespace {

namespace fs = std::filesystem;

bool IsClientHeader(std::string_view name) {
  return name == "ibase.h" || name == "iberror.h" || name.starts_with("firebird/");
}

TEST(ClientHeaderTest, OnlyTheSourcesOfDbIncludeTheClientLibrarysHeaders) {
  std::set<std::string> includers;
  for (const test::SourceInclude& include : test::ProjectIncludes()) {
    if (IsClientHeader(include.header)) includers.insert(include.file);
  }
  // The walk finds the files that must include it.
  EXPECT_TRUE(includers.contains("db/connection.cpp"));
  // Besides the program's db layer, the tests' own reader and writer of
  // test data, which must not go through that layer.
  EXPECT_TRUE(includers.contains("tests/support/raw_session.cpp"));
  for (const std::string& path : includers) {
    const fs::path file(path);
    EXPECT_TRUE((file.parent_path() == "db" && file.extension() == ".cpp") ||
                path == "tests/support/raw_session.cpp")
        << path << " includes the client library's header; only db/*.cpp may";
  }
}

}  // namespace
}  // namespace tandelo
