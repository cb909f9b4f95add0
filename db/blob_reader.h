// BlobReader: the bytes of one blob, read piece by piece in the transaction
// it belongs to, so that memory does not depend on the blob's size.
//
// The blob is opened with no blob parameter buffer: its bytes arrive as
// stored (no filter, no transliteration), whatever the connection's
// character set. The handle is closed when the reader goes; a failed call
// raises EDatabaseError.
#pragma once

#include <cstddef>

#include "db/client_types.h"

namespace tandelo::db {

class Transaction;

class BlobReader {
 public:
  // Opens the blob `id` in `transaction`, which is started when not active.
  BlobReader(Transaction& transaction, const QuadId& id);
  ~BlobReader();
  BlobReader(const BlobReader&) = delete;
  BlobReader& operator=(const BlobReader&) = delete;

  // Fills `buffer` with the next `capacity` bytes, or with what is left
  // when fewer are; returns their count, 0 once the blob is read.
  size_t Read(char* buffer, size_t capacity);

 private:
  Transaction& transaction_;
  ClientHandle handle_ = 0;
  bool ended_ = false;
};

}  // namespace tandelo::db
