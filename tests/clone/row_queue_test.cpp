// The hand-over between the thread that reads a table and the one that
// writes it: order, bounds, and both ways of ending.
#include "clone/row_queue.h"

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace tandelo {
namespace {

using namespace std::chrono_literals;

db::FetchedRow RowOf(std::string blob) {
  db::FetchedRow row;
  row.data.assign(8, 'x');
  row.blobs.push_back(std::move(blob));
  return row;
}

TEST(RowQueueTest, RowsArriveInOrderAndTheSourceErrorAfterThem) {
  TRowQueue queue(4, 1 << 20);
  std::thread reader([&] {
    for (int i = 0; i < 1000; ++i) {
      db::FetchedRow row = RowOf(std::to_string(i));
      ASSERT_TRUE(queue.Push(row));
    }
    queue.Finish(std::make_exception_ptr(std::runtime_error("fetch failed")));
  });
  db::FetchedRow row;
  int expected = 0;
  try {
    while (queue.Pop(row)) {
      ASSERT_EQ(row.blobs.at(0), std::to_string(expected));
      ++expected;
    }
    ADD_FAILURE() << "the reading side's error was not raised";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "fetch failed");
  }
  reader.join();
  EXPECT_EQ(expected, 1000);
}

// A row bigger than the byte bound is handed over alone, and the reading
// side does not go on (fetching the next large row) until the writing side
// is done with it: no two such rows are held at once.
TEST(RowQueueTest, ARowLargerThanTheBoundTravelsAlone) {
  constexpr size_t kBound = 1000;
  TRowQueue queue(16, kBound);
  std::atomic<int> pushed{0};
  std::thread reader([&] {
    for (int i = 0; i < 3; ++i) {
      db::FetchedRow row = RowOf(std::string(5 * kBound, static_cast<char>('a' + i)));
      ASSERT_TRUE(queue.Push(row));
      ++pushed;
    }
    queue.Finish(nullptr);
  });
  db::FetchedRow row;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(queue.Pop(row));
    EXPECT_EQ(row.blobs.at(0)[0], static_cast<char>('a' + i));
    // While this row is being written the reader waits for it.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(pushed.load(), i) << "the reader went on while row " << i << " was held";
  }
  EXPECT_FALSE(queue.Pop(row));
  reader.join();
  EXPECT_EQ(pushed.load(), 3);
}

TEST(RowQueueTest, SmallRowsStopAtTheRowBound) {
  TRowQueue queue(3, 1 << 20);
  std::atomic<int> pushed{0};
  std::thread reader([&] {
    for (int i = 0; i < 10; ++i) {
      db::FetchedRow row = RowOf("small");
      if (!queue.Push(row)) return;
      ++pushed;
    }
    queue.Finish(nullptr);
  });
  for (int waited = 0; pushed.load() < 3 && waited < 500; ++waited)
    std::this_thread::sleep_for(10ms);
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(pushed.load(), 3);
  queue.Close();
  reader.join();
}

// The writing side gives up (a lost connection): a reader blocked on a full
// queue must be released, or the copy would hang on joining it.
TEST(RowQueueTest, CloseReleasesABlockedReader) {
  TRowQueue queue(1, 1 << 20);
  std::atomic<bool> refused{false};
  std::thread reader([&] {
    for (;;) {
      db::FetchedRow row = RowOf("row");
      if (!queue.Push(row)) break;
    }
    refused = true;
  });
  std::this_thread::sleep_for(50ms);
  queue.Close();
  reader.join();
  EXPECT_TRUE(refused.load());
}

}  // namespace
}  // namespace tandelo
