// CopyBlob: streams one blob from a database to another, segment by
// segment, so that memory does not depend on the blob's size; and
// InlineOrCopyBlob, which keeps a short blob's bytes for the caller instead,
// so that they can travel inside the statement that writes the row. Also
// ReadBlobSegments, which tells how a blob is cut into segments.
//
// The source blob is read in the transaction it belongs to, with no blob
// parameter buffer, so its bytes arrive as stored (no filter, no
// transliteration); the target blob is created the same way, and each
// segment read is written as it came, so a segmented blob keeps its
// segments (a segment longer than the read buffer is written in pieces of
// kBlobSegmentSize). Every failed call raises EDatabaseError; a half-written
// target blob is cancelled and the source blob closed first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

#include "db/client_types.h"

namespace tandelo::db {

class Connection;
class Transaction;

// Copies the blob `source_id` of `source` (its connection is the
// transaction's) into a new blob of `target` and returns the new blob's
// identifier. Both transactions are started when not active.
// `between_segments` is called after each segment is written; it may raise
// to abandon the copy (the new blob is then cancelled).
QuadId CopyBlob(Transaction& source, const QuadId& source_id, Connection& target,
                Transaction& target_transaction,
                const std::function<void()>& between_segments = {});

// Reads the blob `source_id`; when it holds 1 to `inline_limit` bytes
// (at most kBlobSegmentSize), they land in `inline_bytes` (room for
// `inline_limit` bytes), `inline_length` gets their count and no target blob
// is made: the result is empty. A longer or an empty blob is copied as CopyBlob copies
// it, and the result is the new blob's identifier. `before_target` is called
// once the target is needed, before anything is asked of it (the target
// connection may be busy with another thread's call until then).
std::optional<QuadId> InlineOrCopyBlob(Transaction& source, const QuadId& source_id,
                                       size_t inline_limit, char* inline_bytes,
                                       size_t& inline_length, Connection& target,
                                       Transaction& target_transaction,
                                       const std::function<void()>& before_target,
                                       const std::function<void()>& between_segments = {});

// How a blob is stored: the number of its segments and the length of the
// longest (isc_blob_info).
struct BlobSegments {
  int32_t count = 0;
  int32_t longest = 0;
};

// Reads that of the blob `id` in `transaction`, which is started when not
// active.
BlobSegments ReadBlobSegments(Transaction& transaction, const QuadId& id);

}  // namespace tandelo::db
