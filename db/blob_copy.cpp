#include "db/blob_copy.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include <ibase.h>

#include "db/connection.h"
#include "db/raw_insert.h"
#include "db/status.h"
#include "db/transaction.h"

namespace tandelo::db {
namespace {

// A blob handle that is closed (source) or cancelled (target) unless the
// copy finished it: whatever leaves a copy leaves no open blob behind.
class BlobHandle {
 public:
  explicit BlobHandle(bool cancel_on_error) : cancel_on_error_(cancel_on_error) {}
  ~BlobHandle() {
    if (handle_ == 0) return;
    ISC_STATUS_ARRAY ignored;
    if (cancel_on_error_)
      isc_cancel_blob(ignored, &handle_);
    else
      isc_close_blob(ignored, &handle_);
  }
  BlobHandle(const BlobHandle&) = delete;
  BlobHandle& operator=(const BlobHandle&) = delete;

  isc_blob_handle* get() { return &handle_; }
  bool Open() const { return handle_ != 0; }
  // `connection` is the blob's own.
  void Close(Connection& connection) {
    ISC_STATUS_ARRAY status;
    isc_close_blob(status, &handle_);
    CheckStatus(status, connection);
    handle_ = 0;
  }

 private:
  bool cancel_on_error_;
  isc_blob_handle handle_ = 0;
};

// The one copy loop. The target blob is created only once more than
// `inline_limit` bytes have come (with no limit: before the first write), so
// a short blob is read whole into `piece` and never reaches the target.
std::optional<QuadId> Copy(Transaction& source, const QuadId& source_id,
                           std::optional<size_t> inline_limit, char* inline_bytes,
                           size_t* inline_length, Connection& target,
                           Transaction& target_transaction,
                           const std::function<void()>& before_target,
                           const std::function<void()>& between_segments) {
  source.EnsureActive();
  ISC_STATUS_ARRAY status;
  BlobHandle reader(/*cancel_on_error=*/false);
  ISC_QUAD id = std::bit_cast<ISC_QUAD>(source_id);
  Connection& source_connection = source.GetConnection();
  isc_open_blob2(status, source_connection.Handle(), source.Handle(), reader.get(), &id, 0,
                 nullptr);
  CheckStatus(status, source_connection);
  BlobHandle writer(/*cancel_on_error=*/true);
  ISC_QUAD new_id{};
  // The target is touched only once a blob of its own is needed.
  auto create = [&] {
    if (before_target) before_target();
    target_transaction.EnsureActive();
    isc_create_blob2(status, target.Handle(), target_transaction.Handle(), writer.get(),
                     &new_id, 0, nullptr);
    CheckStatus(status, target);
  };
  if (!inline_limit) create();

  // The target gets pieces of kBlobSegmentSize whatever the source's
  // segments were (a blob of 40000 bytes goes as 16384, 16384 and 7232),
  // through one buffer of that size: 16 KiB, since with 64 KiB the remote
  // client maps and unmaps memory for every blob it reads.
  char piece[kBlobSegmentSize];
  size_t filled = 0;
  auto write_piece = [&] {
    if (!writer.Open()) create();
    isc_put_segment(status, writer.get(), static_cast<unsigned short>(filled), piece);
    CheckStatus(status, target);
    filled = 0;
    if (between_segments) between_segments();
  };
  for (;;) {
    unsigned short length = 0;
    const ISC_STATUS result =
        isc_get_segment(status, reader.get(), &length,
                        static_cast<unsigned short>(sizeof piece - filled), piece + filled);
    if (result == isc_segstr_eof) break;
    if (result != 0 && result != isc_segment) RaiseStatus(status, source_connection);
    filled += length;
    if (filled == sizeof piece) write_piece();
  }
  reader.Close(source_connection);
  // An empty blob is created as a blob of its own: made from an empty
  // string, it would hold one empty segment instead of none.
  if (!writer.Open() && inline_limit && filled > 0 && filled <= *inline_limit) {
    std::memcpy(inline_bytes, piece, filled);
    *inline_length = filled;
    return std::nullopt;
  }
  if (filled > 0)
    write_piece();
  else if (!writer.Open())
    create();
  writer.Close(target);
  return std::bit_cast<QuadId>(new_id);
}

}  // namespace

QuadId CopyBlob(Transaction& source, const QuadId& source_id, Connection& target,
                Transaction& target_transaction,
                const std::function<void()>& between_segments) {
  return *Copy(source, source_id, std::nullopt, nullptr, nullptr, target, target_transaction, {},
               between_segments);
}

std::optional<QuadId> InlineOrCopyBlob(Transaction& source, const QuadId& source_id,
                                       size_t inline_limit, char* inline_bytes,
                                       size_t& inline_length, Connection& target,
                                       Transaction& target_transaction,
                                       const std::function<void()>& before_target,
                                       const std::function<void()>& between_segments) {
  return Copy(source, source_id, std::min(inline_limit, kBlobSegmentSize), inline_bytes,
              &inline_length, target, target_transaction, before_target, between_segments);
}

BlobSegments ReadBlobSegments(Transaction& transaction, const QuadId& id) {
  transaction.EnsureActive();
  Connection& connection = transaction.GetConnection();
  ISC_STATUS_ARRAY status;
  BlobHandle blob(/*cancel_on_error=*/false);
  ISC_QUAD blob_id = std::bit_cast<ISC_QUAD>(id);
  isc_open_blob2(status, connection.Handle(), transaction.Handle(), blob.get(), &blob_id, 0,
                 nullptr);
  CheckStatus(status, connection);
  const char items[] = {isc_info_blob_num_segments, isc_info_blob_max_segment};
  char answer[64] = {};
  isc_blob_info(status, blob.get(), sizeof items, items, sizeof answer, answer);
  CheckStatus(status, connection);
  blob.Close(connection);
  BlobSegments segments;
  const char* end = answer + sizeof answer;
  for (const char* cursor = answer; cursor + 3 <= end && *cursor != isc_info_end;) {
    const auto length = static_cast<short>(isc_vax_integer(cursor + 1, 2));
    if (length < 0 || cursor + 3 + length > end) break;
    const auto value = static_cast<int32_t>(isc_vax_integer(cursor + 3, length));
    if (*cursor == isc_info_blob_num_segments) segments.count = value;
    if (*cursor == isc_info_blob_max_segment) segments.longest = value;
    cursor += 3 + length;
  }
  return segments;
}

}  // namespace tandelo::db
