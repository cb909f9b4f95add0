/*
 * Collects the headers named by #include lines in the project's .h and .cpp files. ProjectIncludes
 * walks each folder directly under TANDELO_SOURCE_DIR that has a CMakeLists.txt, passes the files'
 * lines to IncludedName and keeps those that yield a name. Lines are read as plain text, so an
 * include inside an inactive #if counts too.
 */
#include "tests/support/source_includes.h"

#include <filesystem>
#include <fstream>
#include <string_view>

namespace tandelo::test {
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
  // The closing mark must match the opening one; without it the result is empty and
  // ProjectIncludes drops the line.
  const size_t end = line.find(close);
  return end == std::string_view::npos ? std::string_view() : line.substr(0, end);
}

}  // namespace

std::vector<SourceInclude> ProjectIncludes() {
  const fs::path root = TANDELO_SOURCE_DIR;
  std::vector<SourceInclude> includes;
  for (const fs::directory_entry& folder : fs::directory_iterator(root)) {
    if (!folder.is_directory() || !fs::exists(folder.path() / "CMakeLists.txt")) continue;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder.path())) {
      const std::string extension = entry.path().extension().string();
      if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp")) continue;
      const std::string file = entry.path().lexically_relative(root).generic_string();
      std::ifstream stream(entry.path());
      for (std::string line; std::getline(stream, line);) {
        const std::string_view header = IncludedName(line);
        // The view points into `line`, which the next getline overwrites, so the name is copied
        // here.
        if (!header.empty()) includes.push_back({file, std::string(header)});
      }
    }
  }
  return includes;
}

}  // namespace tandelo::test
