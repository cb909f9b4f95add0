#include "clone/row_reader.h"

#include <exception>
#include <functional>

#include "db/statement.h"

namespace tandelo {
namespace {

// Enough rows to keep both sides busy; the byte bound keeps rows with
// blobs from piling up.
constexpr size_t kQueuedRows = 256;
constexpr size_t kQueuedBytes = size_t{4} << 20;

void ReadRows(db::Statement& source, TRowQueue& queue) {
  try {
    db::FetchedRow row;
    while (!source.Eof()) {
      source.TakeRow(row);
      if (!queue.Push(row)) return;
      source.Next();
    }
    queue.Finish(nullptr);
  } catch (...) {
    queue.Finish(std::current_exception());
  }
}

}  // namespace

TRowReader::TRowReader(db::Statement& source)
    : queue_(kQueuedRows, kQueuedBytes),
      thread_(ReadRows, std::ref(source), std::ref(queue_)) {}

TRowReader::~TRowReader() {
  queue_.Close();
  thread_.join();
}

}  // namespace tandelo
