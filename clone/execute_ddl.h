// ExecuteDDL: runs one statement on the target and commits it; a failure is
// reported (verbose mode) and counted, not raised, so the run goes on past
// every failed object. Two errors are raised all the same, as they came: a
// run-ending database error (db::IsFatal), counted but not reported, and
// any error once SIGINT or SIGTERM has come.
#pragma once

#include <string_view>

namespace tandelo {

namespace db {
class Transaction;
}
class TRunLog;

void ExecuteDDL(TRunLog& log, db::Transaction& target, std::string_view sql);
// The same in this SQL dialect instead of the connection's.
void ExecuteDDL(TRunLog& log, db::Transaction& target, std::string_view sql, int dialect);

}  // namespace tandelo
