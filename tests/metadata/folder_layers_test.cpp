// metadata/'s folders are layers: names, nodes, orders, kinds, census, each
// including only the folders before it, so that a node family never depends
// on the tables that walk the families, nor those on the census.
#include <array>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "tests/support/source_includes.h"

namespace tandelo {
namespace {

constexpr std::array<std::string_view, 5> kLayers = {"names", "nodes", "orders", "kinds", "census"};

// The layer of a path under metadata/ ("metadata/nodes/meta_node.h" → 1),
// or -1 for a path elsewhere or in no layer.
int LayerOf(std::string_view path) {
  constexpr std::string_view kTop = "metadata/";
  if (!path.starts_with(kTop)) return -1;
  path.remove_prefix(kTop.size());
  for (size_t layer = 0; layer < kLayers.size(); ++layer) {
    if (path.starts_with(std::string(kLayers[layer]) + "/")) return static_cast<int>(layer);
  }
  return -1;
}

TEST(MetadataLayersTest, EachFolderIncludesOnlyTheFoldersBeforeIt) {
  int metadata_includes = 0;
  for (const test::SourceInclude& include : test::ProjectIncludes()) {
    if (!include.file.starts_with("metadata/")) continue;
    const int from = LayerOf(include.file);
    EXPECT_NE(from, -1) << include.file << " lies outside metadata/'s layers";
    const int to = LayerOf(include.header);
    if (!include.header.starts_with("metadata/")) continue;
    ++metadata_includes;
    EXPECT_NE(to, -1) << include.file << " includes " << include.header
                      << ", outside metadata/'s layers";
    EXPECT_LE(to, from) << include.file << " includes " << include.header
                        << " from a later layer";
  }
  EXPECT_GT(metadata_includes, 0) << "the walk found no include of metadata/";
}

}  // namespace
}  // namespace tandelo
