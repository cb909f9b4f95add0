// RunProgram: tandelo's entry, from the argument list to the exit status.
//
// It reads the command line, answers -h and -version, reports missing,
// conflicting and useless options, builds the run settings (user names and
// passwords left empty are taken from ISC_USER and ISC_PASSWORD) and starts
// the run once.
// Every text goes to `out`, each line ending in CR LF, but the summary of a
// failed run, which goes to `err` (none after a comparison that found
// differences: it wrote each on `err`); no password is ever written.
//
// Exit status: 0 after the help, the version and after a run that
// succeeded (in compare mode: the databases are equal), 1 after a run that
// failed or raised (in compare mode: something differs), 2 when the command line was
// refused and nothing ran, 128 + the signal number (130, 143) after a run
// stopped by SIGINT or SIGTERM.
#pragma once

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "clone/clone_run.h"
#include "clone/clone_settings.h"

namespace tandelo {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitRunFailed = 1;
inline constexpr int kExitCommandLine = 2;

// `argv` holds the program path, then the arguments. `getenv` answers the
// value of an environment variable, or nothing when it is not set.
// `run_clone` performs the run and tells how it ended. A failed run that was
// not verbose leaves one summary line on `err`.
int RunProgram(
    const std::vector<std::string>& argv, std::ostream& out, std::ostream& err,
    const std::function<std::optional<std::string>(const char*)>& getenv,
    const std::function<TRunOutcome(const CloneSettings&)>& run_clone);

}  // namespace tandelo
