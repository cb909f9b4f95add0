// CloneDatabase: one whole run, from attaching the source to the error count.
#pragma once

#include <iosfwd>

#include "clone/clone_settings.h"

namespace tandelo {

// Where a run writes: standard output and standard error in the program,
// string streams in tests.
struct Console {
  std::ostream& out;
  std::ostream& err;
};

// Runs the clone (or pump-only copy) the settings describe. Returns true when
// everything succeeded: no failed statement or row, no early end. An error
// that ends the run leaves it as an exception, after every resource of the
// run has been released.
bool CloneDatabase(const CloneSettings& settings, Console console);

}  // namespace tandelo
