// PumpData: copies every row of every table of the source into the table of
// the same name on the target, blobs and arrays included.
//
// Each table is read with one SELECT on the source query (db::RowReader)
// and written by a db::BatchWriter, many rows per statement; a batch never
// spans a commit, and a batch the target refuses is written again row by
// row, so that the commits, the progress lines and the failed-row reports
// are those of a copy row by row. Only one batch of rows is held in memory.
//
// The target transaction is started when needed and committed every
// `commit_interval` rows (every row with `failsafe`) and at the end of each
// table. Every table is read in `source_transaction`, which stays active:
// the rows of all tables come from one snapshot, the one the schema was read
// in. A failed row or table is reported
// on the run log (verbose mode), counted in its ErrorCount, and the copy
// goes on. Progress lines go to standard output whatever the log's verbosity.
// In pump-only mode the tables go in the order BuildPumpOrder gives; the
// columns of its deferred keys are written empty, then set, key by key, to
// the source's values once every table holds its rows.
// A table's copy stops after `failed_row_limit` failed rows, with a line on
// standard error that says so, and the pump goes on with the next table.
//
// Errors that leave PumpData: that of the order (a foreign-key cycle no
// deferred key breaks, pump-only mode), before any row is copied; a
// run-ending database error (db::IsFatal: a lost connection, a full
// disk...), counted, as it came; and EInterrupted, raised between rows and
// between blob segments once SIGINT or SIGTERM has come. The open target
// transaction is left as it is for the caller to roll back; `progress` tells
// what was committed.
#pragma once

#include <cstdint>
#include <set>
#include <string>

namespace tandelo {

namespace db {
class Connection;
class Statement;
class Transaction;
}  // namespace db
class TEngineRoute;
class TMetaDatabase;
class TRunLog;

// What the pump has committed on the target so far.
struct TPumpProgress {
  std::string table;              // the table being copied (node name), or the last one
  bool table_done = false;        // `table` was copied to its end
  int64_t rows_committed = 0;     // rows committed, all tables together
};

// The two ends of the copy. `source_query` runs in `source_transaction`
// and fetches blob and array contents with every row; the INSERT text goes
// through `target`'s own encoding.
struct TPumpEnds {
  db::Connection& target;
  db::Transaction& target_transaction;
  db::Statement& source_query;
  db::Transaction& source_transaction;
  // When given, each table's rows go by the target's own engine first; a
  // table it cannot carry goes through this program, as without it.
  TEngineRoute* engine = nullptr;
};

// What the run asks of the copy of the rows.
struct TPumpOptions {
  // The tables are taken in foreign-key order (the target's keys exist
  // already), otherwise in load order.
  bool pump_only = false;
  // 0 is taken as 1; a negative interval commits at multiples of its
  // absolute value.
  int32_t commit_interval = 1;
  bool failsafe = false;  // a commit after every row
  int32_t failed_row_limit = 1;
  // Tables left empty (catalogue names, unquoted).
  std::set<std::string> tables_without_rows;
};

// With the engine route, a table it cannot carry (a column of arrays, a
// row the target refuses) is named with the reason on the run log (verbose
// mode), left with none of its rows, and copied through this program, with
// its usual reports.
// Short blobs travel inside the statement; longer ones are streamed from
// the source to the target segment by segment.
void PumpData(const TPumpEnds& ends, TMetaDatabase& schema, const TPumpOptions& options,
              TRunLog& log, TPumpProgress& progress);

}  // namespace tandelo
