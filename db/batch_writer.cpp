#include "db/batch_writer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <optional>
#include <stdexcept>

#include <ibase.h>

#include "db/background_call.h"
#include "db/blob_copy.h"
#include "db/connection.h"
#include "db/database_error.h"
#include "db/raw_insert.h"
#include "db/row_reader.h"
#include "db/statement.h"
#include "db/transaction.h"

namespace tandelo::db {
namespace {

// Firebird 3's limits on one statement, and what a block may hold. Each
// INSERT or UPDATE of a block is a context of the request, and a request
// holds at most 256 (checked: a block of 256 inserts is prepared, 257 are
// refused with "Too many Contexts").
constexpr int kMaxRowsPerBlock = 255;
// Firebird 3 refuses more ("Maximum number of parameters: 32767"; 32760
// were taken, embedded and through a server).
constexpr size_t kMaxParameters = 32767;
// A text whose length is given to the client library is cut at 64 KB; given
// without one, as RawInsert gives it, Firebird 3 takes up to 10 MB (blocks
// of 1.4 MB were taken, embedded and through a server). A bound on the time
// spent preparing, far below that.
constexpr size_t kMaxBlockText = size_t{1} << 20;
// Bytes of the input message of one block (values as the source sends them,
// inline blobs at their largest). Not an engine limit (a block of 8000-byte
// texts was taken at 1.6 MB), but a bound on memory and on time: on the
// embedded engine, 200,000 rows with a short blob in one row of ten took a
// quarter less processor time with blocks of 256 KiB than of 1 MiB.
constexpr size_t kMessageBudget = size_t{256} << 10;

// Parameters of one block for speed. Within the limits above, a block's
// time grows faster than its parameters: measured on the embedded engine,
// 1,000,000 rows of 7 columns took twice as long with blocks of 255 rows as
// with 36 to 73, 300,000 rows of 40 columns 1.7 times as long with 50 rows
// as with 8 to 16, while 2 columns took the same time with 128 and 255 rows
// and longer with 62. Each was fastest at about this many parameters.
constexpr size_t kParametersForSpeed = 512;
static_assert(kParametersForSpeed <= kMaxParameters);

constexpr size_t Align(size_t offset) { return (offset + 7) & ~size_t{7}; }

short BaseType(const XSQLVAR& var) { return static_cast<short>(var.sqltype & ~1); }

size_t ValueSize(const XSQLVAR& var) {
  const size_t length = static_cast<size_t>(var.sqllen);
  return BaseType(var) == SQL_VARYING ? length + 2 : length;
}

// The bytes of a value that matter: a VARYING's length and its characters.
size_t UsedSize(const XSQLVAR& var) {
  if (BaseType(var) != SQL_VARYING) return static_cast<size_t>(var.sqllen);
  unsigned short length;
  std::memcpy(&length, var.sqldata, sizeof length);
  return length + size_t{2};
}

bool IsNull(const XSQLVAR& var) { return (var.sqltype & 1) != 0 && *var.sqlind < 0; }

struct FreeDescriptor {
  void operator()(XSQLDA* descriptor) const { std::free(descriptor); }
};
using Descriptor = std::unique_ptr<XSQLDA, FreeDescriptor>;

// The client library's descriptors behind db/'s opaque ones.
XSQLDA& Row(Statement& query) { return *reinterpret_cast<XSQLDA*>(query.RowDescriptor()); }
SqlDescriptor* Opaque(XSQLDA* descriptor) { return reinterpret_cast<SqlDescriptor*>(descriptor); }

Descriptor AllocateDescriptor(size_t vars) {
  const size_t count = std::max<size_t>(vars, 1);
  auto* descriptor = static_cast<XSQLDA*>(std::calloc(1, XSQLDA_LENGTH(count)));
  if (descriptor == nullptr) throw std::bad_alloc();
  descriptor->version = SQLDA_VERSION1;
  descriptor->sqln = static_cast<ISC_SHORT>(count);
  descriptor->sqld = static_cast<ISC_SHORT>(count);
  return Descriptor(descriptor);
}

std::string ParameterName(int row, size_t column) {
  return "p" + std::to_string(row) + "_" + std::to_string(column);
}

// The block that writes `rows` rows: "EXECUTE BLOCK (p0_0 TYPE OF COLUMN
// T.A = ?, ...) AS BEGIN INSERT ... VALUES (:p0_0, ...); ... END".
std::string BlockText(const RowStatement& statement, int rows) {
  std::string text = "EXECUTE BLOCK (";
  for (int r = 0; r < rows; ++r)
    for (size_t c = 0; c < statement.columns.size(); ++c) {
      if (r > 0 || c > 0) text += ", ";
      text += ParameterName(r, c) + " TYPE OF COLUMN " + statement.table + "." +
              statement.columns[c] + " = ?";
    }
  text += ")\nAS BEGIN\n";
  for (int r = 0; r < rows; ++r) {
    text += statement.pieces[0];
    for (size_t c = 0; c < statement.columns.size(); ++c)
      text += ":" + ParameterName(r, c) + statement.pieces[c + 1];
    text += "\n";
  }
  return text + "END";
}

}  // namespace

std::string RowStatement::Text() const {
  std::string text = pieces.empty() ? std::string() : pieces[0];
  for (size_t i = 1; i < pieces.size(); ++i) text += "?" + pieces[i];
  return text;
}

// One batch of rows: their values as they go to the target, and what the
// writer keeps to write them again one by one or to show them.
struct Batch {
  int rows = 0;
  // Row r's values start at data[r * stride]; column c's at the layout's
  // offsets[c].
  std::vector<char> data;
  std::vector<short> nulls;         // as sent: deferred columns NULL
  std::vector<short> source_nulls;  // as read, for ShowRow
  // Per row and blob slot: the source identifier, whether the blob went to
  // the target as a blob of its own, and the inline bytes.
  std::vector<QuadId> source_ids;
  std::vector<char> streamed;
  std::vector<char> inline_bytes;
  std::vector<char> stale;  // per row: its streamed blobs are gone
  Descriptor cells;         // capacity * columns cells
};

struct BatchWriter::State {
  State(Connection& target, Transaction& transaction, Statement& query,
        Transaction& source_transaction, RowStatement statement)
      : target(target),
        transaction(transaction),
        query(query),
        source_transaction(source_transaction),
        statement(std::move(statement)),
        row_insert(target),
        background(target.InProcess() ? BackgroundCall::kSpinInProcess
                                      : std::chrono::microseconds{}) {}

