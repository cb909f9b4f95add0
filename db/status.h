// Turning a client library status vector into EDatabaseError. Internal to the
// database layer: every client call's status is checked right where the call
// is made, through CheckStatus. A status vector is the library's
// ISC_STATUS_ARRAY, whose words are StatusWords.
#pragma once

#include "db/client_types.h"

namespace tandelo::db {

class Connection;

// Raises EDatabaseError when the status vector holds an error.
void CheckStatus(const StatusWord* status);

// Raises EDatabaseError for a status vector that holds an error.
[[noreturn]] void RaiseStatus(const StatusWord* status);

// The same for a call made through `connection`: when the status says that
// its attachment is gone, the connection is cut first (Connection::Cut), so
// that nothing afterwards waits on it.
void CheckStatus(const StatusWord* status, Connection& connection);
[[noreturn]] void RaiseStatus(const StatusWord* status, Connection& connection);

// Cuts `connection` when the status says that its attachment is gone.
void CutWhenLost(const StatusWord* status, Connection& connection);

}  // namespace tandelo::db
