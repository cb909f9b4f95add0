// Runs a schema script written by tandelo -d through isql into a new
// database, so that what the script rebuilds can be compared with its source.
#pragma once

#include <string>

namespace tandelo::test {

// The isql input that creates `database` (embedded, SYSDBA) with this
// default character set and SQL dialect and runs every statement of
// `script` in it, each ended with a terminator of its own so that PSQL
// bodies keep their semicolons. A statement starts on a line that opens
// with one of the script's statement words; banners separate sections.
std::string ScriptReplayInput(const std::string& script, const std::string& database,
                              const std::string& default_charset, int dialect = 3);

}  // namespace tandelo::test
