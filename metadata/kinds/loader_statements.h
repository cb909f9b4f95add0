// The statements one load of a schema tree shares, all on the load's
// transaction. The loader table (object_kinds.cpp) hands them to every
// list's loader: `list` holds the list query of the current step, the others
// read what belongs to each object and are prepared once, then reopened with
// new parameters for every object.
#pragma once

#include "db/statement.h"

namespace tandelo {

struct TLoaderStatements {
  // `catalogue`: the Firebird major version of the source's catalogue
  // (TCatalogueQuery).
  TLoaderStatements(db::Transaction& transaction, int catalogue);

  db::Statement list;          // the list query of the current step
  db::Statement triggers;      // a table's or view's triggers
  db::Statement charsets;      // rows kept
  // Columns, parameters or arguments: each loader that reads them sets the
  // query of its kind.
  db::Statement fields;
  db::Statement keys;          // rows kept
  db::Statement indices;
  db::Statement foreign;
  db::Statement checks;
  db::Statement dimensions;
  db::Statement grants;
  db::Statement field_grants;
};

}  // namespace tandelo
