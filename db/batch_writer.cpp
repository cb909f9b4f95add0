#include "db/batch_writer.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string_view>

#include <ibase.h>
#if FB_API_VER >= 40
#include <firebird/Interface.h>
#endif

#include "db/background_call.h"
#include "db/blob_copy.h"
#include "db/client_version.h"
#include "db/connection.h"
#include "db/database_error.h"
#include "db/raw_insert.h"
#include "db/row_batch.h"
#include "db/row_reader.h"
#include "db/statement.h"
#include "db/store_request.h"
#include "db/status.h"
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
// an inline blob counted at kInlineBlobEstimate). Not an engine limit (a
// block of 8000-byte texts was taken at 1.6 MB), but a bound on time: the
// client and the engine take a message's buffers anew for every execution,
// and above their 64 KiB hunks straight from the system, and give them back
// at once, which costs a flush of every thread's page tables each time. On
// the embedded engine, an order-entry copy (1.1 million rows of up to 21
// columns with VARCHAR(500) in UTF8) took 26.9 s and 5.4 s of system time
// with blocks of 32 KiB against 41.8 s and 15.7 s with 256 KiB; 40 KiB
// already cost more.
constexpr size_t kMessageBudget = size_t{32} << 10;
// An inline blob goes at its own length (see Add); most are far below
// kInlineBlobLimit. A table whose blobs are all near the limit makes
// messages that outgrow the budget, which costs time, not memory.
constexpr size_t kInlineBlobEstimate = 256;

// Parameters of one block for speed. Within the limits above, a block's
// time grows faster than its parameters: measured on the embedded engine,
// 1,000,000 rows of 7 columns took twice as long with blocks of 255 rows as
// with 36 to 73, 300,000 rows of 40 columns 1.7 times as long with 50 rows
// as with 8 to 16, while 2 columns took the same time with 128 and 255 rows
// and longer with 62. Each was fastest at about this many parameters.
constexpr size_t kParametersForSpeed = 512;
static_assert(kParametersForSpeed <= kMaxParameters);

// Rows of one batch of Firebird 4's batch interface, at most, and the bytes
// it holds (messages, and inline blobs at their largest), for memory.
// Unlike a block's, a batch's statement is prepared once whatever its rows,
// and larger batches were faster: measured on full clones, batches of 250
// and 1,000 rows beat blocks on the embedded engine, through a server and
// a slow link, while batches of 64 rows lost to blocks of that size through
// the link (a batch takes more round trips than a block).
constexpr int kMaxRowsPerInterfaceBatch = 1000;
constexpr size_t kInterfaceBudget = size_t{1} << 20;

// The shortest a VARYING field of a store request's message holds, in bytes.
constexpr size_t kNarrowestVarying = 32;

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
const SqlDescriptor* Opaque(const XSQLDA& row) { return reinterpret_cast<const SqlDescriptor*>(&row); }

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

#if FB_API_VER >= 40

Firebird::IMaster* Master() { return Firebird::fb_get_master_interface(); }

// A status of the object interfaces, checked right where each call is made
// as a status vector is.
class InterfaceStatus {
 public:
  InterfaceStatus() : status_(Master()->getStatus()), wrapper_(status_) {}
  ~InterfaceStatus() { status_->dispose(); }
  InterfaceStatus(const InterfaceStatus&) = delete;
  InterfaceStatus& operator=(const InterfaceStatus&) = delete;

  Firebird::CheckStatusWrapper* get() { return &wrapper_; }
  Firebird::IStatus* status() { return status_; }
  // Raises EDatabaseError when the last call through this status failed.
  void Check(Connection& connection) {
    if ((wrapper_.getState() & Firebird::IStatus::STATE_ERRORS) != 0)
      RaiseStatus(wrapper_.getErrors(), connection);
  }

 private:
  Firebird::IStatus* status_;
  Firebird::CheckStatusWrapper wrapper_;
};

