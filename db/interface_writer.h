// InterfaceWriter: writes a batch through Firebird 4's batch interface
// (IBatch), where this program is built and runs with Firebird 4's client
// and the target's server is Firebird 4 or later: the one-row statement
// executed once per row, all rows sent at once, each row one message in
// the layout of the reader's row. A short blob goes as a blob of the batch
// beside its row, its bytes as they are; a streamed one is registered by
// its identifier on the target.
//
// A batch stops at the first row the target refuses: the rows before it
// are written and the rest stay pending as a refused block's do, and the
// caller's one-by-one writing passes over the written ones.
//
// A value the engine would have to convert is converted as it reads the
// batch, outside the rows' own failures; a table whose statement would
// convert a value goes as blocks instead (BlockWriter), decided when the
// statement is prepared. Built with Firebird 3's client, the writer cannot
// be made.
#pragma once

#include <memory>

#include "db/batch_writer.h"
#include "db/client_types.h"
#include "db/row_batch.h"
#include "db/row_writer.h"

namespace tandelo::db {

class BlockWriter;
class Connection;
class Transaction;

class InterfaceWriter final : public RowWriter {
 public:
  // How many rows of this result (its first `columns` columns) one batch
  // carries at most, within a memory budget.
  static int RowsPerBatch(const SqlDescriptor* row, int columns);

  // Batches of up to `rows` rows of `statement`, each row a message typed
  // as `row`'s first `columns` columns.
  InterfaceWriter(Connection& target, Transaction& transaction, const SqlDescriptor* row,
                  int columns, RowStatement statement, int rows);
  ~InterfaceWriter() override;

  const RowLayout& Layout() const override { return layout_; }
  int Capacity() const override;
  // Prepares the statement of the batch and makes the batch; when the
  // statement would convert a value, blocks write the rows from then on.
  void Prepare() override;
  void Ready(int rows) override;
  void Write(const BatchShape& shape, Batch& batch) override;

 private:
  class InterfaceBatch;

  Connection& target_;
  Transaction& transaction_;
  const SqlDescriptor* row_;
  int columns_;
  RowStatement statement_;
  int rows_;
  RowLayout layout_;
  // The batch, until the statement is found to convert a value; the blocks
  // that take its place then, their rows laid out as the batch's.
  std::unique_ptr<InterfaceBatch> interface_;
  std::unique_ptr<BlockWriter> blocks_;
};

}  // namespace tandelo::db
