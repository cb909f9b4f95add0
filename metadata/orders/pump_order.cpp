/*
 * Works out a fill order for tables by repeatedly placing those whose foreign keys no longer wait
 * for anything. One builder object holds the state: the result, the deferred keys and the tables
 * placed so far. Keys of a table to itself are sorted out first, then passes over the pending
 * tables alternate with the breaking of circles, which adds to the deferred keys and so unblocks a
 * table for the next pass. The deferred keys become column lists only at the end, when no more can
 * join them.
 */
#include "metadata/orders/pump_order.h"

#include <algorithm>
#include <string>

#include "db/database_error.h"
#include "metadata/nodes/meta_constraint.h"
#include "metadata/nodes/meta_database.h"
#include "metadata/nodes/meta_field.h"
#include "metadata/nodes/meta_table.h"

namespace tandelo {
namespace {

// A column without NOT NULL of its own can still get it from its domain, so both are asked; a
// column with no domain counts as nullable.
bool MayBeNull(const TMetaTableField& field) {
  if (field.NotNull()) return false;
  const TMetaDomain* domain = field.Domain();
  return domain == nullptr || !domain->NotNull();
}

bool Contains(const std::vector<const TMetaTable*>& tables, const TMetaTable* table) {
  return std::find(tables.begin(), tables.end(), table) != tables.end();
}

// A column that is part of the key cannot be left empty, since the key is what finds the row
// again. Fields are compared by address, so `field` must be the table's own object, not a copy.
bool HasPrimaryKeyWithout(const TMetaTable& table, const TMetaTableField& field) {
  if (table.PrimaryCount() == 0) return false;
  const TMetaPrimary& key = table.Primary(0);
  for (int i = 0; i < key.FieldsCount(); ++i)
    if (&key.Fields(i) == &field) return false;
  return key.FieldsCount() > 0;
}

class TOrderBuilder {
 public:
  explicit TOrderBuilder(const TMetaDatabase& database) : database_(database) {}

  TPumpOrder Build(const std::vector<const TMetaTableField*>& read_by_checks) {
    std::vector<TMetaTable*> pending;
    for (int i = 0; i < database_.TablesCount(); ++i) {
      TMetaTable& table = database_.Tables(i);
      bool parent_first = false;
      for (int k = 0; k < table.ForeignCount(); ++k) {
        const TMetaForeign& key = table.Foreign(k);
        if (&key.ForTable() != &table) continue;
        if (CanDefer(key)) {
          deferred_keys_.push_back(&key);
        } else if (!parent_first) {
          order_.parent_first.push_back(&key);
          parent_first = true;
        }
      }
      // A table whose only keys reference itself also goes to pending, but nothing blocks it and
      // the first pass places it.
      if (table.ForeignCount() == 0)
        Place(table);
      else
        pending.push_back(&table);
    }
    while (!pending.empty()) {
      // One pass in list order; a table made ready by one placed earlier in
      // the same pass is placed in that pass.
      bool placed_any = false;
      for (size_t i = 0; i < pending.size();) {
        if (Blocking(*pending[i]).empty()) {
          Place(*pending[i]);
          // The erase moves the next table to position i, so i only advances when nothing was
          // placed.
          pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(i));
          placed_any = true;
        } else {
          ++i;
        }
      }
      if (!placed_any) BreakCircle(pending);
    }
    for (const TMetaForeign* key : deferred_keys_) {
      // The cast cannot give null here: a key enters deferred_keys_ only after CanDefer has made
      // the same cast and found a table.
      TDeferredColumns columns{dynamic_cast<const TMetaTable*>(key->Parent()), {},
                               "Foreign key " + key->Name()};
      for (int i = 0; i < key->FieldsCount(); ++i) columns.fields.push_back(&key->Fields(i));
      order_.deferred.push_back(std::move(columns));
    }
    for (const TMetaTableField* field : read_by_checks) {
      const auto* table = dynamic_cast<const TMetaTable*>(field->Parent());
      if (table == nullptr || !MayBeNull(*field) || !HasPrimaryKeyWithout(*table, *field))
        continue;
      order_.deferred.push_back({table, {field}, "Column " + table->Name() + "." + field->Name()});
    }
    return std::move(order_);
  }

