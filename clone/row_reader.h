// TRowReader: fetches the rows of a table on a thread of its own, ahead of
// the data pump that writes them, so that the round trips of reading (rows,
// blobs, arrays) overlap with those of writing.
//
// It starts with the current row of an open source query and goes on until
// the end of the result, a fetch error (raised by Next after the rows before
// it) or the reader's destruction, which stops the thread and waits for it.
// While it lives, nothing else may use the query, its transaction or its
// connection.
#pragma once

#include <thread>

#include "clone/row_queue.h"
#include "db/fetched_row.h"

namespace tandelo {

namespace db {
class Statement;
}

class TRowReader {
 public:
  explicit TRowReader(db::Statement& source);
  ~TRowReader();
  TRowReader(const TRowReader&) = delete;
  TRowReader& operator=(const TRowReader&) = delete;

  // Makes `row` the next row of the result; false after the last.
  bool Next(db::FetchedRow& row) { return queue_.Pop(row); }

 private:
  TRowQueue queue_;
  std::thread thread_;  // declared last: it starts once the queue exists
};

}  // namespace tandelo