// Lets go of an interface when it goes out of scope: releases a
// reference-counted one, disposes of a disposable one.
template <class Interface>
struct Released {
  void operator()(Interface* object) const { object->release(); }
};
template <class Interface>
using Reference = std::unique_ptr<Interface, Released<Interface>>;
template <class Interface>
struct Disposed {
  void operator()(Interface* object) const { object->dispose(); }
};
template <class Interface>
using Owned = std::unique_ptr<Interface, Disposed<Interface>>;

// Firebird 4's batch interface on a prepared statement of its own: each row
// goes as one message, its short blobs inside the batch beside it, its
// streamed ones by their target identifiers. A batch stops at the first row
// the target refuses: the rows before it are written, those after it are
// not, and the refused row's error is the one raised.
class InterfaceBatch {
 public:
  // The messages take the types of the reader's row, as a descriptor of
  // that row given to the one-row statement would.
  InterfaceBatch(Connection& target, const XSQLDA& row, int columns)
      : target_(target), insert_(target) {
    InterfaceStatus status;
    Reference<Firebird::IMetadataBuilder> builder(
        Master()->getMetadataBuilder(status.get(), static_cast<unsigned>(columns)));
    status.Check(target_);
    for (int c = 0; c < columns; ++c) {
      const XSQLVAR& var = row.sqlvar[c];
      const unsigned index = static_cast<unsigned>(c);
      const short type = BaseType(var);
      // Plain types: the batch knows a blob column by SQL_BLOB alone, and a
      // message holds a null flag for every value whatever the type says.
      builder->setType(status.get(), index, static_cast<unsigned>(type));
      builder->setLength(status.get(), index, static_cast<unsigned>(var.sqllen));
      if (type == SQL_TEXT || type == SQL_VARYING) {
        builder->setCharSet(status.get(), index, static_cast<unsigned>(var.sqlsubtype));
      } else if (type == SQL_BLOB) {
        builder->setSubType(status.get(), index, var.sqlsubtype);
        builder->setCharSet(status.get(), index, static_cast<unsigned>(var.sqlscale));
      } else {
        builder->setSubType(status.get(), index, var.sqlsubtype);
        builder->setScale(status.get(), index, var.sqlscale);
      }
      status.Check(target_);
    }
    metadata_.reset(builder->getMetadata(status.get()));
    status.Check(target_);
    layout_.stride = metadata_->getAlignedLength(status.get());
    status.Check(target_);
    for (unsigned c = 0; c < static_cast<unsigned>(columns); ++c) {
      layout_.offsets.push_back(metadata_->getOffset(status.get(), c));
      layout_.null_offsets.push_back(metadata_->getNullOffset(status.get(), c));
      status.Check(target_);
    }
  }
  InterfaceBatch(const InterfaceBatch&) = delete;
  InterfaceBatch& operator=(const InterfaceBatch&) = delete;

  const RowLayout& Layout() const { return layout_; }

  // Prepares `sql` and makes the batch on it; false, and no batch, when a
  // value would not go into its parameter as it comes (see
  // TakenAsTheyCome).
  bool Create(Transaction& transaction, const std::string& sql) {
    insert_.Prepare(transaction, sql);
    ISC_STATUS_ARRAY vector;
    Firebird::IStatement* statement = nullptr;
    fb_get_statement_interface(vector, &statement, insert_.Handle());
    CheckStatus(vector, target_);
    statement_.reset(statement);

    InterfaceStatus status;
    Reference<Firebird::IMessageMetadata> parameters_taken(
        statement_->getInputMetadata(status.get()));
    status.Check(target_);
    if (!TakenAsTheyCome(status, *parameters_taken)) return false;
    Owned<Firebird::IXpbBuilder> parameters(
        Master()->getUtilInterface()->getXpbBuilder(status.get(), Firebird::IXpbBuilder::BATCH,
                                                    nullptr, 0));
    status.Check(target_);
    // Blobs in the batch are identified by the engine; the batch stops at
    // the first refused row (no TAG_MULTIERROR), as a row-by-row copy would.
    parameters->insertInt(status.get(), Firebird::IBatch::TAG_BLOB_POLICY,
                          Firebird::IBatch::BLOB_ID_ENGINE);
    status.Check(target_);
    const unsigned length = parameters->getBufferLength(status.get());
    const unsigned char* buffer = parameters->getBuffer(status.get());
    status.Check(target_);
    batch_.reset(statement_->createBatch(status.get(), metadata_.get(), length, buffer));
    status.Check(target_);
    // Segmented, as CopyBlob makes the long ones (a batch makes stream
    // blobs unless told).
    const unsigned char segmented[] = {isc_bpb_version1, isc_bpb_type, 1, isc_bpb_type_segmented};
    batch_->setDefaultBpb(status.get(), sizeof segmented, segmented);
    status.Check(target_);
    return true;
  }

