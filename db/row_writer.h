// RowWriter: one way of writing a whole batch of rows (row_batch.h) into a
// table of the target. BatchWriter keeps the pending rows, writes a row
// alone with the one-row statement, and runs a sent batch on a thread of
// its own; a batch of many rows goes the way of the writer that
// writer_factory.h chose for the table:
//  - StoreWriter (store_writer.h): compiled BLR store requests;
//  - BlockWriter (block_writer.h): one EXECUTE BLOCK a batch;
//  - InterfaceWriter (interface_writer.h): Firebird 4's batch interface.
//
// A writer is called from one thread at a time: Write runs on BatchWriter's
// thread while a batch is in flight, every other call comes from the
// caller's thread once it has returned. Every failed call raises
// EDatabaseError.
#pragma once

namespace tandelo::db {

struct Batch;
struct BatchShape;
struct RowLayout;

class RowWriter {
 public:
  virtual ~RowWriter() = default;

  // Where a row's values and null flags sit in a batch's bytes; the
  // batches are laid out by it once, when they are made.
  virtual const RowLayout& Layout() const = 0;
  // Rows of one batch, at most; 1 once the target refused to prepare a
  // batch.
  virtual int Capacity() const = 0;
  // Makes ready what every batch needs, after the one-row statement was
  // prepared.
  virtual void Prepare() = 0;
  // Makes ready what writes `rows` rows at once, before Write. When the
  // target cannot prepare it, raises, and Capacity is 1 from then on.
  virtual void Ready(int rows) = 0;
  // Writes the rows of `batch`, which Ready made ready for. When the
  // target refuses a row, raises its error; batch.written then holds how
  // many rows before it stay written (0 where a batch is atomic).
  virtual void Write(const BatchShape& shape, Batch& batch) = 0;
};

}  // namespace tandelo::db
