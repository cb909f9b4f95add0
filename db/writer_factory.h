// How a table's rows go to the target: the one place that chooses the way
// of writing them (row_writer.h) and how many rows one batch carries, from
// the target, the client library and the table's statement and columns.
//
//  - Where this program is built and runs with Firebird 4's client and the
//    target's server is Firebird 4 or later, through the batch interface
//    (InterfaceWriter), unless a row goes alone anyway.
//  - Otherwise, an INSERT of values a message holds through compiled store
//    requests (StoreWriter), many rows a start.
//  - Anything else as blocks (BlockWriter): the fill-in UPDATEs of
//    pump-only, and values no message of Firebird 3 holds (Firebird 4's
//    new types).
// A table with arrays (or no column) goes one row per statement.
#pragma once

#include <memory>

#include "db/batch_writer.h"
#include "db/client_types.h"
#include "db/row_writer.h"

namespace tandelo::db {

class Connection;
class Transaction;

enum class WriterWay { kStoreRequests, kBlocks, kBatchInterface };

struct WriterChoice {
  WriterWay way = WriterWay::kBlocks;
  int rows = 1;  // of one batch, at most
};

// Whether `target` takes rows through Firebird 4's batch interface: the
// client library was built as Firebird 4's and runs as Firebird 4's, and
// the target's server is Firebird 4 or later (asked once per attachment).
bool TakesBatchInterface(Connection& target);

// The way rows of `row`'s first `columns` columns go to `target` with
// `statement`, and the rows of one batch.
WriterChoice ChooseWriter(Connection& target, const SqlDescriptor* row, int columns,
                          const RowStatement& statement);

// The writer of ChooseWriter's choice.
std::unique_ptr<RowWriter> MakeRowWriter(Connection& target, Transaction& transaction,
                                         const SqlDescriptor* row, int columns,
                                         const RowStatement& statement);

}  // namespace tandelo::db
