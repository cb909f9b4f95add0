// BackgroundCall: runs one call at a time on a thread of its own, so that
// the caller can go on with other work while it runs.
//
// The batch writer executes a block of rows on the target this way while
// the pump fetches the next rows from the source: on two cores the engine
// then reads one database and writes the other at the same time. The
// caller starts a call, does its own work, and waits for the call before it
// touches anything the call uses; the call's exception comes back from
// Wait. The thread is started with the first call and ended on destruction,
// after the call in progress has returned.
//
// Calls may come and go thousands of times a second, so each side may first
// spin for a moment before it sleeps: on the virtual machines measured,
// waking a sleeping thread took long enough that spinning for kSpinInProcess
// made a copy of a million rows on the embedded engine about 7% faster.
// When the calls wait for a server on the same machine, spinning takes the
// processor from the server instead (the copy took an eighth longer).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace tandelo::db {

class BackgroundCall {
 public:
  // How long a side spins before it sleeps when the calls are the engine's
  // work inside this process.
  static constexpr std::chrono::microseconds kSpinInProcess{200};

  // Each side spins for `spin` before it sleeps.
  explicit BackgroundCall(std::chrono::microseconds spin = {}) : spin_(spin) {}
  ~BackgroundCall();
  BackgroundCall(const BackgroundCall&) = delete;
  BackgroundCall& operator=(const BackgroundCall&) = delete;

  // Starts `call` on the background thread. The previous call must have
  // been waited for.
  void Start(std::function<void()> call);
  // Whether a call was started and not yet waited for.
  bool Started() const { return started_; }
  // Waits until the call started last has returned; the exception it
  // raised, or null. Returns null at once when no call was started.
  std::exception_ptr Wait();

 private:
  void Run();

  const std::chrono::microseconds spin_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::function<void()> call_;       // the call to run; empty once taken
  std::atomic<bool> call_ready_{false};  // call_ holds a call (read while spinning)
  std::atomic<bool> running_{false};     // a call was handed over and has not returned
  bool stopping_ = false;
  std::exception_ptr error_;
  bool started_ = false;  // the caller's view: started, not waited for
  std::thread thread_;
};

}  // namespace tandelo::db
