// BlockWriter: writes a batch as one EXECUTE BLOCK whose input parameters
// carry every row, each typed as the column it goes into (TYPE OF COLUMN),
// so that the engine converts each value from the source's type as a
// one-row statement would. A block is atomic: when the target refuses it,
// nothing of it stays, the rows stay pending, and the caller writes them
// one by one to find the row at fault.
//
// A block of each row count is prepared when first needed; one the target
// cannot prepare ends the blocks of this writer, and rows go one by one
// from then on. A short blob goes inside the block as a string parameter
// in the blob's own character set, which the engine turns into a blob of
// the column's sub-type and character set.
#pragma once

#include <map>
#include <memory>

#include "db/batch_writer.h"
#include "db/client_types.h"
#include "db/raw_insert.h"
#include "db/row_batch.h"
#include "db/row_writer.h"

namespace tandelo::db {

class Connection;
class Transaction;

class BlockWriter final : public RowWriter {
 public:
  // How many rows of this result (its first `columns` columns) one block
  // carries at most: within Firebird 3's limits on the contexts of a
  // request, the parameters of a message, the statement's text and a
  // memory budget for the message.
  static int RowsPerBatch(const SqlDescriptor* row, int columns, const RowStatement& statement);

  // Blocks of up to `rows` rows of `statement`, whose parameters are typed
  // as `row`'s first `columns` columns, laid out as a block's.
  BlockWriter(Connection& target, Transaction& transaction, const SqlDescriptor* row, int columns,
              RowStatement statement, int rows);
  ~BlockWriter() override;

  const RowLayout& Layout() const override { return layout_; }
  int Capacity() const override { return refused_ ? 1 : rows_; }
  // Blocks are prepared when first needed.
  void Prepare() override {}
  void Ready(int rows) override;
  void Write(const BatchShape& shape, Batch& batch) override;

 private:
  Connection& target_;
  Transaction& transaction_;
  RowStatement statement_;
  int rows_;
  RowLayout layout_;
  std::map<int, std::unique_ptr<RawInsert>> blocks_;  // by row count
  // The target could not prepare a block: rows go one by one.
  bool refused_ = false;
};

}  // namespace tandelo::db
