// The tables of a database in foreign-key dependency order: every table
// after the tables its foreign keys reference (a reference to itself does not
// count). Built on first use and kept; a cycle cannot be ordered and raises
// EDatabaseError, leaving the tables placed so far.
#include <unordered_set>
#include <utility>
#include <vector>

#include "db/database_error.h"
#include "metadata/nodes/meta_constraint.h"
#include "metadata/nodes/meta_database.h"
#include "metadata/nodes/meta_table.h"

namespace tandelo {

namespace {

// Every table the foreign keys reference is the table itself or placed.
bool IsReady(const std::unordered_set<const TMetaTable*>& placed, const TMetaTable& table) {
  for (int i = 0; i < table.ForeignCount(); ++i) {
    const TMetaTable& referenced = table.Foreign(i).ForTable();
    if (&referenced != &table && !placed.contains(&referenced)) return false;
  }
  return true;
}

}  // namespace

void TMetaDatabase::SortTables() {
  FSortedTables.clear();
  std::unordered_set<const TMetaTable*> placed;
  std::vector<TMetaTable*> pending;
  for (int i = 0; i < TablesCount(); ++i) {
    TMetaTable& table = Tables(i);
    if (table.ForeignCount() == 0) {
      FSortedTables.push_back(&table);
      placed.insert(&table);
    } else {
      pending.push_back(&table);
    }
  }
  // Passes over the pending tables in list order; a table made ready by one
  // placed earlier in the same pass is placed in that pass. A pass that
  // places nothing means the rest depend on a cycle. Each pass keeps the
  // tables it could not place, in their order, for the next.
  while (!pending.empty()) {
    std::vector<TMetaTable*> left;
    for (TMetaTable* table : pending) {
      if (IsReady(placed, *table)) {
        FSortedTables.push_back(table);
        placed.insert(table);
      } else {
        left.push_back(table);
      }
    }
    if (left.size() == pending.size())
      throw EDatabaseError(
          "Cycle detected, I can't do anything for bad databases designers "
          ":-)");
    pending = std::move(left);
  }
}

int TMetaDatabase::SortedTablesCount() {
  if (static_cast<size_t>(TablesCount()) != FSortedTables.size()) SortTables();
  return static_cast<int>(FSortedTables.size());
}

TMetaTable& TMetaDatabase::SortedTables(int i) {
  const int count = SortedTablesCount();
  if (i < 0 || i >= count)
    throw EDatabaseError("Indice de liste hors limites (" + std::to_string(i) +
                         ")");
  return *FSortedTables[static_cast<size_t>(i)];
}

}  // namespace tandelo
