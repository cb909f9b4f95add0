// BatchWriter: writes the rows a RowReader reads into a table of another
// database, many rows per round trip.
//
// Rows are added one at a time and written together: on Firebird 3 as one
// EXECUTE BLOCK whose input parameters carry every pending row, each typed
// as the column it goes into (TYPE OF COLUMN), so that the engine converts
// each value from the source's type as a one-row statement would. A block
// is atomic: when the target refuses it, nothing of it stays, the rows stay
// pending, and the caller writes them one by one (WriteRow) to find the row
// at fault. Firebird 4's batch interface could stand behind the same calls
// (Add, WritePending, WriteRow); it is not used here.
//
// Blobs: a blob of 1 to kInlineBlobLimit bytes travels inside the
// statement, as a string parameter in the blob's own character set (binary
// blobs in NONE, every byte kept) that the engine turns into a blob of the
// column's sub-type and character set; a longer one is streamed into a new
// target blob when its row is added, and so is an empty one (made from an
// empty string it would hold one empty segment instead of none). Arrays are
// put on the target when their row is added; a table with arrays is written
// one row per statement.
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

  // How many rows of this result one statement carries at most: within
  // Firebird 3's limits on the contexts of a request, the parameters of a
  // message, the statement's text and a memory budget for the message.
  static int RowsPerBatch(const RowReader& rows, const RowStatement& statement);

  // Prepares the one-row statement (its errors are the table's); blocks are
  // prepared when first needed.
  void Prepare();
  // Rows per statement for this table; 1 once the target refused a block
  // that it could not prepare.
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
  // Waits for the block in flight, if any. When the target refused it, none
  // of its rows is written, they stay pending before the rows added since,
  // and the target's error is raised.
  void Receive();
  // Writes the unsent rows with one statement and forgets them; nothing may
  // be in flight or pending before them. When the target refuses, none of
  // them is written and they stay pending.
  void WritePending();
  // Writes pending row `index` alone.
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
