// Transaction: one Firebird transaction on a connection.
//
// It starts by itself at its first use (EnsureActive), commits on Commit, and
// commits when it is destroyed or when its connection detaches while it is
// still active. Ending a transaction that is not active does nothing.
#pragma once

#include <string_view>

#include "db/client_types.h"

namespace tandelo::db {

class Connection;

struct TransactionOptions {
  enum class Isolation { kConcurrency, kReadCommitted };
  Isolation isolation = Isolation::kConcurrency;
  bool read_only = false;
  bool no_auto_undo = false;

  // The source side of a run: isc_tpb_concurrency, isc_tpb_read.
  static TransactionOptions ReadOnlySnapshot() {
    return {Isolation::kConcurrency, true, false};
  }
  // The target side: isc_tpb_write, isc_tpb_read_committed,
  // isc_tpb_no_auto_undo.
  static TransactionOptions ReadCommittedWrite() {
    return {Isolation::kReadCommitted, false, true};
  }
};

class Transaction {
 public:
  Transaction(Connection& connection, TransactionOptions options);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  Connection& GetConnection() const { return connection_; }
  bool Active() const { return handle_ != 0; }
  // Starts the transaction when it is not active.
  void EnsureActive();
  // Commits when active; nothing otherwise. When the commit fails the
  // transaction is rolled back before the error is raised, so it is never
  // left half-ended.
  void Commit();
  // Commits the work done so far and goes on in the same transaction, its
  // snapshot kept (isc_commit_retaining); nothing when not active.
  void CommitRetaining();
  // Rolls back when active; nothing otherwise.
  void Rollback();

  // The client library's handle (an isc_tr_handle), for db/'s direct calls;
  // 0 when not active.
  ClientHandle* Handle() { return &handle_; }

 private:
  Connection& connection_;
  TransactionOptions options_;
  ClientHandle handle_ = 0;
};

// Executes one SQL statement (UTF-8) in the transaction, which is started
// when needed, with no parameters and no result, in the connection's SQL
// dialect; the second form names the dialect.
void ExecuteImmediate(Transaction& transaction, std::string_view sql);
void ExecuteImmediate(Transaction& transaction, std::string_view sql, int dialect);

}  // namespace tandelo::db
