// Only db/'s sources include the client library's headers: every other
// file, db/'s own headers among them, names what it needs in db/'s types
// (client_types.h, status_codes.h), so that the program builds against
// either client's headers with one place that knows which it has.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace tandelo {
namespace {

namespace fs = std::filesystem;

// The header an #include line names, or an empty view.
std::string_view IncludedName(std::string_view line) {
  auto skip_blanks = [&line] {
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  };
  skip_blanks();
  if (line.empty() || line.front() != '#') return {};
  line.remove_prefix(1);
  skip_blanks();
  if (!line.starts_with("include")) return {};
  line.remove_prefix(7);
  skip_blanks();
  if (line.empty() || (line.front() != '<' && line.front() != '"')) return {};
  const char close = line.front() == '<' ? '>' : '"';
  line.remove_prefix(1);
  const size_t end = line.find(close);
  return end == std::string_view::npos ? std::string_view() : line.substr(0, end);
}

bool IsClientHeader(std::string_view name) {
  return name == "ibase.h" || name == "iberror.h" || name.starts_with("firebird/");
}

// Every C++ file under the folders the build is made from (those with a
// CMakeLists.txt of their own), by path from the top of the project, that
// includes a client header.
std::vector<std::string> ClientHeaderIncluders() {
  const fs::path root = TANDELO_SOURCE_DIR;
  std::vector<std::string> includers;
  for (const fs::directory_entry& folder : fs::directory_iterator(root)) {
    if (!folder.is_directory() || !fs::exists(folder.path() / "CMakeLists.txt")) continue;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder.path())) {
      const std::string extension = entry.path().extension().string();
      if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp")) continue;
      std::ifstream file(entry.path());
      for (std::string line; std::getline(file, line);) {
        if (!IsClientHeader(IncludedName(line))) continue;
        includers.push_back(entry.path().lexically_relative(root).generic_string());
        break;
      }
    }
  }
  return includers;
}

TEST(ClientHeaderTest, OnlyTheSourcesOfDbIncludeTheClientLibrarysHeaders) {
  const std::vector<std::string> includers = ClientHeaderIncluders();
  // The walk finds the files that must include it.
  EXPECT_NE(std::find(includers.begin(), includers.end(), "db/connection.cpp"), includers.end());
  for (const std::string& path : includers) {
    const fs::path file(path);
    EXPECT_TRUE(file.parent_path() == "db" && file.extension() == ".cpp")
        << path << " includes the client library's header; only db/*.cpp may";
  }
}

}  // namespace
}  // namespace tandelo
