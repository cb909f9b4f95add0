// BatchWriter: writes the rows a RowReader reads into a table of another
// database, many rows per round trip.
//
// Rows are added one at a time and written together, in one of three ways
// that writer_factory.h chooses once by the target and the table (the
// caller sees the same calls), each a RowWriter of its own:
//  - through compiled store requests (store_writer.h), where the target
//    takes no batch interface and the statement is an INSERT of values a
//    message holds: up to 255 rows a start, a batch that outgrows the
//    client library's 64 KiB as several starts; when the target refuses
//    one, the rows of the starts before it are written and the rest stay
//    pending, as a batch of the batch interface leaves them (below).
//  - as one EXECUTE BLOCK whose input parameters carry every pending row
//    (block_writer.h). A block is atomic: when the target refuses it,
//    nothing of it stays, the rows stay pending, and the caller writes them
//    one by one (WriteRow) to find the row at fault.
//  - through Firebird 4's batch interface (interface_writer.h), where this
//    program is built and runs with Firebird 4's client and the target's
//    server is Firebird 4 or later. A batch stops at the first row the
//    target refuses: the rows before it are written and the rest stay
//    pending as a refused block's do; WriteRow passes over the written
//    ones, so the caller's one-by-one writing finds the same row at fault.
// BatchWriter keeps the pending rows for all three, writes a row alone with
// the one-row statement, and runs a sent batch on a thread of its own.
//
// Blobs: a blob of 1 to kInlineBlobLimit bytes travels inside the
// statement, as a string parameter in the blob's own character set (binary
// blobs in NONE, every byte kept) that the engine turns into a blob of the
// column's sub-type and character set (in a store request: a string field
// cast to the column's type) (in a batch of the batch interface:
// as a blob of the batch, its bytes as they are); a longer one is streamed
// into a new target blob when its row is added, and so is an empty one
// (made from an empty string it would hold one empty segment instead of
// none). Arrays are put on the target when their row is added; a table with
// arrays is written one row per statement.
//
// A block may also be sent (Send): it is then executed on a thread of the
// writer's own while the caller reads and adds the next rows into a second
// batch, and Receive waits for it. On two cores the engine then reads the
// source and writes the target at the same time. While a block is in
// flight the target connection is the writer's thread's: Add waits for the
// block before a row that needs the target (a long or empty blob, an
// array), and WritePending, WriteRow and Clear may only follow Receive.
//
// The writer owns every descriptor, buffer and statement of the target side.
// Every failed call raises EDatabaseError; nothing here logs or counts.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tandelo::db {

class Connection;
class RowReader;
class Transaction;

// The statement that writes one row, with one parameter for each column of
// the reader's result, in order.
struct RowStatement {
  std::string table;                 // the target table, in SQL form
  std::vector<std::string> columns;  // each parameter's target column, in SQL form
  std::vector<std::string> pieces;   // the text around the parameters: columns + 1 pieces
  // The text with "?" in place of each parameter.
  std::string Text() const;
};

class BatchWriter {
 public:
  // The longest blob that travels inside the statement, in bytes.
  static constexpr size_t kInlineBlobLimit = 4096;

  // `rows` is open on the table (its columns known). The parameters at
  // `empty_columns` are written NULL whatever the source holds.
  BatchWriter(Connection& target, Transaction& transaction, RowReader& rows,
              RowStatement statement, std::vector<int> empty_columns);
  ~BatchWriter();
  BatchWriter(const BatchWriter&) = delete;
  BatchWriter& operator=(const BatchWriter&) = delete;

  // Whether rows go to `target` through Firebird 4's batch interface rather
  // than as blocks or store requests. It takes a client library built and
  // running as Firebird 4's and a target server of Firebird 4 or later
  // (asked once per attachment). A table whose values the engine would
  // have to convert goes as blocks all the same (see interface_writer.h).
  static bool TakesBatchInterface(Connection& target);
  // How many rows of this result one batch carries at most into `target`,
  // as writer_factory.h chooses: for store requests 255 (a batch may take
  // several starts); for a block, within Firebird 3's limits on the
  // contexts of a request, the parameters of a message, the statement's
  // text and a memory budget for the message; for the batch interface,
  // within a memory budget.
  static int RowsPerBatch(Connection& target, const RowReader& rows,
                          const RowStatement& statement);

  // Prepares the one-row statement (its errors are the table's); blocks are
  // prepared when first needed.
  void Prepare();
  // Rows per statement for this table; 1 once the target refused a block
  // (or a batch) that it could not prepare.
  int Capacity() const;
  // Rows added and not yet known to be written, in the order they came:
  // those of a block in flight or refused, then those added since.
  int Pending() const;
  // Rows added since the last block was sent or written.
  int Unsent() const;
  // Rows of the block in flight, 0 when none is.
  int InFlight() const;
  // Takes the reader's current row: its long blobs and its arrays are put on
  // the target at once. `between_segments` is called after each blob
  // segment written and may raise to abandon the row.
  void Add(const std::function<void()>& between_segments);
  // Sends the unsent rows (two at least) as one block, executed on the
  // writer's thread; nothing may be pending before them. Raises when the
  // block cannot be prepared; the rows then stay unsent.
  void Send();
  // Waits for the block in flight, if any. When the target refused it, its
  // rows stay pending before the rows added since (none of them written, or
  // for the batch interface those before the refused row), and the
  // target's error is raised.
  void Receive();
  // Writes the unsent rows with one statement and forgets them; nothing may
  // be in flight or pending before them. When the target refuses, they stay
  // pending as in Receive.
  void WritePending();
  // Writes pending row `index` alone; nothing for a row that a batch of the
  // batch interface wrote before the row it stopped at.
  void WriteRow(int index, const std::function<void()>& between_segments);
  // The target transaction ended: the blobs put there for pending rows are
  // gone, and WriteRow puts them there again.
  void TransactionEnded();
  // Puts the values of pending row `index` back in the reader's current row,
  // for a failure report.
  void ShowRow(int index);
  // Forgets the pending rows.
  void Clear();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace tandelo::db
