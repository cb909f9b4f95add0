#include "db/batch_writer.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include <ibase.h>

#include "db/background_call.h"
#include "db/blob_copy.h"
#include "db/database_error.h"
#include "db/raw_insert.h"
#include "db/row_batch.h"
#include "db/row_reader.h"
#include "db/row_writer.h"
#include "db/statement.h"
#include "db/transaction.h"
#include "db/writer_factory.h"

namespace tandelo::db {
namespace {

short BaseType(const XSQLVAR& var) { return static_cast<short>(var.sqltype & ~1); }

// The bytes of a value that matter: a VARYING's length and its characters.
size_t UsedSize(const XSQLVAR& var) {
  if (BaseType(var) != SQL_VARYING) return static_cast<size_t>(var.sqllen);
  unsigned short length;
  std::memcpy(&length, var.sqldata, sizeof length);
  return length + size_t{2};
}

bool IsNull(const XSQLVAR& var) { return (var.sqltype & 1) != 0 && *var.sqlind < 0; }

// The client library's descriptors behind db/'s opaque ones.
XSQLDA& Row(Statement& query) { return *reinterpret_cast<XSQLDA*>(query.RowDescriptor()); }
XSQLDA& Row(Descriptor& descriptor) { return *reinterpret_cast<XSQLDA*>(descriptor.get()); }

}  // namespace

std::string RowStatement::Text() const {
  std::string text = pieces.empty() ? std::string() : pieces[0];
  for (size_t i = 1; i < pieces.size(); ++i) text += "?" + pieces[i];
  return text;
}

struct BatchWriter::State {
  State(Connection& target, Transaction& transaction, Statement& query,
        Transaction& source_transaction, RowStatement statement)
      : target(target),
        transaction(transaction),
        query(query),
        source_transaction(source_transaction),
        statement(std::move(statement)),
        row_insert(target) {}

  // Column `column` of row `row` of `batch`, as it goes to the target.
  XSQLVAR& Cell(Batch& batch, int row, int column) {
    return Row(batch.cells).sqlvar[row * shape.columns + column];
  }
  void SetBlobId(Batch& batch, const XSQLVAR& source, int row, int column, const QuadId& id) {
    XSQLVAR& cell = Cell(batch, row, column);
    QuadId& target_id =
        batch.target_ids[shape.BlobIndex(row, shape.blob_slot[static_cast<size_t>(column)])];
    target_id = id;
    cell.sqltype = SQL_BLOB + 1;
    cell.sqllen = sizeof(ISC_QUAD);
    cell.sqlsubtype = source.sqlsubtype;
    cell.sqlscale = source.sqlscale;
    cell.sqldata = reinterpret_cast<char*>(&target_id);
  }
  // Makes `batch` room for `capacity` rows.
  void InitializeBatch(Batch& batch, int capacity);
  // Makes row `row` of `batch` ready: its values and null flags zeroed and
  // its cells the source's columns, nullable, pointing at its place; Add
  // changes only blob cells.
  void ReadyRow(Batch& batch, int row);

  // Pending rows are numbered in the order they came: first the earlier
  // batch's, then the filling one's.
  Batch& Earlier() { return batches[1 - filling]; }
  Batch& Filling() { return batches[filling]; }
  std::pair<Batch*, int> Locate(int index) {
    Batch& earlier = Earlier();
    if (index < earlier.rows) return {&earlier, index};
    return {&Filling(), index - earlier.rows};
  }
  // Forgets the rows of `batch`.
  static void Empty(Batch& batch) { batch.rows = batch.written = 0; }
  // Waits for the batch in flight, keeping its outcome for Receive.
  void Join() {
    if (background.Started()) flight_error = background.Wait();
  }
  void RequireNothingInFlight(const char* operation) const {
    if (in_flight) throw std::logic_error(std::string("BatchWriter::") + operation + ": a batch is in flight");
  }
  // The rows of a batch in flight or refused come first and must be dealt
  // with before the unsent ones are written.
  void RequireOnlyUnsentRows(const char* operation) {
    if (Earlier().rows > 0)
      throw std::logic_error(std::string("BatchWriter::") + operation + ": earlier rows are pending");
  }

  Connection& target;
  Transaction& transaction;
  Statement& query;
  Transaction& source_transaction;
  RowStatement statement;
  std::vector<bool> empty;  // per column

