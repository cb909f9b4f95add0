// The values of a time zone that a client library older than Firebird 4
// cannot carry exactly.
//
// Such a client knows none of Firebird 4's types, and its attachments ask
// the server for them as text (db::Connection). The text of an INT128 or a
// DECFLOAT holds every digit, and that of a time in an offset zone its
// instant; but a time in a region's zone reads as the region's local time,
// which the region passes twice when its clocks go back ("2023-11-05
// 01:30:00 America/New_York" is 05:30 or 06:30 UTC), and the server reads
// such a text back as the first of the two. Before anything is written, the
// run asks the source which columns hold a value whose text would read
// back as another instant.
#pragma once

#include <set>
#include <string>
#include <vector>

namespace tandelo {

namespace db {
class Transaction;
}
class TMetaDatabase;

// The columns ("TABLE.COLUMN", node form) of time-zone types, in tables the
// copy fills (neither temporary, nor external, nor among
// `tables_without_rows`, catalogue names), that hold a value which, read as
// text and back, is another instant. One query per such table, in
// `source`'s snapshot; its failure raises EDatabaseError.
std::vector<std::string> ColumnsTextWouldMove(db::Transaction& source,
                                              const TMetaDatabase& schema,
                                              const std::set<std::string>& tables_without_rows);

}  // namespace tandelo
