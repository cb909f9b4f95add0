// CompareRows: proves that two databases hold the same rows, table by table.
//
// Every table that both databases hold with rows of its own (neither a view,
// nor temporary, nor external) is read on both sides in the same order, one
// cursor a side, and the two streams are merged on the row's key, so that
// memory depends neither on the number of rows nor on blob sizes. A table
// with a primary key (the source's) is read in the order of its key; one
// without, in the order of every column that can be ordered (all but blobs
// and arrays), its rows compared as a multiset: where blobs or arrays make
// the order of rows with the same ordered columns unstable, those rows are
// compared by a digest of their other columns. Both servers order the key by
// its bytes (every key column cast to OCTETS) and the merge compares those
// bytes too, so that collations and server versions cannot disagree on it;
// whole numbers alone are ordered as themselves, which lets a key of them be
// read through its index instead of being sorted.
//
// Values are compared exactly: as the client library holds them when both
// columns are typed alike (text arrives in UTF8 on both sides, so the same
// characters stored in two character sets compare equal), as text
// otherwise; blobs byte by byte, as stored; arrays element by element. The
// columns both tables hold are compared, computed ones left out.
//
// Each difference is handed to `report` as one line that names the table,
// the row's key ("ID=1, NAME='x'") and the column; after `shown_per_table`
// lines for one table, its further differences are only counted, and one
// line gives their number. Both connections must be attached in UTF8; each
// is read in a read-only snapshot of its own and nothing is changed. In
// verbose mode each table shows its line and its row count on the log's
// standard output, as a copy shows its tables. Returns the number of
// differences. A table that cannot be read on one side is one difference,
// whose line says why; a run-ending database error (db::IsFatal) and an
// interruption leave as they came.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace tandelo {

namespace db {
class Connection;
}
class TRunLog;

// A source of character set NONE whose text is written in `encoding` and
// was moved into a database of default set `into`: its NONE text columns
// are read as that text, converted by the source's server.
struct TNoneText {
  std::string encoding;
  std::string into;
};

int64_t CompareRows(db::Connection& source, db::Connection& target, int32_t shown_per_table,
                    TRunLog& log, const std::function<void(const std::string&)>& report,
                    const TNoneText* none_text = nullptr);

}  // namespace tandelo