  // The columns, and where the chosen writer's layout puts their values.
  BatchShape shape;
  std::vector<int> array_index;  // per column: index in the query's ArrayColumns, or -1
  std::vector<int> inline_positions;  // per column: the reader's short blob bytes, or -1

  // Two batches: one fills while the other is written by the background
  // call (in flight), or waits to be written row by row after the target
  // refused it. The earlier batch holds rows only in those two cases.
  Batch batches[2];
  int filling = 0;
  bool in_flight = false;
  std::exception_ptr flight_error;  // the outcome of the batch in flight, once joined
  // The target connection is the background call's while a batch is in
  // flight: Add calls this before a row needs it (a long or empty blob).
  const std::function<void()> join = [this] { Join(); };

  Descriptor one;  // one row's cells
  RawInsert row_insert;
  // What writes a batch of many rows: store requests, blocks or the batch
  // interface (writer_factory.h).
  std::unique_ptr<RowWriter> writer;
  // Last, so that it is destroyed first: its thread may still be using the
  // batches and the writer.
  BackgroundCall background;
};

void BatchWriter::State::InitializeBatch(Batch& batch, int capacity) {
  const size_t cap = static_cast<size_t>(capacity);
  const size_t count = static_cast<size_t>(shape.columns);
  const size_t blob_count = static_cast<size_t>(shape.blob_count);
  const size_t data_size = cap * shape.layout.stride + 8;
  batch.ready = 0;
  batch.data = std::make_unique_for_overwrite<char[]>(data_size);
  std::memset(batch.data.get() + data_size - 8, 0, 8);
  batch.source_nulls.assign(cap * count, 0);
  batch.source_ids.assign(cap * blob_count, QuadId{});
  batch.streamed.assign(cap * blob_count, 0);
  batch.target_ids.assign(cap * blob_count, QuadId{});
  batch.inline_bytes = std::make_unique_for_overwrite<char[]>(cap * blob_count * kInlineStride);
  batch.stale.assign(cap, 0);
  batch.cells = AllocateDescriptor(cap * count);
}

void BatchWriter::State::ReadyRow(Batch& batch, int row) {
  const XSQLDA& source_row = Row(query);
  const RowLayout& layout = shape.layout;
  char* message = shape.Message(batch, row);
  std::memset(message, 0, layout.stride);
  for (int c = 0; c < shape.columns; ++c) {
    XSQLVAR& cell = Cell(batch, row, c);
    const XSQLVAR& source = source_row.sqlvar[c];
    std::memset(&cell, 0, sizeof cell);
    cell.sqltype = static_cast<short>(source.sqltype | 1);
    cell.sqlscale = source.sqlscale;
    cell.sqlsubtype = source.sqlsubtype;
    cell.sqllen = source.sqllen;
    cell.sqldata = message + layout.offsets[static_cast<size_t>(c)];
    cell.sqlind = reinterpret_cast<short*>(message + layout.null_offsets[static_cast<size_t>(c)]);
  }
}

bool BatchWriter::TakesBatchInterface(Connection& target) { return db::TakesBatchInterface(target); }

int BatchWriter::RowsPerBatch(Connection& target, const RowReader& rows,
                              const RowStatement& statement) {
  return ChooseWriter(target, rows.query_.RowDescriptor(), static_cast<int>(rows.Columns().size()),
                      statement)
      .rows;
}

BatchWriter::BatchWriter(Connection& target, Transaction& transaction, RowReader& rows,
                         RowStatement statement, std::vector<int> empty_columns)
    : state_(std::make_unique<State>(target, transaction, rows.query_, rows.transaction_,
                                     std::move(statement))) {
  State& s = *state_;
  BatchShape& shape = s.shape;
  const XSQLDA& row = Row(s.query);
  shape.columns = static_cast<int>(rows.Columns().size());
  s.inline_positions = rows.inline_positions_;
  const size_t columns = static_cast<size_t>(shape.columns);
  s.writer = MakeRowWriter(target, transaction, s.query.RowDescriptor(), shape.columns, s.statement);
  shape.layout = s.writer->Layout();
  s.empty.assign(columns, false);
  for (const int column : empty_columns)
    if (column >= 0 && column < shape.columns) s.empty[static_cast<size_t>(column)] = true;

  shape.blob_slot.assign(columns, -1);
  s.array_index.assign(columns, -1);
  for (size_t c = 0; c < columns; ++c)
    if (BaseType(row.sqlvar[c]) == SQL_BLOB) shape.blob_slot[c] = shape.blob_count++;
  const std::vector<ArrayColumn>& arrays = s.query.ArrayColumns();
  for (size_t i = 0; i < arrays.size(); ++i)
    s.array_index[static_cast<size_t>(arrays[i].position)] = static_cast<int>(i);

  const int capacity = s.writer->Capacity();
  s.InitializeBatch(s.batches[0], capacity);
  // A table written a row at a time never has a second batch.
  if (capacity > 1) s.InitializeBatch(s.batches[1], capacity);
  s.one = AllocateDescriptor(columns);
}

BatchWriter::~BatchWriter() = default;

void BatchWriter::Prepare() {
  State& s = *state_;
  s.row_insert.Prepare(s.transaction, s.statement.Text());
  s.writer->Prepare();
}

int BatchWriter::Capacity() const { return state_->writer->Capacity(); }

int BatchWriter::Pending() const {
  State& s = *state_;
  return s.Earlier().rows + s.Filling().rows;
}

int BatchWriter::Unsent() const { return state_->Filling().rows; }

int BatchWriter::InFlight() const { return state_->in_flight ? state_->Earlier().rows : 0; }

void BatchWriter::Add(const std::function<void()>& between_segments) {
  State& s = *state_;
  Batch& batch = s.Filling();
  XSQLDA& row = Row(s.query);
  const int r = batch.rows;
  const size_t columns = static_cast<size_t>(s.shape.columns);
  if (r == batch.ready) {
    s.ReadyRow(batch, r);
    ++batch.ready;
  }
  for (int c = 0; c < s.shape.columns; ++c) {
    const size_t index = static_cast<size_t>(r) * columns + static_cast<size_t>(c);
    const XSQLVAR& source = row.sqlvar[c];
    XSQLVAR& cell = s.Cell(batch, r, c);
    const bool null = IsNull(source);
    const bool empty = s.empty[static_cast<size_t>(c)];
    batch.source_nulls[index] = null ? -1 : 0;
    *cell.sqlind = null || empty ? -1 : 0;
    const int slot = s.shape.blob_slot[static_cast<size_t>(c)];
    const int array = s.array_index[static_cast<size_t>(c)];
    if (null || empty) {
      if (slot >= 0) s.SetBlobId(batch, source, r, c, QuadId{});
      // A column written empty keeps the source's value for ShowRow.
      if (!null && slot < 0 && array < 0) std::memcpy(cell.sqldata, source.sqldata, UsedSize(source));
      continue;
    }
    if (slot >= 0) {
      QuadId source_id;
      std::memcpy(&source_id, source.sqldata, sizeof source_id);
      batch.source_ids[s.shape.BlobIndex(r, slot)] = source_id;
      char* area = s.shape.InlineArea(batch, r, slot);
      const int hidden = s.inline_positions[static_cast<size_t>(c)];
      std::optional<QuadId> id;
      if (hidden >= 0 && !IsNull(row.sqlvar[hidden])) {
        // The reader brought the bytes with the row.
        std::memcpy(area, row.sqlvar[hidden].sqldata, UsedSize(row.sqlvar[hidden]));
      } else {
        size_t length = 0;
        id = InlineOrCopyBlob(s.source_transaction, source_id, kInlineBlobLimit, area + 2,
                              length, s.target, s.transaction, s.join, between_segments);
        const auto used = static_cast<unsigned short>(length);
        std::memcpy(area, &used, sizeof used);
      }
      batch.streamed[s.shape.BlobIndex(r, slot)] = id.has_value();
      if (id) {
        s.SetBlobId(batch, source, r, c, *id);
      } else {
        // Written alone (or in a block), the row takes the bytes as a string
        // that the engine makes a blob of, in the column's sub-type and
        // character set, from the blob's own character set (the source's
        // sqlscale of a text blob; NONE for binary ones); the batch
        // interface takes them as a blob of the batch. Declared at its own
        // length, so that a block's message holds no more than the bytes
        // (with kInlineBlobLimit for every blob, the client mapped and
        // unmapped a buffer of a megabyte for every block).
        unsigned short used;
        std::memcpy(&used, area, sizeof used);
        cell.sqltype = SQL_VARYING + 1;
        cell.sqllen = static_cast<ISC_SHORT>(used);
        cell.sqlsubtype = source.sqlscale;
        cell.sqlscale = 0;
        cell.sqldata = area;
      }
    } else if (array >= 0) {
      const ArrayColumn& column = s.query.ArrayColumns()[static_cast<size_t>(array)];
      QuadId id{};
      s.Join();
      PutArray(s.target, s.transaction, id, *column.descriptor, column.content);
      std::memcpy(cell.sqldata, &id, sizeof id);
    } else {
      std::memcpy(cell.sqldata, source.sqldata, UsedSize(source));
    }
  }
  batch.stale[static_cast<size_t>(r)] = 0;
  ++batch.rows;
}

void BatchWriter::Send() {
  State& s = *state_;
  s.RequireOnlyUnsentRows("Send");
  Batch& batch = s.Filling();
  if (batch.rows < 2) throw std::logic_error("BatchWriter::Send: fewer than two rows");
  s.writer->Ready(batch.rows);
  s.background.Start([&s, &batch] { s.writer->Write(s.shape, batch); });
  s.in_flight = true;
  s.filling = 1 - s.filling;
}

void BatchWriter::Receive() {
  State& s = *state_;
  s.Join();
  if (!s.in_flight) return;
  s.in_flight = false;
  if (std::exception_ptr error = std::exchange(s.flight_error, nullptr)) {
    // The engine takes the streamed blobs of a refused block into rows it
    // then undoes; written again, they would no longer be found.
    TransactionEnded();
    std::rethrow_exception(error);
  }
  State::Empty(s.Earlier());
}

void BatchWriter::WritePending() {
  State& s = *state_;
  s.RequireOnlyUnsentRows("WritePending");
  Batch& batch = s.Filling();
  if (batch.rows == 0) return;
  if (batch.rows == 1) {
    WriteRow(0, {});
    State::Empty(batch);
    return;
  }
  s.writer->Ready(batch.rows);
  try {
    s.writer->Write(s.shape, batch);
  } catch (const EDatabaseError&) {
    // As in Receive: the refused block's streamed blobs are gone.
    TransactionEnded();
    throw;
  }
  State::Empty(batch);
}

void BatchWriter::WriteRow(int index, const std::function<void()>& between_segments) {
  State& s = *state_;
  s.RequireNothingInFlight("WriteRow");
  const auto [batch, r] = s.Locate(index);
  // A batch of the batch interface wrote the rows before the one it
  // stopped at.
  if (r < batch->written) return;
  if (batch->stale[static_cast<size_t>(r)]) {
    const XSQLDA& row = Row(s.query);
    for (int c = 0; c < s.shape.columns; ++c) {
      const int slot = s.shape.blob_slot[static_cast<size_t>(c)];
      if (slot < 0 || !batch->streamed[s.shape.BlobIndex(r, slot)]) continue;
      if (*s.Cell(*batch, r, c).sqlind < 0) continue;
      const QuadId id = CopyBlob(s.source_transaction, batch->source_ids[s.shape.BlobIndex(r, slot)],
                                 s.target, s.transaction, between_segments);
      s.SetBlobId(*batch, row.sqlvar[c], r, c, id);
    }
    batch->stale[static_cast<size_t>(r)] = 0;
  }
  for (int c = 0; c < s.shape.columns; ++c) Row(s.one).sqlvar[c] = s.Cell(*batch, r, c);
  s.row_insert.Execute(s.transaction, s.one.get());
}

void BatchWriter::TransactionEnded() {
  for (Batch& batch : state_->batches) std::fill(batch.stale.begin(), batch.stale.end(), 1);
}

void BatchWriter::ShowRow(int index) {
  State& s = *state_;
  const auto [batch, r] = s.Locate(index);
  XSQLDA& row = Row(s.query);
  for (int c = 0; c < s.shape.columns; ++c) {
    XSQLVAR& source = row.sqlvar[c];
    const short type = BaseType(source);
    if (type == SQL_BLOB || type == SQL_ARRAY) continue;
    const size_t cell = static_cast<size_t>(r) * static_cast<size_t>(s.shape.columns) + static_cast<size_t>(c);
    if ((source.sqltype & 1) != 0) *source.sqlind = batch->source_nulls[cell];
    if (batch->source_nulls[cell] < 0) continue;
    const XSQLVAR& stored = s.Cell(*batch, r, c);
    std::memcpy(source.sqldata, stored.sqldata, UsedSize(stored));
  }
}

void BatchWriter::Clear() {
  State& s = *state_;
  s.RequireNothingInFlight("Clear");
  for (Batch& batch : s.batches) State::Empty(batch);
}

}  // namespace tandelo::db