  // Column `column` of row `row` of `batch`, as it goes to the target.
  XSQLVAR& Cell(Batch& batch, int row, int column) {
    return batch.cells->sqlvar[row * columns + column];
  }
  size_t BlobIndex(int row, int slot) const { return static_cast<size_t>(row) * blob_count + slot; }
  char* InlineArea(Batch& batch, int row, int slot) {
    return batch.inline_bytes.data() + BlobIndex(row, slot) * kInlineStride;
  }
  void SetBlobId(Batch& batch, const XSQLVAR& source, int row, int column, const QuadId& id) {
    XSQLVAR& cell = Cell(batch, row, column);
    cell.sqltype = SQL_BLOB + 1;
    cell.sqllen = sizeof(ISC_QUAD);
    cell.sqlsubtype = source.sqlsubtype;
    cell.sqlscale = source.sqlscale;
    cell.sqldata = batch.data.data() + static_cast<size_t>(row) * stride + offsets[column];
    std::memcpy(cell.sqldata, &id, sizeof id);
  }
  void InitializeBatch(Batch& batch);
  RawInsert& Block(int rows);

  // Pending rows are numbered in the order they came: first the earlier
  // batch's, then the filling one's.
  Batch& Earlier() { return batches[1 - filling]; }
  Batch& Filling() { return batches[filling]; }
  std::pair<Batch*, int> Locate(int index) {
    Batch& earlier = Earlier();
    if (index < earlier.rows) return {&earlier, index};
    return {&Filling(), index - earlier.rows};
  }
  // Waits for the block in flight, keeping its outcome for Receive.
  void Join() {
    if (background.Started()) flight_error = background.Wait();
  }
  void RequireNothingInFlight(const char* operation) const {
    if (in_flight) throw std::logic_error(std::string("BatchWriter::") + operation + ": a batch is in flight");
  }
  // The rows of a block in flight or refused come first and must be dealt
  // with before the unsent ones are written.
  void RequireOnlyUnsentRows(const char* operation) {
    if (Earlier().rows > 0)
      throw std::logic_error(std::string("BatchWriter::") + operation + ": earlier rows are pending");
  }

