#include "clone/data_pump.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "clone/console_log.h"
#include "clone/engine_route.h"
#include "clone/interruption.h"
#include "clone/pump_report.h"
#include "clone/pump_sql.h"
#include "clone/target_rows.h"
#include "db/batch_writer.h"
#include "db/database_error.h"
#include "db/lost_connection.h"
#include "db/row_reader.h"
#include "db/transaction.h"
#include "metadata/names/identifier_quoting.h"
#include "metadata/nodes/check_reads.h"
#include "metadata/nodes/meta_constraint.h"
#include "metadata/nodes/meta_database.h"
#include "metadata/nodes/meta_field.h"
#include "metadata/nodes/meta_table.h"
#include "metadata/orders/pump_order.h"

namespace tandelo {
namespace {

constexpr TLogLevel kInfo = TLogLevel::llInfo;
constexpr TLogLevel kError = TLogLevel::llError;

// Errors the pump must not go past: nothing more could be written, or the
// user asked the run to stop (the client library then fails calls too).
bool EndsThePump(const EDatabaseError& error) {
  return db::IsFatal(error) || InterruptionRequested();
}

// Whether `error` ends the whole run rather than one row or table.
bool StopsTheRun(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const EInterrupted&) {
    return true;
  } catch (const EDatabaseError& database_error) {
    return EndsThePump(database_error);
  } catch (...) {
    return false;
  }
}

// The failed-row report's view of a table's result.
std::vector<TPumpColumn> ReportColumns(const db::RowReader& rows) {
  std::vector<TPumpColumn> columns;
  for (const db::RowColumn& column : rows.Columns()) {
    TPumpColumn report{column.alias, TPumpValueKind::pvText};
    if (column.kind == db::ColumnKind::kBlob) report.kind = TPumpValueKind::pvBlob;
    if (column.kind == db::ColumnKind::kArray) report.kind = TPumpValueKind::pvArray;
    columns.push_back(std::move(report));
  }
  return columns;
}

std::vector<std::string> ColumnNames(const db::RowReader& rows) {
  std::vector<std::string> names;
  for (const db::RowColumn& column : rows.Columns()) names.push_back(column.name);
  return names;
}

// The key of `table` to itself whose rows the order reads parent first, or
// null.
const TMetaForeign* ParentFirstKey(const TPumpOrder& order, const TMetaTable& table) {
  for (const TMetaForeign* key : order.parent_first)
    if (key->Parent() == &table) return key;
  return nullptr;
}

// Positions, in the pump's SELECT of `table`, of its deferred columns.
std::vector<int> DeferredPositions(const TMetaTable& table,
                                   const std::vector<TDeferredColumns>& deferred) {
  std::vector<int> positions;
  int position = 0;
  for (int i = 0; i < table.FieldsCount(); ++i) {
    const TMetaTableField& field = table.Fields(i);
    if (!field.ComputedSource().empty()) continue;
    for (const TDeferredColumns& columns : deferred) {
      if (columns.table != &table) continue;
      for (const TMetaTableField* deferred_field : columns.fields)
        if (deferred_field == &field) positions.push_back(position);
    }
    ++position;
  }
  std::sort(positions.begin(), positions.end());
  positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
  return positions;
}

class TPump {
 public:
  TPump(const TPumpEnds& ends, const TPumpOptions& options, TRunLog& log,
        TPumpProgress& progress)
      : target_(ends.target),
        target_transaction_(ends.target_transaction),
        source_(ends.source_query, ends.source_transaction),
        // 0 would divide by zero; the absolute value of INT32_MIN needs 64 bits.
        commit_every_(options.commit_interval == 0 ? 1
                                                   : std::llabs(int64_t{options.commit_interval})),
        failsafe_(options.failsafe),
        failed_row_limit_(options.failed_row_limit < 1 ? 1 : options.failed_row_limit),
        engine_(ends.engine),
        log_(log),
        progress_(progress),
        tables_without_rows_(options.tables_without_rows) {}

  // Copies one table, leaving the columns at `deferred_positions` of its
  // SELECT empty; every failure inside it is reported and counted.
  // `parent_first`: a key of the table to itself whose rows must come
  // parent first, or null for key order.
  void PumpTable(const TMetaTable& table, const std::vector<int>& deferred_positions,
                 const TMetaForeign* parent_first = nullptr);
  // Sets deferred columns to the source's values, row by row.
  void FillIn(const TDeferredColumns& columns);
  // Into an existing schema: the target's tables (catalogue names) whose
  // rows take OVERRIDING SYSTEM VALUE, rather than those the source's own
  // identities would give.
  void OverrideIdentitiesOf(std::set<std::string> tables) { target_always_ = std::move(tables); }

