// The #include lines of the project's own sources, for the tests that keep
// the folders' include rules.
#pragma once

#include <string>
#include <vector>

namespace tandelo::test {

struct SourceInclude {
  std::string file;    // by path from the top of the project: "db/connection.cpp"
  std::string header;  // as the line names it: "ibase.h", "metadata/nodes/meta_node.h"
};

// Every include of every C++ file under the folders the build is made from
// (those with a CMakeLists.txt of their own), in no particular order.
std::vector<SourceInclude> ProjectIncludes();

}  // namespace tandelo::test