  // A blob of these bytes in the batch; its identifier lands at `slot`, a
  // blob's place in a message.
  void AddBlob(InterfaceStatus& status, const char* bytes, size_t length, char* slot) {
    batch_->addBlob(status.get(), static_cast<unsigned>(length), bytes,
                    reinterpret_cast<ISC_QUAD*>(slot), 0, nullptr);
    status.Check(target_);
  }
  // The blob `id`, already on the target, under an identifier of the batch
  // at `slot`.
  void RegisterBlob(InterfaceStatus& status, const QuadId& id, char* slot) {
    const auto existing = std::bit_cast<ISC_QUAD>(id);
    batch_->registerBlob(status.get(), &existing, reinterpret_cast<ISC_QUAD*>(slot));
    status.Check(target_);
  }
  // Executes `rows` messages, with the blobs added since the last execution.
  // `written` gets the number of rows before the first the target refused
  // (`rows` when it refused none); that row's error is then raised. Any
  // other failure empties the batch, written stays 0, and it is raised.
  void Execute(InterfaceStatus& status, Transaction& transaction, const char* messages,
               int rows, int& written) {
    written = 0;
    transaction.EnsureActive();
    ISC_STATUS_ARRAY vector;
    Firebird::ITransaction* handle = nullptr;
    fb_get_transaction_interface(vector, &handle, transaction.Handle());
    CheckStatus(vector, target_);
    Reference<Firebird::ITransaction> transaction_interface(handle);

    batch_->add(status.get(), static_cast<unsigned>(rows), messages);
    status.Check(target_);
    Firebird::IBatchCompletionState* state = batch_->execute(status.get(), handle);
    status.Check(target_);
    Owned<Firebird::IBatchCompletionState> completion(state);
    const unsigned refused = state->findError(status.get(), 0);
    status.Check(target_);
    if (refused == Firebird::IBatchCompletionState::NO_MORE_ERRORS) {
      written = rows;
      return;
    }
    written = static_cast<int>(refused);
    InterfaceStatus row_status;
    state->getStatus(status.get(), row_status.status(), refused);
    status.Check(target_);
    RaiseStatus(row_status.status()->getErrors(), target_);
  }
  // Forgets the messages and blobs added and not executed.
  void Cancel() {
    if (!batch_ || !target_.Connected()) return;
    InterfaceStatus ignored;
    batch_->cancel(ignored.get());
  }

