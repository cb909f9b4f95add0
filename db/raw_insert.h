// Raw writes on the target side of a copy: an INSERT executed with a row
// descriptor that another statement filled, and the blobs and arrays that
// row points to, re-created on the target.
//
// These are thin wrappers of single client-library calls for the data pump,
// whose row loop hands a fetched descriptor straight to the target. Each call
// first starts the transaction it is given when that is not active, so a
// commit between two calls needs no other care. Every failed call raises
// EDatabaseError; nothing here logs or counts.
#pragma once

#include <cstddef>
#include <string_view>

#include "db/client_types.h"

namespace tandelo::db {

class Connection;
class Transaction;

// One INSERT (or any statement without a result) prepared once and executed
// many times with an input descriptor owned by the caller. The prepared
// statement outlives commits of the transaction it was prepared in. The
// statement handle is dropped on destruction.
class RawInsert {
 public:
  explicit RawInsert(Connection& connection) : connection_(connection) {}
  ~RawInsert();
  RawInsert(const RawInsert&) = delete;
  RawInsert& operator=(const RawInsert&) = delete;

  // Allocates the statement and prepares `sql` (UTF-8, sent in the
  // connection's encoding) in the connection's SQL dialect, with no output descriptor.
  void Prepare(Transaction& transaction, std::string_view sql);
  // Executes the prepared statement with `input` as its parameters.
  void Execute(Transaction& transaction, SqlDescriptor* input);

  // The client library's statement handle (an isc_stmt_handle), for db/'s
  // direct calls; 0 before Prepare.
  ClientHandle* Handle() { return &handle_; }

 private:
  Connection& connection_;
  ClientHandle handle_ = 0;
};

// The largest segment CopyBlob writes; CreateBlob's unless told otherwise.
inline constexpr size_t kBlobSegmentSize = 16384;

// Creates a blob holding `content` (written in segments of
// `segment_size` bytes, at most 65535, the last one shorter; none for empty
// content) and returns its identifier. A blob that fails half-way is
// cancelled.
QuadId CreateBlob(Connection& connection, Transaction& transaction, std::string_view content,
                  size_t segment_size = kBlobSegmentSize);

// Stores a whole array described by `descriptor` (of the same relation and
// column on this database; see ArrayColumn) from `content`; `id` is set to
// zero first and receives the new array's identifier.
void PutArray(Connection& connection, Transaction& transaction, QuadId& id,
              const ArrayDescriptor& descriptor, std::string_view content);

}  // namespace tandelo::db
