// CloneDatabase: one whole run, from attaching the source to the error count.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string_view>
#include <string>

#include "clone/clone_settings.h"

namespace tandelo {

// Where a run writes: standard output and standard error in the program,
// string streams in tests.
struct Console {
  std::ostream& out;
  std::ostream& err;
};

// How a run ended, for the program entry's exit status and its one-line
// summary of a failure.
struct TRunOutcome {
  bool succeeded = false;   // no failed statement or row, no early end
  int32_t error_count = 0;  // failed statements and rows
  std::string ended_by;     // first line of what ended the run early; empty otherwise
};

// Runs the clone (or pump-only copy, or script alone) the settings describe.
// An error that ends the run leaves it as an exception, after every resource
// of the run has been released.
TRunOutcome CloneDatabase(const CloneSettings& settings, Console console);

}  // namespace tandelo
