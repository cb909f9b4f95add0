// Which columns the check constraints of a table read in other tables (a
// check on an order that looks up its customer), from the catalogue's
// record of what each check depends on.
#pragma once

#include <vector>

namespace tandelo {

namespace db {
class Transaction;
}
class TMetaDatabase;
class TMetaTableField;

// The columns of `database`'s tables that a check constraint of another
// table reads, each once, read in `transaction`.
std::vector<const TMetaTableField*> ColumnsReadByOtherTablesChecks(
    db::Transaction& transaction, const TMetaDatabase& database);

}  // namespace tandelo
