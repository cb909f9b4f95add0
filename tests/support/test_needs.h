// What a test needs that a machine may lack: the servers scripts/test
// starts. A test whose need is missing fails, so that a run never counts a
// test that did not run as passed; it is skipped instead only when
// TANDELO_LEAVE_OUT names that need (words separated by blanks or commas):
//   server      the lane's own server (TANDELO_SERVER_*)
//   fb3-server  a Firebird 3 server (TANDELO_FB3_SERVER_*)
//   fb4-server  a Firebird 4 server and its tools (TANDELO_FB4_SERVER_*,
//               TANDELO_FB4_RUN)
#pragma once

#include <string>

#include <gtest/gtest.h>

namespace tandelo::test {

enum class TNeed { kServer, kFirebird3Server, kFirebird4Server };

// Whether TANDELO_LEAVE_OUT names `need`.
bool LeftOut(TNeed need);
// What a test says when `need` is missing: what sets it up, or that it was
// left out.
std::string MissingNeed(TNeed need);

// For a test that goes on without `need` (one side of several): true when
// it is there; otherwise records a failure, unless it is left out.
bool Have(TNeed need, bool available);

}  // namespace tandelo::test

// Ends the current test (or its SetUp) when `available` is false: a skip
// when TANDELO_LEAVE_OUT names `need`, a failure otherwise.
#define TANDELO_NEEDS(need, available)                                        \
  do {                                                                        \
    if (!(available)) {                                                       \
      if (::tandelo::test::LeftOut(need))                                     \
        GTEST_SKIP() << ::tandelo::test::MissingNeed(need);                   \
      else                                                                    \
        FAIL() << ::tandelo::test::MissingNeed(need);                         \
    }                                                                         \
  } while (false)
