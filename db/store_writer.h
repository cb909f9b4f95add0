// StoreWriter: writes a batch through compiled store requests
// (StoreRequest), where the statement is an INSERT of values a message
// holds: a BLR request per table stores up to 255 rows from one message,
// each field typed as the reader's column and assigned to its column, so
// that the engine converts each value as a one-row statement would,
// without SQL to parse. A short blob travels as a string field cast to the
// column's type.
//
// One start is atomic, as a block is; a batch whose message would pass the
// client library's 64 KiB goes as several starts, and when the target
// refuses one, the rows of the starts before it are written and the rest
// stay pending, as a batch of the batch interface leaves them.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "db/batch_writer.h"
#include "db/client_types.h"
#include "db/row_batch.h"
#include "db/row_writer.h"
#include "db/store_request.h"

namespace tandelo::db {

class Connection;
class Transaction;

class StoreWriter final : public RowWriter {
 public:
  // Rows of one batch unless told otherwise: a batch goes as few requests
  // as the message's limit allows.
  static constexpr int kRowsPerBatch = 255;

  // Whether rows of this result (its first `columns` columns) can go
  // through store requests: `statement` is an INSERT, and a message holds
  // every value (no array, no type a message of Firebird 3 lacks).
  static bool Takes(const SqlDescriptor* row, int columns, const RowStatement& statement);

  // Batches of up to `rows` rows of `statement` from values typed as
  // `row`'s first `columns` columns.
  StoreWriter(Connection& target, Transaction& transaction, const SqlDescriptor* row, int columns,
              RowStatement statement, int rows);
  ~StoreWriter() override;

  const RowLayout& Layout() const override { return layout_; }
  int Capacity() const override { return rows_; }
  // Requests are compiled when first needed.
  void Prepare() override {}
  void Ready(int) override {}
  // Stores the rows, as many a request as the message holds; the rows
  // before a refused start stay written.
  void Write(const BatchShape& shape, Batch& batch) override;

 private:
  StoreRequest& StoreFor(int rows, size_t inline_limit);
  void NarrowMessage(const BatchShape& shape, Batch& batch);

  Connection& target_;
  Transaction& transaction_;
  const SqlDescriptor* row_;
  RowStatement statement_;
  int rows_;
  RowLayout layout_;
  std::map<std::pair<int, size_t>, std::unique_ptr<StoreRequest>> store_requests_;
  std::map<size_t, int> store_rows_;  // by inline limit
  // The requests' columns: the reader's, but for a VARYING column's length
  // in the message, which holds the longest value stored so far rounded up
  // to a power of two (kNarrowestVarying bytes at least, the column's
  // length at most). A message is as long as its fields, and the client
  // library holds one to 64 KiB: a table of long VARCHARs holding short
  // text would otherwise go a few rows a request, each a round trip to a
  // server. Lengths only grow, so a table compiles a few requests.
  Descriptor message_row_;
  std::vector<char> message_;  // the message of the start under way
};

}  // namespace tandelo::db