 private:
  // Whether every value of a message goes into its parameter as it comes:
  // the same type and length, scale, character set, and blob sub-type. A
  // value the engine has to convert is converted as a batch's message is
  // read, outside the rows' own failures: when that fails, the batch ends
  // with an error that does not say how many rows it had written. A block
  // (or a row alone) fails as a whole instead, so such tables go as blocks.
  bool TakenAsTheyCome(InterfaceStatus& status, Firebird::IMessageMetadata& taken) {
    const unsigned count = metadata_->getCount(status.get());
    status.Check(target_);
    if (taken.getCount(status.get()) != count) return false;
    status.Check(target_);
    for (unsigned c = 0; c < count; ++c) {
      const unsigned type = metadata_->getType(status.get(), c) & ~1u;
      const bool same =
          (taken.getType(status.get(), c) & ~1u) == type &&
          taken.getLength(status.get(), c) == metadata_->getLength(status.get(), c) &&
          taken.getScale(status.get(), c) == metadata_->getScale(status.get(), c) &&
          taken.getCharSet(status.get(), c) == metadata_->getCharSet(status.get(), c) &&
          (type != SQL_BLOB ||
           taken.getSubType(status.get(), c) == metadata_->getSubType(status.get(), c));
      status.Check(target_);
      if (!same) return false;
    }
    return true;
  }

  // Let go of in reverse: the batch, the statement's interface, then the
  // statement's handle.
  Connection& target_;
  RawInsert insert_;
  Reference<Firebird::IMessageMetadata> metadata_;
  RowLayout layout_;
  Reference<Firebird::IStatement> statement_;
  Reference<Firebird::IBatch> batch_;
};

#else

// Firebird 3's header has no batch interface: a writer built with it writes
// blocks only, and never makes one of these.
class InterfaceStatus {};
class InterfaceBatch {
 public:
  InterfaceBatch(Connection&, const XSQLDA&, int) {
    throw std::logic_error("InterfaceBatch: built without Firebird 4's batch interface");
  }
  const RowLayout& Layout() const { return layout_; }
  bool Create(Transaction&, const std::string&) { return false; }
  void AddBlob(InterfaceStatus&, const char*, size_t, char*) {}
  void RegisterBlob(InterfaceStatus&, const QuadId&, char*) {}
  void Execute(InterfaceStatus&, Transaction&, const char*, int, int&) {}
  void Cancel() {}

 private:
  RowLayout layout_;
};

#endif