  static constexpr size_t kInlineStride = Align(kInlineBlobLimit + 2);

  Connection& target;
  Transaction& transaction;
  Statement& query;
  Transaction& source_transaction;
  RowStatement statement;
  std::vector<bool> empty;  // per column
  int columns = 0;
  int capacity = 1;

  // The layout of a row in a batch.
  std::vector<size_t> offsets;
  size_t stride = 0;
  // Blob columns: their slot among the blob columns (-1 for others).
  std::vector<int> blob_slot;
  int blob_count = 0;
  std::vector<int> array_index;  // per column: index in the query's ArrayColumns, or -1
  std::vector<int> inline_positions;  // per column: the reader's short blob bytes, or -1

  // Two batches: one fills while the other is written by the background
  // call (in flight), or waits to be written row by row after the target
  // refused it. The earlier batch holds rows only in those two cases.
  Batch batches[2];
  int filling = 0;
  bool in_flight = false;
  std::exception_ptr flight_error;  // the outcome of the block in flight, once joined
  // The target connection is the background call's while a block is in
  // flight: Add calls this before a row needs it (a long or empty blob).
  const std::function<void()> join = [this] { Join(); };

  Descriptor one;  // one row's cells
  RawInsert row_insert;
  std::map<int, std::unique_ptr<RawInsert>> blocks;  // by row count
  bool blocks_refused = false;
  // Last, so that it is destroyed first: its thread may still be using the
  // batches and the blocks.
  BackgroundCall background;
};

void BatchWriter::State::InitializeBatch(Batch& batch) {
  const XSQLDA& row = Row(query);
  const size_t cap = static_cast<size_t>(capacity);
  const size_t count = static_cast<size_t>(columns);
  batch.data.assign(cap * stride + 8, 0);
  batch.nulls.assign(cap * count, 0);
  batch.source_nulls.assign(cap * count, 0);
  batch.source_ids.assign(cap * blob_count, QuadId{});
  batch.streamed.assign(cap * blob_count, 0);
  batch.inline_bytes.assign(cap * blob_count * kInlineStride, 0);
  batch.stale.assign(cap, 0);
  // Every cell starts as the source's column, nullable, pointing at its
  // row's place; Add changes only blob cells.
  batch.cells = AllocateDescriptor(cap * count);
  for (int r = 0; r < capacity; ++r)
    for (int c = 0; c < columns; ++c) {
      XSQLVAR& cell = Cell(batch, r, c);
      const XSQLVAR& source = row.sqlvar[c];
      cell.sqltype = static_cast<short>(source.sqltype | 1);
      cell.sqlscale = source.sqlscale;
      cell.sqlsubtype = source.sqlsubtype;
      cell.sqllen = source.sqllen;
      cell.sqldata = batch.data.data() + static_cast<size_t>(r) * stride + offsets[static_cast<size_t>(c)];
      cell.sqlind = &batch.nulls[static_cast<size_t>(r) * count + static_cast<size_t>(c)];
    }
}

RawInsert& BatchWriter::State::Block(int rows) {
  auto found = blocks.find(rows);
  if (found != blocks.end()) return *found->second;
  auto block = std::make_unique<RawInsert>(target);
  block->Prepare(transaction, BlockText(statement, rows));
  return *blocks.emplace(rows, std::move(block)).first->second;
}

int BatchWriter::RowsPerBatch(const RowReader& rows, const RowStatement& statement) {
  const XSQLDA& row = Row(rows.query_);
  const size_t columns = rows.Columns().size();
  if (columns == 0) return 1;
  size_t message = 0;
  for (size_t c = 0; c < columns; ++c) {
    const XSQLVAR& var = row.sqlvar[c];
    // Arrays cannot be parameters of a block.
    if (BaseType(var) == SQL_ARRAY) return 1;
    message += Align(ValueSize(var)) + sizeof(short);
    if (BaseType(var) == SQL_BLOB) message += State::kInlineStride;
  }
  // The text of one row at its longest (three-digit row numbers).
  size_t text = 0;
  for (size_t c = 0; c < columns; ++c)
    text += ParameterName(999, c).size() * 2 + std::string(" TYPE OF COLUMN . = ?, :").size() +
            statement.table.size() + statement.columns[c].size();
  for (const std::string& piece : statement.pieces) text += piece.size();
  text += 1;
  const size_t by_text = (kMaxBlockText - 64) / text;
  const size_t rows_allowed =
      std::min({size_t{kMaxRowsPerBlock}, kParametersForSpeed / columns, kMessageBudget / message,
                by_text});
  return static_cast<int>(std::max<size_t>(rows_allowed, 1));
}

BatchWriter::BatchWriter(Connection& target, Transaction& transaction, RowReader& rows,
                         RowStatement statement, std::vector<int> empty_columns)
    : state_(std::make_unique<State>(target, transaction, rows.query_, rows.transaction_,
                                     std::move(statement))) {
  State& s = *state_;
  const XSQLDA& row = Row(s.query);
  s.columns = static_cast<int>(rows.Columns().size());
  s.inline_positions = rows.inline_positions_;
  s.capacity = RowsPerBatch(rows, s.statement);
  const size_t columns = static_cast<size_t>(s.columns);
  s.empty.assign(columns, false);
  for (const int column : empty_columns)
    if (column >= 0 && column < s.columns) s.empty[static_cast<size_t>(column)] = true;

  s.offsets.resize(columns);
  s.blob_slot.assign(columns, -1);
  s.array_index.assign(columns, -1);
  for (size_t c = 0; c < columns; ++c) {
    const XSQLVAR& var = row.sqlvar[c];
    s.offsets[c] = s.stride;
    s.stride = Align(s.stride + ValueSize(var));
    if (BaseType(var) == SQL_BLOB) s.blob_slot[c] = s.blob_count++;
  }
  const std::vector<ArrayColumn>& arrays = s.query.ArrayColumns();
  for (size_t i = 0; i < arrays.size(); ++i)
    s.array_index[static_cast<size_t>(arrays[i].position)] = static_cast<int>(i);

  s.InitializeBatch(s.batches[0]);
  // A table written a row at a time never has a second batch.
  if (s.capacity > 1) s.InitializeBatch(s.batches[1]);
  s.one = AllocateDescriptor(columns);
}

BatchWriter::~BatchWriter() = default;

void BatchWriter::Prepare() { state_->row_insert.Prepare(state_->transaction, state_->statement.Text()); }

int BatchWriter::Capacity() const { return state_->blocks_refused ? 1 : state_->capacity; }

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
  const size_t columns = static_cast<size_t>(s.columns);
  for (int c = 0; c < s.columns; ++c) {
    const size_t index = static_cast<size_t>(r) * columns + static_cast<size_t>(c);
    const XSQLVAR& source = row.sqlvar[c];
    XSQLVAR& cell = s.Cell(batch, r, c);
    const bool null = IsNull(source);
    const bool empty = s.empty[static_cast<size_t>(c)];
    batch.source_nulls[index] = null ? -1 : 0;
    batch.nulls[index] = null || empty ? -1 : 0;
    const int slot = s.blob_slot[static_cast<size_t>(c)];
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
      batch.source_ids[s.BlobIndex(r, slot)] = source_id;
      char* area = s.InlineArea(batch, r, slot);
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
      batch.streamed[s.BlobIndex(r, slot)] = id.has_value();
      if (id) {
        s.SetBlobId(batch, source, r, c, *id);
      } else {
        // The engine makes the blob from the string, in the column's
        // sub-type and character set, from the blob's own character set
        // (the source's sqlscale of a text blob; NONE for binary ones).
        // Declared at its own length, so that the message holds no more
        // than the bytes (with kInlineBlobLimit for every blob, the client
        // mapped and unmapped a buffer of a megabyte for every block).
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
  RawInsert* block = nullptr;
  try {
    block = &s.Block(batch.rows);
  } catch (const EDatabaseError&) {
    s.blocks_refused = true;
    throw;
  }
  batch.cells->sqld = static_cast<ISC_SHORT>(batch.rows * s.columns);
  XSQLDA* cells = batch.cells.get();
  Transaction& transaction = s.transaction;
  s.background.Start([block, cells, &transaction] { block->Execute(transaction, Opaque(cells)); });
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
  s.Earlier().rows = 0;
}

void BatchWriter::WritePending() {
  State& s = *state_;
  s.RequireOnlyUnsentRows("WritePending");
  Batch& batch = s.Filling();
  if (batch.rows == 0) return;
  if (batch.rows == 1) {
    WriteRow(0, {});
    batch.rows = 0;
    return;
  }
  try {
    RawInsert& block = s.Block(batch.rows);
    batch.cells->sqld = static_cast<ISC_SHORT>(batch.rows * s.columns);
    block.Execute(s.transaction, Opaque(batch.cells.get()));
  } catch (const EDatabaseError&) {
    // As in Receive: the refused block's streamed blobs are gone.
    TransactionEnded();
    if (s.blocks.find(batch.rows) == s.blocks.end()) s.blocks_refused = true;
    throw;
  }
  batch.rows = 0;
}

void BatchWriter::WriteRow(int index, const std::function<void()>& between_segments) {
  State& s = *state_;
  s.RequireNothingInFlight("WriteRow");
  const auto [batch, r] = s.Locate(index);
  if (batch->stale[static_cast<size_t>(r)]) {
    const XSQLDA& row = Row(s.query);
    for (int c = 0; c < s.columns; ++c) {
      const int slot = s.blob_slot[static_cast<size_t>(c)];
      if (slot < 0 || !batch->streamed[s.BlobIndex(r, slot)]) continue;
      const size_t cell = static_cast<size_t>(r) * static_cast<size_t>(s.columns) + static_cast<size_t>(c);
      if (batch->nulls[cell] < 0) continue;
      const QuadId id = CopyBlob(s.source_transaction, batch->source_ids[s.BlobIndex(r, slot)],
                                 s.target, s.transaction, between_segments);
      s.SetBlobId(*batch, row.sqlvar[c], r, c, id);
    }
    batch->stale[static_cast<size_t>(r)] = 0;
  }
  for (int c = 0; c < s.columns; ++c) s.one->sqlvar[c] = s.Cell(*batch, r, c);
  s.row_insert.Execute(s.transaction, Opaque(s.one.get()));
}

void BatchWriter::TransactionEnded() {
  for (Batch& batch : state_->batches) std::fill(batch.stale.begin(), batch.stale.end(), 1);
}

void BatchWriter::ShowRow(int index) {
  State& s = *state_;
  const auto [batch, r] = s.Locate(index);
  XSQLDA& row = Row(s.query);
  for (int c = 0; c < s.columns; ++c) {
    XSQLVAR& source = row.sqlvar[c];
    const short type = BaseType(source);
    if (type == SQL_BLOB || type == SQL_ARRAY) continue;
    const size_t cell = static_cast<size_t>(r) * static_cast<size_t>(s.columns) + static_cast<size_t>(c);
    if ((source.sqltype & 1) != 0) *source.sqlind = batch->source_nulls[cell];
    if (batch->source_nulls[cell] < 0) continue;
    const XSQLVAR& stored = s.Cell(*batch, r, c);
    std::memcpy(source.sqldata, stored.sqldata, UsedSize(stored));
  }
}

void BatchWriter::Clear() {
  State& s = *state_;
  s.RequireNothingInFlight("Clear");
  for (Batch& batch : s.batches) batch.rows = 0;
}

}  // namespace tandelo::db