 private:
  using WriteStatement = std::function<db::RowStatement(const db::RowReader&)>;

  // The counts of the table being copied.
  struct TTableCounts {
    int32_t rows = 0;         // rows written and kept
    int32_t uncommitted = 0;  // rows written since the last commit
    int32_t failed = 0;       // rows that could not be written
    bool progress_shown = false;
  };

  // Runs `copy` in the failure scope of one table or set of deferred
  // columns, `line` naming it on the log and `what` in a lost connection's
  // message.
  void Guarded(std::string_view line, const std::string& name,
               const std::function<void()>& copy);
  // Reads `select` on the source and executes the statement
  // `write_statement` gives on the target for every row.
  void CopyRows(const db::RowQuery& select, const WriteStatement& write_statement,
                const std::vector<int>& empty_positions);
  void WriteRows(const WriteStatement& write_statement, const std::vector<int>& empty_positions);
  // Waits for the block the writer is writing on its thread and counts its
  // rows; false once the table has reached its bound of failed rows.
  bool Receive(db::BatchWriter& writer, TTableCounts& counts);
  // Sends the writer's unsent rows to be written on its thread; false once
  // the table has reached its bound of failed rows.
  bool Send(db::BatchWriter& writer, TTableCounts& counts);
  // Writes the writer's pending rows, with nothing in flight; false once
  // the table has reached its bound of failed rows.
  bool WritePending(db::BatchWriter& writer, TTableCounts& counts);
  // Writes the pending rows one by one, as they came, reporting each one
  // the target refuses.
  bool WriteOneByOne(db::BatchWriter& writer, TTableCounts& counts);
  // After `counts.rows` rows: commits and shows the progress when a commit
  // is due.
  void CommitWhenDue(TTableCounts& counts);
  // Moves the rows by the engine route: true when they are all in; false
  // (the reason on the log, nothing of the table written) when they must go
  // through this program.
  bool ByEngine(const TMetaTable& table, const db::RowQuery& select,
                const db::RowStatement& write, const std::vector<int>& empty_positions);
  // A row, or the commit after it, failed: reports and counts it, keeps the
  // rows before it; false once the table has reached its bound.
  bool RowFailed(const EDatabaseError& error, bool committing, TTableCounts& counts);
  void Committed(TTableCounts& counts);

