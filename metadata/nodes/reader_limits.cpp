/*
 * Walks the schema tree depth first, asks each node what a server of the given version cannot
 * hold, and gathers the answers as labelled lines with a count of the objects concerned.
 */
#include "metadata/nodes/reader_limits.h"

#include "metadata/nodes/meta_database.h"

namespace tandelo {
namespace {

void Collect(const TMetaNode& node, int reader, TUnheld& unheld) {
  const std::vector<std::string> things = node.UnheldBy(reader);
  if (!things.empty()) ++unheld.objects;
  for (const std::string& what : things) {
    std::string object = std::string(node.NodeClass());
    if (node.Parent() != nullptr && !node.Name().empty()) object += " " + node.Name();
    // Only an object below the top level names its owner: a column gets " of T", a table itself
    // nothing.
    if (node.Parent() != nullptr && node.Parent()->Parent() != nullptr)
      object += " of " + node.Parent()->Name();
    unheld.lines.push_back(object + ": " + what);
  }
  for (int list = 0; list < node.NodeCount(); ++list)
    for (int i = 0; i < node.ChildCount(list); ++i) Collect(node.GetChild(list, i), reader, unheld);
}

}  // namespace

TUnheld ObjectsUnheldBy(const TMetaDatabase& schema, int reader) {
  TUnheld unheld;
  Collect(schema, reader, unheld);
  return unheld;
}

}  // namespace tandelo