int RowsPerBlock(const XSQLDA& row, size_t columns, const RowStatement& statement) {
  if (columns == 0 || HasArray(Opaque(row), columns)) return 1;
  const size_t message = RowBytes(Opaque(row), columns, kInlineBlobEstimate);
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

int RowsPerInterfaceBatch(const XSQLDA& row, size_t columns) {
  if (columns == 0 || HasArray(Opaque(row), columns)) return 1;
  const size_t by_budget = kInterfaceBudget / RowBytes(Opaque(row), columns, kInlineStride);
  return static_cast<int>(
      std::clamp<size_t>(by_budget, 1, static_cast<size_t>(kMaxRowsPerInterfaceBatch)));
}

// How rows go to a target without the batch interface: as blocks, or
// through store requests of many rows each or of one row a start. Only an
// INSERT of values a message holds goes through store requests. The
// environment's TANDELO_WRITER (blocks, blr, blr1) chooses, for bench/pump
// to time each; kDefaultWriter otherwise.
enum class Stores { kNone, kOneRow, kManyRows };
constexpr std::string_view kDefaultWriter = "blr";

Stores StoresFor(const XSQLDA& row, size_t columns, const RowStatement& statement) {
  if (columns == 0 || HasArray(Opaque(row), columns) || statement.pieces.empty() ||
      statement.pieces[0].rfind("INSERT INTO ", 0) != 0 ||
      !StoreRequest::Takes(Opaque(row), static_cast<int>(columns)))
    return Stores::kNone;
  const char* writer = std::getenv("TANDELO_WRITER");
  const std::string_view chosen = writer != nullptr ? writer : kDefaultWriter;
  if (chosen == "blr") return Stores::kManyRows;
  if (chosen == "blr1") return Stores::kOneRow;
  return Stores::kNone;
}

// Rows of one batch written through store requests (TANDELO_WRITER_ROWS
// for measuring): a batch goes as few requests as the message's limit
// allows.
int RowsPerStoreBatch() {
  const char* rows = std::getenv("TANDELO_WRITER_ROWS");
  return rows != nullptr ? std::max(2, std::atoi(rows)) : kMaxRowsPerBlock;
}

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
    return Row(batch.cells).sqlvar[row * columns + column];
  }
  size_t BlobIndex(int row, int slot) const { return static_cast<size_t>(row) * blob_count + slot; }
  char* InlineArea(Batch& batch, int row, int slot) {
    return batch.inline_bytes.get() + BlobIndex(row, slot) * kInlineStride;
  }
  char* Message(Batch& batch, int row) {
    return batch.data.get() + static_cast<size_t>(row) * layout.stride;
  }
  void SetBlobId(Batch& batch, const XSQLVAR& source, int row, int column, const QuadId& id) {
    XSQLVAR& cell = Cell(batch, row, column);
    QuadId& target_id = batch.target_ids[BlobIndex(row, blob_slot[static_cast<size_t>(column)])];
    target_id = id;
    cell.sqltype = SQL_BLOB + 1;
    cell.sqllen = sizeof(ISC_QUAD);
    cell.sqlsubtype = source.sqlsubtype;
    cell.sqlscale = source.sqlscale;
    cell.sqldata = reinterpret_cast<char*>(&target_id);
  }
  void InitializeBatch(Batch& batch);
  // Makes row `row` of `batch` ready: its values and null flags zeroed and
  // its cells the source's columns, nullable, pointing at its place; Add
  // changes only blob cells.
  void ReadyRow(Batch& batch, int row);
  // Makes ready what writes `rows` rows at once: the block of that many rows
  // (returned), or the batch interface's statement. A block the target
  // cannot prepare raises and ends the blocks of this writer.
  RawInsert* Ready(int rows);
  // Writes the rows of `batch` with `block`, or through the batch interface.
  void Write(Batch& batch, RawInsert* block);
  // Writes the rows of `batch` with store requests, as many rows a request
  // as the message holds; the rows before a refused request stay written.
  void Store(Batch& batch);
  StoreRequest& StoreFor(int rows, size_t inline_limit);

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
  int columns = 0;
  int capacity = 1;

  RowLayout layout;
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
  std::exception_ptr flight_error;  // the outcome of the batch in flight, once joined
  // The target connection is the background call's while a batch is in
  // flight: Add calls this before a row needs it (a long or empty blob).
  const std::function<void()> join = [this] { Join(); };

  Descriptor one;  // one row's cells
  RawInsert row_insert;
  // Firebird 4's batch interface, when the target takes it; blocks
  // otherwise.
  std::unique_ptr<InterfaceBatch> interface;
  std::map<int, std::unique_ptr<RawInsert>> blocks;  // by row count
  // Rows go through compiled store requests instead of blocks.
  Stores stores = Stores::kNone;
  std::map<std::pair<int, size_t>, std::unique_ptr<StoreRequest>> store_requests;
  std::map<size_t, int> store_rows;  // by inline limit
  // The store requests' columns: the reader's, but for a VARYING column's
  // length in the message, which holds the longest value stored so far
  // rounded up to a power of two (kNarrowestVarying bytes at least, the
  // column's length at most). A message is as long as its fields, and the
  // client library holds one to 64 KiB: a table of long VARCHARs holding
  // short text would otherwise go a few rows a request, each a round trip
  // to a server. Lengths only grow, so a table compiles a few requests.
  Descriptor message_row;
  std::vector<char> message;  // the message of the start under way
  void NarrowMessage(Batch& batch);
  // The target could not prepare a block (or make a batch): rows go one by
  // one from then on.
  bool batches_refused = false;
  // Last, so that it is destroyed first: its thread may still be using the
  // batches, the blocks and the batch interface.
  BackgroundCall background;
};

