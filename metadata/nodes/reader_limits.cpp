#include "metadata/nodes/reader_limits.h"

#include "metadata/nodes/meta_database.h"

namespace tandelo {
namespace {

void Collect(const TMetaNode& node, int reader, std::vector<std::string>& lines) {
  for (const std::string& what : node.UnheldBy(reader)) {
    std::string object = std::string(node.NodeClass());
    if (node.Parent() != nullptr && !node.Name().empty()) object += " " + node.Name();
    if (node.Parent() != nullptr && node.Parent()->Parent() != nullptr)
      object += " of " + node.Parent()->Name();
    lines.push_back(object + ": " + what);
  }
  for (int list = 0; list < node.NodeCount(); ++list)
    for (int i = 0; i < node.ChildCount(list); ++i) Collect(node.GetChild(list, i), reader, lines);
}

}  // namespace

std::vector<std::string> ObjectsUnheldBy(const TMetaDatabase& schema, int reader) {
  std::vector<std::string> lines;
  Collect(schema, reader, lines);
  return lines;
}

}  // namespace tandelo
