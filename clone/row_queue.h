// TRowQueue: hands fetched rows from the thread that reads a table to the
// thread that writes it, so that reading the next rows and writing the
// current one overlap.
//
// The queue is bounded twice: by a number of rows, and by the bytes of the
// rows in flight (queued, plus the one the writing side holds until it asks
// for the next). A row larger than that byte bound on its own travels
// alone: it waits for an empty queue, and Push returns only once the writing
// side is done with it, so rows with large blobs are held once, as without
// the queue. Rows are swapped in and out, never copied: the buffers of a
// written row travel back to be filled again.
//
// One thread pushes, one pops. The reading side ends with Finish (with the
// error that stopped it, if any); the writing side may give up with Close,
// after which Push returns false at once.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <vector>

#include "db/fetched_row.h"

namespace tandelo {

class TRowQueue {
 public:
  TRowQueue(size_t max_rows, size_t max_bytes);

  // Reading side: puts `row` at the end, giving it a used row's buffers in
  // return; blocks while the queue is full. False when the writing side has
  // closed the queue (the row was not taken).
  bool Push(db::FetchedRow& row);
  // Reading side: there are no more rows; a non-null `error` is raised by
  // Pop once the rows before it have been taken.
  void Finish(std::exception_ptr error);

  // Writing side: makes the next row `row`, whose previous content is done
  // with; blocks while none is there. False after the last row; raises the
  // error the reading side finished with.
  bool Pop(db::FetchedRow& row);
  // Writing side: no more rows are wanted; wakes a blocked Push.
  void Close();

 private:
  bool HasRoomFor(size_t bytes) const;

  const size_t max_bytes_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<db::FetchedRow> slots_;  // a ring of max_rows slots
  std::vector<size_t> slot_bytes_;
  size_t head_ = 0;  // next slot to pop
  size_t count_ = 0;
  size_t bytes_in_flight_ = 0;
  size_t popped_bytes_ = 0;  // of the row the writing side holds
  bool finished_ = false;
  bool closed_ = false;
  std::exception_ptr error_;
};

}  // namespace tandelo