  db::Connection& target_;
  db::Transaction& target_transaction_;
  db::RowReader source_;
  const int64_t commit_every_;
  const bool failsafe_;
  const int32_t failed_row_limit_;
  TEngineRoute* engine_;
  TRunLog& log_;
  TPumpProgress& progress_;
  const std::set<std::string>& tables_without_rows_;  // catalogue names
  std::optional<std::set<std::string>> target_always_;  // see OverrideIdentitiesOf
  std::vector<TPumpColumn> report_columns_;           // of the table being copied
};

void TPump::Guarded(std::string_view line, const std::string& name,
                    const std::function<void()>& copy) {
  CheckInterruption();
  progress_.table = name;
  progress_.table_done = false;
  log_.LogFmt(line, {name}, kInfo);
  try {
    copy();
    progress_.table_done = true;
  } catch (const EDatabaseError& error) {
    // Nothing more can go through a connection that is gone or onto a disk
    // that is full: the copy ends here instead of failing every remaining
    // row and table one by one.
    if (EndsThePump(error)) {
      if (!InterruptionRequested()) log_.CountError();
      throw;
    }
    ReportFailedTable(log_, error.what());
    log_.CountError();
    source_.Close();
  } catch (const std::exception& error) {
    ReportFailedTable(log_, error.what());
    log_.CountError();
    source_.Close();
  }
}

void TPump::PumpTable(const TMetaTable& table, const std::vector<int>& deferred_positions,
                      const TMetaForeign* parent_first) {
  // A temporary table's rows do not outlive their connection, and an
  // external table's rows live in its file, which the target's table names
  // too: copying them would append them to the very file the source reads.
  if (!table.HoldsData()) return;
  if (tables_without_rows_.contains(UnquoteIdentifier(table.Name()))) {
    log_.LogFmt("  Table %s: rows not copied", {table.Name()}, kInfo);
    return;
  }
  Guarded("  Table %s", table.Name(), [&] {
    const db::RowQuery select = PumpSelectQuery(table, parent_first);
    const bool overriding = target_always_
                                ? target_always_->contains(UnquoteIdentifier(table.Name()))
                                : IdentityOverridden(table);
    if (engine_ != nullptr) {
      // The columns the SELECT reads, in its order.
      std::vector<std::string> names;
      for (const std::string& column : select.columns) names.push_back(UnquoteIdentifier(column));
      if (ByEngine(table, select, PumpInsertStatement(table.Name(), names, overriding),
                   deferred_positions))
        return;
    }
    CopyRows(
        select,
        [&table, overriding](const db::RowReader& rows) {
          return PumpInsertStatement(table.Name(), ColumnNames(rows), overriding);
        },
        deferred_positions);
  });
}

void TPump::FillIn(const TDeferredColumns& columns) {
  if (!columns.table->HoldsData() ||
      tables_without_rows_.contains(UnquoteIdentifier(columns.table->Name())))
    return;
  Guarded("  %s", columns.label, [&] {
    const db::RowQuery select = FillInSelectQuery(*columns.table, columns.fields);
    const db::RowStatement update = FillInUpdateStatement(*columns.table, columns.fields);
    if (engine_ != nullptr && ByEngine(*columns.table, select, update, {})) return;
    CopyRows(
        select,
        [&update](const db::RowReader&) { return update; }, {});
  });
}

void TPump::CopyRows(const db::RowQuery& select, const WriteStatement& write_statement,
                     const std::vector<int>& empty_positions) {
  source_.Open(select);
  if (!source_.Eof()) WriteRows(write_statement, empty_positions);
  // Every table is read in the one snapshot of the run: the source
  // transaction stays active.
  source_.Close();
}

bool TPump::ByEngine(const TMetaTable& table, const db::RowQuery& select,
                     const db::RowStatement& write, const std::vector<int>& empty_positions) {
  const std::string refusal = EngineRouteRefusal(table);
  if (!refusal.empty()) {
    log_.LogFmt("  Table %s: rows through this program: %s", {progress_.table, refusal}, kInfo);
    return false;
  }
  bool progress_shown = false;
  try {
    const int64_t rows = engine_->Move(
        select, write, empty_positions, failsafe_ ? 1 : commit_every_,
        [&](int64_t count) {
          log_.WriteProgress(count);
          progress_shown = true;
        },
        CheckInterruption);
    progress_.rows_committed += rows;
  } catch (const EDatabaseError& error) {
    if (progress_shown) log_.Out() << "\r\n";
    if (EndsThePump(error)) throw;
    std::string reason = error.what();
    std::replace(reason.begin(), reason.end(), '\n', ' ');
    log_.LogFmt("  Table %s: rows through this program: %s", {progress_.table, reason}, kInfo);
    return false;
  } catch (...) {
    if (progress_shown) log_.Out() << "\r\n";
    throw;
  }
  if (progress_shown) {
    log_.Out() << "\r\n";
    log_.Out().flush();
  }
  return true;
}

void TPump::Committed(TTableCounts& counts) {
  progress_.rows_committed += counts.uncommitted;
  counts.uncommitted = 0;
}

void TPump::CommitWhenDue(TTableCounts& counts) {
  if (!failsafe_ && counts.rows % commit_every_ != 0) return;
  target_transaction_.Commit();
  Committed(counts);
  log_.WriteProgress(counts.rows);
  counts.progress_shown = true;
}

bool TPump::RowFailed(const EDatabaseError& error, bool committing, TTableCounts& counts) {
  if (EndsThePump(error)) throw;
  // A failed commit has rolled back every row since the previous one;
  // they no longer count as written.
  const int32_t lost = committing ? counts.uncommitted : 0;
  counts.rows -= lost;
  counts.uncommitted -= lost;
  ReportFailedRow(log_, error, source_, report_columns_, lost);
  log_.CountError();
  // Keeps the rows written before the failed one.
  target_transaction_.Commit();
  Committed(counts);
  // A table whose rows keep failing (most often: a pump-only target
  // that holds them already) would fail for every row left.
  if (++counts.failed >= failed_row_limit_) {
    log_.WriteMessage(FormatText("--- copy of table %s stopped after %d failed records ---",
                                 {progress_.table, int64_t{counts.failed}}),
                      kError);
    return false;
  }
  return true;
}

bool TPump::WriteOneByOne(db::BatchWriter& writer, TTableCounts& counts) {
  const int pending = writer.Pending();
  bool shown = false;  // the reader shows another row than its current one
  bool going_on = true;
  for (int i = 0; i < pending && going_on; ++i) {
    bool committing = false;
    try {
      writer.WriteRow(i, CheckInterruption);
      ++counts.rows;
      ++counts.uncommitted;
      committing = true;
      CommitWhenDue(counts);
    } catch (const EDatabaseError& error) {
      writer.ShowRow(i);
      shown = i != pending - 1;
      going_on = RowFailed(error, committing, counts);
      writer.TransactionEnded();
    }
  }
  // The reader's current row is the last one added again, as the report of
  // a failed commit at the end of the table expects.
  if (shown) writer.ShowRow(pending - 1);
  writer.Clear();
  return going_on;
}

bool TPump::Receive(db::BatchWriter& writer, TTableCounts& counts) {
  const int in_flight = writer.InFlight();
  if (in_flight == 0) return true;
  try {
    writer.Receive();
  } catch (const EDatabaseError& error) {
    if (EndsThePump(error)) throw;
    // The refused block's rows, and those added since, go one by one.
    return WriteOneByOne(writer, counts);
  }
  // A block in flight never ends where a commit falls.
  counts.rows += in_flight;
  counts.uncommitted += in_flight;
  return true;
}

bool TPump::Send(db::BatchWriter& writer, TTableCounts& counts) {
  try {
    writer.Send();
  } catch (const EDatabaseError& error) {
    if (EndsThePump(error)) throw;
    return WriteOneByOne(writer, counts);
  }
  return true;
}

bool TPump::WritePending(db::BatchWriter& writer, TTableCounts& counts) {
  const int pending = writer.Pending();
  if (pending == 0) return true;
  if (pending > 1) {
    try {
      writer.WritePending();
    } catch (const EDatabaseError& error) {
      if (EndsThePump(error)) throw;
      // A block is all or nothing: its rows go again one by one, so that
      // only the refused row is reported and the others go in.
      return WriteOneByOne(writer, counts);
    }
    counts.rows += pending;
    counts.uncommitted += pending;
    try {
      CommitWhenDue(counts);
    } catch (const EDatabaseError& error) {
      return RowFailed(error, /*committing=*/true, counts);
    }
    return true;
  }
  return WriteOneByOne(writer, counts);
}

void TPump::WriteRows(const WriteStatement& write_statement,
                      const std::vector<int>& empty_positions) {
  report_columns_ = ReportColumns(source_);
  // Deferred references go in empty; the source's row keeps its values, so
  // that a failed-row report shows them.
  db::BatchWriter writer(target_, target_transaction_, source_, write_statement(source_),
                         empty_positions);
  writer.Prepare();

  TTableCounts counts;
  try {
    bool going_on = true;
    while (going_on && !source_.Eof()) {
      CheckInterruption();
      try {
        writer.Add(CheckInterruption);
      } catch (...) {
        // The rows before this one are written, as they would have been
        // one by one, before the table's copy stops.
        if (!StopsTheRun(std::current_exception()) && Receive(writer, counts))
          WritePending(writer, counts);
        throw;
      }
      // A batch ends where a commit falls, so that the commits come after
      // the same rows as when rows go one by one; it is written at once
      // then, and the commit follows. Other batches are sent, and written
      // while the next one is read.
      const bool commit_due =
          failsafe_ || (counts.rows + writer.Pending()) % commit_every_ == 0;
      if (commit_due || writer.Unsent() >= writer.Capacity()) {
        going_on = Receive(writer, counts);
        if (going_on && writer.Unsent() > 0)
          going_on = commit_due || writer.Unsent() == 1 ? WritePending(writer, counts)
                                                        : Send(writer, counts);
      }
      if (going_on) source_.Next();
    }
    if (going_on && Receive(writer, counts)) WritePending(writer, counts);
  } catch (...) {
    // A copy that stops here for good still ends its progress line, so
    // that the reason starts on a line of its own.
    if (counts.progress_shown && StopsTheRun(std::current_exception())) log_.Out() << "\r\n";
    throw;
  }

  if (target_transaction_.Active()) {
    try {
      target_transaction_.Commit();
      Committed(counts);
      log_.WriteProgress(counts.rows);
    } catch (const EDatabaseError& error) {
      if (EndsThePump(error)) throw;
      ReportFailedRow(log_, error, source_, report_columns_, counts.uncommitted);
      log_.CountError();
    }
  }
  log_.Out() << "\r\n";
  log_.Out().flush();
}

}  // namespace

void PumpData(const TPumpEnds& ends, TMetaDatabase& schema, const TPumpOptions& options,
              TRunLog& log, TPumpProgress& progress) {
  TPump pump(ends, options, log, progress);
  if (!options.pump_only) {
    const int count = schema.TablesCount();
    for (int i = 0; i < count; ++i) pump.PumpTable(schema.Tables(i), {});
    return;
  }
  pump.OverrideIdentitiesOf(TablesWithAlwaysIdentity(ends.target));
  // The target's foreign keys exist already, so referenced rows must be
  // there first; a cycle no deferred key breaks leaves here, before any
  // row is copied.
  const TPumpOrder order =
      BuildPumpOrder(schema, ColumnsReadByOtherTablesChecks(ends.source_transaction, schema));
  for (TMetaTable* table : order.tables)
    pump.PumpTable(*table, DeferredPositions(*table, order.deferred),
                   ParentFirstKey(order, *table));
  for (const TDeferredColumns& columns : order.deferred) pump.FillIn(columns);
}

}  // namespace tandelo
