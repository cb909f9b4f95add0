/*
 * Walks the whole metadata tree once, collects a description of each object that bears one of the
 * given names, and then lists the descriptions name by name in the sorted order of the set.
 */
#include "metadata/nodes/dialect1_names.h"

#include <map>

#include "metadata/names/identifier_quoting.h"
#include "metadata/nodes/meta_database.h"

namespace tandelo {
namespace {

// Every node of the tree bearing one of the names, by catalogue name.
void Collect(const TMetaNode& node, const std::set<std::string>& names,
             std::map<std::string, std::vector<std::string>>& found) {
  for (int list = 0; list < node.NodeCount(); ++list)
    for (int i = 0; i < node.ChildCount(list); ++i) {
      const TMetaNode& child = node.GetChild(list, i);
      // The tree holds names in quoted form and the set in catalogue form, so the quotes go before
      // the lookup.
      const std::string name = UnquoteIdentifier(child.Name());
      if (names.contains(name)) {
        std::string object = std::string(child.NodeClass()) + " " + child.Name();
        // The owner is added only below the top level: a field names its table, while a table,
        // directly under the root, stands alone.
        if (child.Parent() != nullptr && child.Parent()->Parent() != nullptr)
          object += " of " + child.Parent()->Name();
        found[name].push_back(std::move(object));
      }
      Collect(child, names, found);
    }
}

}  // namespace

std::vector<std::string> ObjectsNamed(const TMetaDatabase& schema,
                                      const std::set<std::string>& names) {
  std::map<std::string, std::vector<std::string>> found;
  Collect(schema, names, found);
  std::vector<std::string> objects;
  // Going through `names` rather than `found` keeps the names no object bears. A name borne by two
  // objects gives two entries.
  for (const std::string& name : names) {
    const auto it = found.find(name);
    if (it == found.end()) {
      objects.push_back("the name " + QuoteIdentifier(name));
      continue;
    }
    objects.insert(objects.end(), it->second.begin(), it->second.end());
  }
  return objects;
}

}  // namespace tandelo
