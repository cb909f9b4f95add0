// The rows a BatchWriter holds, as its ways of writing (row_writer.h) read
// them: one batch of rows as they go to the target, and the shape every
// batch of a table shares (its columns, where their values sit, which of
// them are blobs).
//
// A batch's cells are a descriptor of the client library (opaque here; db/'s
// sources look inside): row r's column c is cell r * columns + c, typed as
// the one-row statement takes it, its value and null flag in the batch's
// bytes at the layout's offsets, a streamed blob's identifier in
// target_ids, a short blob's bytes in inline_bytes. BatchWriter fills the
// batches; a way of writing reads them and sets only how many rows of a
// refused batch stay written.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "db/batch_writer.h"
#include "db/client_types.h"

namespace tandelo::db {

// Lets go of a descriptor made by AllocateDescriptor.
struct FreeDescriptor {
  void operator()(SqlDescriptor* descriptor) const;
};
using Descriptor = std::unique_ptr<SqlDescriptor, FreeDescriptor>;

// A descriptor of `vars` variables (one at least) left as they come from
// the allocator but for its header: every variable is set before it is
// read (a batch's cells row by row as rows come, so that a table of a few
// rows does not pay for a batch of hundreds; the one-row descriptor copied
// whole from a row's cells).
Descriptor AllocateDescriptor(size_t vars);

// `offset` rounded up to the next multiple of 8.
constexpr size_t Align(size_t offset) { return (offset + 7) & ~size_t{7}; }

// The room of a short blob's bytes: their length, then at most
// kInlineBlobLimit of them.
inline constexpr size_t kInlineStride = Align(BatchWriter::kInlineBlobLimit + 2);

// Where the values of a row sit in a batch's bytes: column c's value at
// offsets[c] and its null flag at null_offsets[c], in rows of `stride`
// bytes.
struct RowLayout {
  std::vector<size_t> offsets;
  std::vector<size_t> null_offsets;
  size_t stride = 0;
};

// The layout of a block's rows, which store requests read too: each value
// of `row`'s first `columns` columns, then its null flag, aligned.
RowLayout BlockLayout(const SqlDescriptor* row, int columns);

// The bytes of one row of `row`'s first `columns` columns in the writer's
// batches, each short blob at `inline_stride` bytes, beside the room the
// batch's layout gives it.
size_t RowBytes(const SqlDescriptor* row, size_t columns, size_t inline_stride);

// Whether a row of this result has an array, which is no parameter of a
// block nor a blob to a batch: such rows go one per statement.
bool HasArray(const SqlDescriptor* row, size_t columns);

// One batch of rows: their values as they go to the target, and what the
// writer keeps to write them again one by one or to show them.
struct Batch {
  int rows = 0;
  // The first rows known to be on the target: those before the row a
  // refused batch stopped at, when its way writes the rows before it.
  int written = 0;
  // The rows whose cells, values and null flags are ready: the first rows
  // added since the batch was made, kept as it is emptied.
  int ready = 0;
  // Row r's values and null flags start at data[r * stride], as the
  // writer's layout places them: a block's own, or the messages of the
  // batch interface.
  std::unique_ptr<char[]> data;
  std::vector<short> source_nulls;  // as read, for ShowRow
  // Per row and blob slot: the source identifier, whether the blob went to
  // the target as a blob of its own and its identifier there, and the
  // inline bytes.
  std::vector<QuadId> source_ids;
  std::vector<char> streamed;
  std::vector<QuadId> target_ids;
  std::unique_ptr<char[]> inline_bytes;  // written before they are read
  std::vector<char> stale;  // per row: its streamed blobs are gone
  // capacity * columns cells: row r's as the one-row statement (and a
  // block) takes them. Values and null flags point into data, a streamed
  // blob's identifier into target_ids, a short blob's bytes into
  // inline_bytes.
  Descriptor cells;
};

// What every batch of one writer shares.
struct BatchShape {
  int columns = 0;
  RowLayout layout;
  // Blob columns: their slot among the blob columns (-1 for others).
  std::vector<int> blob_slot;
  int blob_count = 0;

  size_t BlobIndex(int row, int slot) const { return static_cast<size_t>(row) * blob_count + slot; }
  // The bytes of row `row`'s short blob in slot `slot`: their length, then
  // the bytes.
  char* InlineArea(Batch& batch, int row, int slot) const {
    return batch.inline_bytes.get() + BlobIndex(row, slot) * kInlineStride;
  }
  // Where row `row`'s values start in the batch's bytes.
  char* Message(Batch& batch, int row) const {
    return batch.data.get() + static_cast<size_t>(row) * layout.stride;
  }
};

}  // namespace tandelo::db