void BatchWriter::State::InitializeBatch(Batch& batch) {
  const size_t cap = static_cast<size_t>(capacity);
  const size_t count = static_cast<size_t>(columns);
  const size_t data_size = cap * layout.stride + 8;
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
  char* message = Message(batch, row);
  std::memset(message, 0, layout.stride);
  for (int c = 0; c < columns; ++c) {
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

RawInsert* BatchWriter::State::Ready(int rows) {
  if (interface || stores != Stores::kNone) return nullptr;
  auto found = blocks.find(rows);
  if (found != blocks.end()) return found->second.get();
  auto block = std::make_unique<RawInsert>(target);
  try {
    block->Prepare(transaction, BlockText(statement, rows));
  } catch (const EDatabaseError&) {
    batches_refused = true;
    throw;
  }
  return blocks.emplace(rows, std::move(block)).first->second.get();
}

void BatchWriter::State::NarrowMessage(Batch& batch) {
  const XSQLDA& source_row = Row(query);
  if (!message_row) {
    message_row = AllocateDescriptor(static_cast<size_t>(columns));
    for (int c = 0; c < columns; ++c) {
      XSQLVAR& var = Row(message_row).sqlvar[c];
      var = source_row.sqlvar[c];
      if (BaseType(var) == SQL_VARYING) var.sqllen = 0;
    }
  }
  bool grew = false;
  for (int c = 0; c < columns; ++c) {
    XSQLVAR& var = Row(message_row).sqlvar[c];
    if (BaseType(var) != SQL_VARYING) continue;
    size_t longest = 0;
    for (int r = 0; r < batch.rows; ++r) {
      const XSQLVAR& cell = Cell(batch, r, c);
      if (*cell.sqlind >= 0) longest = std::max(longest, UsedSize(cell) - 2);
    }
    const size_t declared = static_cast<unsigned short>(source_row.sqlvar[c].sqllen);
    const size_t holding = StoreRequest::TextFieldLength(
        var.sqlsubtype, std::bit_ceil(std::max(longest, kNarrowestVarying)));
    const size_t width = std::min(declared, holding);
    if (width > static_cast<unsigned short>(var.sqllen)) {
      var.sqllen = static_cast<ISC_SHORT>(width);
      grew = true;
    }
  }
  if (!grew) return;
  // Requests of the former lengths are not needed again.
  store_requests.clear();
  store_rows.clear();
}

StoreRequest& BatchWriter::State::StoreFor(int rows, size_t inline_limit) {
  auto& request = store_requests[{rows, inline_limit}];
  if (!request) {
    auto made = std::make_unique<StoreRequest>(target);
    made->Compile(transaction, statement.table, statement.columns, message_row.get(),
                  rows, inline_limit);
    request = std::move(made);
  }
  return *request;
}

void BatchWriter::State::Store(Batch& batch) {
  // The string field of short blobs, at the shortest of a few lengths that
  // holds every one of this batch.
  size_t longest = 0;
  for (int r = 0; r < batch.rows && blob_count > 0; ++r)
    for (int c = 0; c < columns; ++c) {
      const XSQLVAR& cell = Cell(batch, r, c);
      if (blob_slot[static_cast<size_t>(c)] >= 0 && BaseType(cell) == SQL_VARYING)
        longest = std::max(longest, static_cast<size_t>(cell.sqllen));
    }
  const size_t limit = blob_count == 0 ? 0 : longest <= 256 ? 256 : longest <= 1024 ? 1024 : kInlineBlobLimit;
  NarrowMessage(batch);
  int most = 1;
  if (stores == Stores::kManyRows) {
    auto found = store_rows.find(limit);
    if (found == store_rows.end())
      found = store_rows
                  .emplace(limit, StoreRequest::RowsWithin(statement.table, statement.columns,
                                                           message_row.get(), limit))
                  .first;
    most = found->second;
  }
  for (int first = 0; first < batch.rows;) {
    const int rows = std::min(most, batch.rows - first);
    StoreRequest& request = StoreFor(rows, limit);
    message.resize(request.MessageLength());
    char* const bytes = message.data();
    for (int i = 0; i < rows; ++i)
      for (int c = 0; c < columns; ++c) {
        const XSQLVAR& cell = Cell(batch, first + i, c);
        const bool blob = blob_slot[static_cast<size_t>(c)] >= 0;
        const short minus_one = -1, zero = 0;
        if (*cell.sqlind < 0) {
          std::memcpy(bytes + request.NullOffset(i, c), &minus_one, sizeof minus_one);
          if (blob) std::memcpy(bytes + request.TextNullOffset(i, c), &minus_one, sizeof minus_one);
          continue;
        }
        if (blob && BaseType(cell) == SQL_VARYING) {
          std::memcpy(bytes + request.NullOffset(i, c), &minus_one, sizeof minus_one);
          std::memcpy(bytes + request.TextNullOffset(i, c), &zero, sizeof zero);
          std::memcpy(bytes + request.TextOffset(i, c), cell.sqldata, UsedSize(cell));
          continue;
        }
        std::memcpy(bytes + request.NullOffset(i, c), &zero, sizeof zero);
        if (blob) std::memcpy(bytes + request.TextNullOffset(i, c), &minus_one, sizeof minus_one);
        std::memcpy(bytes + request.ValueOffset(i, c), cell.sqldata, UsedSize(cell));
      }
    try {
      request.Store(transaction, bytes);
    } catch (const EDatabaseError&) {
      batch.written = first;
      throw;
    }
    first += rows;
  }
  batch.written = 0;
}

void BatchWriter::State::Write(Batch& batch, RawInsert* block) {
  if (stores != Stores::kNone) {
    Store(batch);
    return;
  }
  if (block != nullptr) {
    Row(batch.cells).sqld = static_cast<ISC_SHORT>(batch.rows * columns);
    block->Execute(transaction, batch.cells.get());
    return;
  }
  InterfaceStatus status;
  try {
    for (int r = 0; r < batch.rows && blob_count > 0; ++r)
      for (int c = 0; c < columns; ++c) {
        const int slot = blob_slot[static_cast<size_t>(c)];
        if (slot < 0 || *Cell(batch, r, c).sqlind < 0) continue;
        char* place = Message(batch, r) + layout.offsets[static_cast<size_t>(c)];
        const size_t index = BlobIndex(r, slot);
        if (batch.streamed[index]) {
          interface->RegisterBlob(status, batch.target_ids[index], place);
        } else {
          const char* area = InlineArea(batch, r, slot);
          unsigned short used;
          std::memcpy(&used, area, sizeof used);
          interface->AddBlob(status, area + 2, used, place);
        }
      }
    interface->Execute(status, transaction, batch.data.get(), batch.rows, batch.written);
  } catch (const EDatabaseError&) {
    // What the batch holds and did not execute goes, so that the next
    // batch starts empty.
    interface->Cancel();
    throw;
  }
}

bool BatchWriter::TakesBatchInterface(Connection& target) {
  if (BuiltClientMajorVersion() < 4 || ClientMajorVersion() < 4) return false;
  return target.ServerMajorVersion() >= 4;
}

int BatchWriter::RowsPerBatch(Connection& target, const RowReader& rows,
                              const RowStatement& statement) {
  const XSQLDA& row = Row(rows.query_);
  const size_t columns = rows.Columns().size();
  if (TakesBatchInterface(target)) return RowsPerInterfaceBatch(row, columns);
  if (StoresFor(row, columns, statement) != Stores::kNone) return RowsPerStoreBatch();
  return RowsPerBlock(row, columns, statement);
}

BatchWriter::BatchWriter(Connection& target, Transaction& transaction, RowReader& rows,
                         RowStatement statement, std::vector<int> empty_columns)
    : state_(std::make_unique<State>(target, transaction, rows.query_, rows.transaction_,
                                     std::move(statement))) {
  State& s = *state_;
  const XSQLDA& row = Row(s.query);
  s.columns = static_cast<int>(rows.Columns().size());
  s.inline_positions = rows.inline_positions_;
  const size_t columns = static_cast<size_t>(s.columns);
  const bool batch_interface = TakesBatchInterface(target);
  s.capacity = batch_interface ? RowsPerInterfaceBatch(row, columns)
                               : RowsPerBlock(row, columns, s.statement);
  s.empty.assign(columns, false);
  for (const int column : empty_columns)
    if (column >= 0 && column < s.columns) s.empty[static_cast<size_t>(column)] = true;

  // A table written a row at a time needs no batch interface.
  if (batch_interface && s.capacity > 1) {
    s.interface = std::make_unique<InterfaceBatch>(target, row, s.columns);
    s.layout = s.interface->Layout();
  } else {
    s.layout = BlockLayout(Opaque(row), s.columns);
  }
  if (!batch_interface) {
    s.stores = StoresFor(row, columns, s.statement);
    if (s.stores != Stores::kNone) s.capacity = RowsPerStoreBatch();
  }
  s.blob_slot.assign(columns, -1);
  s.array_index.assign(columns, -1);
  for (size_t c = 0; c < columns; ++c)
    if (BaseType(row.sqlvar[c]) == SQL_BLOB) s.blob_slot[c] = s.blob_count++;
  const std::vector<ArrayColumn>& arrays = s.query.ArrayColumns();
  for (size_t i = 0; i < arrays.size(); ++i)
    s.array_index[static_cast<size_t>(arrays[i].position)] = static_cast<int>(i);

  s.InitializeBatch(s.batches[0]);
  // A table written a row at a time never has a second batch.
  if (s.capacity > 1) s.InitializeBatch(s.batches[1]);
  s.one = AllocateDescriptor(columns);
}

BatchWriter::~BatchWriter() = default;

void BatchWriter::Prepare() {
  State& s = *state_;
  s.row_insert.Prepare(s.transaction, s.statement.Text());
  if (s.interface && !s.interface->Create(s.transaction, s.statement.Text())) {
    // The batch would convert values: blocks, in the batch's layout. They
    // carry fewer rows, so the batches have room enough.
    s.interface.reset();
    s.capacity = RowsPerBlock(Row(s.query), static_cast<size_t>(s.columns), s.statement);
  }
}

int BatchWriter::Capacity() const { return state_->batches_refused ? 1 : state_->capacity; }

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
  if (r == batch.ready) {
    s.ReadyRow(batch, r);
    ++batch.ready;
  }
  for (int c = 0; c < s.columns; ++c) {
    const size_t index = static_cast<size_t>(r) * columns + static_cast<size_t>(c);
    const XSQLVAR& source = row.sqlvar[c];
    XSQLVAR& cell = s.Cell(batch, r, c);
    const bool null = IsNull(source);
    const bool empty = s.empty[static_cast<size_t>(c)];
    batch.source_nulls[index] = null ? -1 : 0;
    *cell.sqlind = null || empty ? -1 : 0;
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
  RawInsert* const block = s.Ready(batch.rows);
  s.background.Start([&s, &batch, block] { s.Write(batch, block); });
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
  RawInsert* const block = s.Ready(batch.rows);
  try {
    s.Write(batch, block);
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
    for (int c = 0; c < s.columns; ++c) {
      const int slot = s.blob_slot[static_cast<size_t>(c)];
      if (slot < 0 || !batch->streamed[s.BlobIndex(r, slot)]) continue;
      if (*s.Cell(*batch, r, c).sqlind < 0) continue;
      const QuadId id = CopyBlob(s.source_transaction, batch->source_ids[s.BlobIndex(r, slot)],
                                 s.target, s.transaction, between_segments);
      s.SetBlobId(*batch, row.sqlvar[c], r, c, id);
    }
    batch->stale[static_cast<size_t>(r)] = 0;
  }
  for (int c = 0; c < s.columns; ++c) Row(s.one).sqlvar[c] = s.Cell(*batch, r, c);
  s.row_insert.Execute(s.transaction, s.one.get());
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
  for (Batch& batch : s.batches) State::Empty(batch);
}

}  // namespace tandelo::db
