// The tables of a database in foreign-key dependency order: every table
// after the tables its foreign keys reference (a reference to itself does not
// count). Built on first use and kept; a cycle cannot be ordered and raises
// EDatabaseError, leaving the tables placed so far.
#include <vector>

#include "db/database_error.h"
#include "metadata/nodes/meta_constraint.h"
#include "metadata/nodes/meta_database.h"
#include "metadata/nodes/meta_table.h"

namespace tandelo {

namespace {

bool IsPlaced(const std::vector<TMetaTable*>& sorted, const TMetaTable& table) {
  for (const TMetaTable* placed : sorted)
    if (placed == &table) return true;
  return false;
}

// Every table the foreign keys reference is the table itself or placed.
bool IsReady(const std::vector<TMetaTable*>& sorted, const TMetaTable& table) {
  for (int i = 0; i < table.ForeignCount(); ++i) {
    const TMetaTable& referenced = table.Foreign(i).ForTable();
    if (&referenced != &table && !IsPlaced(sorted, referenced)) return false;
  }
  return true;
}

}  // namespace

void TMetaDatabase::SortTables() {
  FSortedTables.clear();
  std::vector<TMetaTable*> pending;
  for (int i = 0; i < TablesCount(); ++i) {
    TMetaTable& table = Tables(i);
    if (table.ForeignCount() == 0)
      FSortedTables.push_back(&table);
    else
      pending.push_back(&table);
  }
  // Passes over the pending tables in list order; a table made ready by one
  // placed earlier in the same pass is placed in that pass. A pass that
  // places nothing means the rest depend on a cycle.
  size_t position = 0;
  size_t previous_count = 0;
  while (!pending.empty()) {
    if (position >= pending.size()) {
      if (previous_count > 0 && previous_count == pending.size())
        throw EDatabaseError(
            "Cycle detected, I can't do anything for bad databases designers "
            ":-)");
      previous_count = pending.size();
      position = 0;
    }
    if (IsReady(FSortedTables, *pending[position])) {
      FSortedTables.push_back(pending[position]);
      pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(position));
    } else {
      ++position;
    }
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