 private:
  void Place(TMetaTable& table) {
    order_.tables.push_back(&table);
    placed_.push_back(&table);
  }

  // The keys of `table` that reference another table not placed yet and are
  // not deferred.
  std::vector<const TMetaForeign*> Blocking(const TMetaTable& table) const {
    std::vector<const TMetaForeign*> keys;
    for (int k = 0; k < table.ForeignCount(); ++k) {
      const TMetaForeign& key = table.Foreign(k);
      const TMetaTable* referenced = &key.ForTable();
      if (referenced != &table && !Contains(placed_, referenced) &&
          std::find(deferred_keys_.begin(), deferred_keys_.end(), &key) == deferred_keys_.end())
        keys.push_back(&key);
    }
    return keys;
  }

  // Whether `table` is reached again by following the blocking keys from it.
  bool OnCircle(const TMetaTable& table) const {
    // Each table is queued at most once, so the walk also ends on a circle that does not pass
    // through the start. If C references A, and A and B reference each other, the walk from C sees
    // A and B and returns false: C only waits behind the circle.
    std::vector<const TMetaTable*> seen;
    std::vector<const TMetaTable*> next = {&table};
    while (!next.empty()) {
      const TMetaTable* current = next.back();
      next.pop_back();
      for (const TMetaForeign* key : Blocking(*current)) {
        const TMetaTable* referenced = &key->ForTable();
        if (referenced == &table) return true;
        if (!Contains(seen, referenced)) {
          seen.push_back(referenced);
          next.push_back(referenced);
        }
      }
    }
    return false;
  }

  // Every pending table waits for another: defers the blocking keys of the
  // first table on a circle whose keys can all be deferred.
  void BreakCircle(const std::vector<TMetaTable*>& pending) {
    std::vector<const TMetaTable*> circle;
    for (const TMetaTable* table : pending) {
      if (!OnCircle(*table)) continue;
      circle.push_back(table);
      // All blocking keys must go, including any that lead off the circle, or the table would stay
      // blocked. If A needs B through a NOT NULL column and B references A through a nullable one,
      // A is passed over, B's key is deferred, and B is placed before A.
      const std::vector<const TMetaForeign*> keys = Blocking(*table);
      if (std::all_of(keys.begin(), keys.end(),
                      [](const TMetaForeign* key) { return CanDefer(*key); })) {
        deferred_keys_.insert(deferred_keys_.end(), keys.begin(), keys.end());
        return;
      }
    }
    std::string names;
    for (const TMetaTable* table : circle) names += (names.empty() ? "" : ", ") + table->Name();
    throw EDatabaseError(
        "Cycle detected, I can't do anything for bad databases designers :-)\r\n"
        "Tables on the cycle: " + names);
  }

  const TMetaDatabase& database_;
  TPumpOrder order_;
  std::vector<const TMetaForeign*> deferred_keys_;
  std::vector<const TMetaTable*> placed_;
};

}  // namespace

bool CanDefer(const TMetaForeign& key) {
  const auto* table = dynamic_cast<const TMetaTable*>(key.Parent());
  // A key without columns is refused here, as the loop below would otherwise let it through.
  if (table == nullptr || table->PrimaryCount() == 0 || key.FieldsCount() == 0) return false;
  for (int i = 0; i < key.FieldsCount(); ++i)
    if (!MayBeNull(key.Fields(i))) return false;
  return true;
}

TPumpOrder BuildPumpOrder(const TMetaDatabase& database,
                          const std::vector<const TMetaTableField*>& read_by_checks) {
  return TOrderBuilder(database).Build(read_by_checks);
}

}  // namespace tandelo
