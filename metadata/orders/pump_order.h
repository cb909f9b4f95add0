// The order in which a copy into an existing schema fills the tables, and
// the foreign keys it fills in afterwards.
//
// The target's foreign keys hold while the rows go in, so a row may only be
// written once the rows it references are there. Tables come after the
// tables they reference, as far as an order exists. Where references close a
// circle (two tables that reference each other, a table that references
// itself), some keys are deferred: their columns are written empty with the
// row and set to the source's values once every table holds its rows. A key
// can be deferred when every one of its columns may be NULL and its table
// has a primary key to find each row again; a circle that no such key breaks
// raises EDatabaseError "Cycle detected, I can't do anything for bad
// databases designers :-)" followed by the names of the tables in circles.
#pragma once

#include <string>
#include <vector>

namespace tandelo {

class TMetaDatabase;
class TMetaForeign;
class TMetaTable;
class TMetaTableField;

// Columns of one table written empty with each row and set to the source's
// values, by primary key, once every table holds its rows.
struct TDeferredColumns {
  const TMetaTable* table = nullptr;
  std::vector<const TMetaTableField*> fields;
  std::string label;  // what the log names: "Foreign key FK" or "Column T.C"
};

struct TPumpOrder {
  std::vector<TMetaTable*> tables;         // every table of the list, fill order
  std::vector<TDeferredColumns> deferred;  // in the order they are filled in
  // For each table that references itself through a key that cannot be
  // deferred (a column that may not be NULL), that key, the table's first
  // such: its rows are read parent first, each after the row it references.
  std::vector<const TMetaForeign*> parent_first;
};

// Builds the order from the loaded tree (which it does not change). Tables
// without foreign keys come first in list order, then the others in passes
// over the list, as the dependency order places them; a pass that places
// nothing defers the keys of the first table of a circle that can be
// deferred. References of a table to itself are deferred whenever they can
// be; one that cannot makes its table read parent first.
// `read_by_checks` are columns that check constraints of other tables read
// (a check on an order that looks up its customer): a check holds for the
// data of the moment a row was written, and the source's rows may no longer
// meet it, so such a column, when it may be NULL and its table has a
// primary key, is written empty too and filled in after the foreign keys.
TPumpOrder BuildPumpOrder(const TMetaDatabase& database,
                          const std::vector<const TMetaTableField*>& read_by_checks = {});

// True when every column of the key may be NULL and its table has a primary
// key.
bool CanDefer(const TMetaForeign& key);

}  // namespace tandelo
