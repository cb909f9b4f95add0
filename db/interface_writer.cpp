#include "db/interface_writer.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>

#include <ibase.h>
#if FB_API_VER >= 40
#include <firebird/Interface.h>
#endif

#include "db/block_writer.h"
#include "db/connection.h"
#include "db/database_error.h"
#include "db/raw_insert.h"
#include "db/status.h"
#include "db/transaction.h"

namespace tandelo::db {
namespace {

// Rows of one batch of Firebird 4's batch interface, at most, and the bytes
// it holds (messages, and inline blobs at their largest), for memory.
// Unlike a block's, a batch's statement is prepared once whatever its rows,
// and larger batches were faster: measured on full clones, batches of 250
// and 1,000 rows beat blocks on the embedded engine, through a server and
// a slow link, while batches of 64 rows lost to blocks of that size through
// the link (a batch takes more round trips than a block).
constexpr int kMaxRowsPerInterfaceBatch = 1000;
constexpr size_t kInterfaceBudget = size_t{1} << 20;

const XSQLDA& Row(const SqlDescriptor* row) { return *reinterpret_cast<const XSQLDA*>(row); }

// Column `column` of row `row` of `batch`, as it goes to the target.
const XSQLVAR& Cell(const BatchShape& shape, const Batch& batch, int row, int column) {
  return reinterpret_cast<const XSQLDA*>(batch.cells.get())->sqlvar[row * shape.columns + column];
}

#if FB_API_VER >= 40

short BaseType(const XSQLVAR& var) { return static_cast<short>(var.sqltype & ~1); }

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

#else

// Firebird 3's header has no batch interface: a writer built with it never
// makes a batch (see below).
class InterfaceStatus {};

#endif

}  // namespace

#if FB_API_VER >= 40

// Firebird 4's batch interface on a prepared statement of its own: each row
// goes as one message, its short blobs inside the batch beside it, its
// streamed ones by their target identifiers. A batch stops at the first row
// the target refuses: the rows before it are written, those after it are
// not, and the refused row's error is the one raised.
class InterfaceWriter::InterfaceBatch {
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

// A writer built with Firebird 3's header writes blocks or store requests
// only, and never makes one of these.
class InterfaceWriter::InterfaceBatch {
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

int InterfaceWriter::RowsPerBatch(const SqlDescriptor* row, int column_count) {
  const auto columns = static_cast<size_t>(column_count);
  if (columns == 0 || HasArray(row, columns)) return 1;
  const size_t by_budget = kInterfaceBudget / RowBytes(row, columns, kInlineStride);
  return static_cast<int>(
      std::clamp<size_t>(by_budget, 1, static_cast<size_t>(kMaxRowsPerInterfaceBatch)));
}

InterfaceWriter::InterfaceWriter(Connection& target, Transaction& transaction,
                                 const SqlDescriptor* row, int columns, RowStatement statement,
                                 int rows)
    : target_(target),
      transaction_(transaction),
      row_(row),
      columns_(columns),
      statement_(std::move(statement)),
      rows_(rows),
      interface_(std::make_unique<InterfaceBatch>(target, Row(row), columns)) {
  layout_ = interface_->Layout();
}

InterfaceWriter::~InterfaceWriter() = default;

int InterfaceWriter::Capacity() const { return blocks_ ? blocks_->Capacity() : rows_; }

void InterfaceWriter::Prepare() {
  if (!interface_ || interface_->Create(transaction_, statement_.Text())) return;
  // The batch would convert values: blocks, in the batch's layout. They
  // carry fewer rows, so the batches have room enough.
  interface_.reset();
  blocks_ = std::make_unique<BlockWriter>(target_, transaction_, row_, columns_, statement_,
                                          BlockWriter::RowsPerBatch(row_, columns_, statement_));
}

void InterfaceWriter::Ready(int rows) {
  if (blocks_) blocks_->Ready(rows);
}

void InterfaceWriter::Write(const BatchShape& shape, Batch& batch) {
  if (blocks_) {
    blocks_->Write(shape, batch);
    return;
  }
  InterfaceStatus status;
  try {
    for (int r = 0; r < batch.rows && shape.blob_count > 0; ++r)
      for (int c = 0; c < shape.columns; ++c) {
        const int slot = shape.blob_slot[static_cast<size_t>(c)];
        if (slot < 0 || *Cell(shape, batch, r, c).sqlind < 0) continue;
        char* place = shape.Message(batch, r) + shape.layout.offsets[static_cast<size_t>(c)];
        const size_t index = shape.BlobIndex(r, slot);
        if (batch.streamed[index]) {
          interface_->RegisterBlob(status, batch.target_ids[index], place);
        } else {
          const char* area = shape.InlineArea(batch, r, slot);
          unsigned short used;
          std::memcpy(&used, area, sizeof used);
          interface_->AddBlob(status, area + 2, used, place);
        }
      }
    interface_->Execute(status, transaction_, batch.data.get(), batch.rows, batch.written);
  } catch (const EDatabaseError&) {
    // What the batch holds and did not execute goes, so that the next
    // batch starts empty.
    interface_->Cancel();
    throw;
  }
}

}  // namespace tandelo::db
