// Turning a client library status vector into EDatabaseError. Internal to the
// database layer: every client call's status is checked right where the call
// is made, through CheckStatus.
#pragma once

#include <ibase.h>

namespace tandelo::db {

// Raises EDatabaseError when the status vector holds an error.
void CheckStatus(const ISC_STATUS* status);

// Raises EDatabaseError for a status vector that holds an error.
[[noreturn]] void RaiseStatus(const ISC_STATUS* status);

}  // namespace tandelo::db
