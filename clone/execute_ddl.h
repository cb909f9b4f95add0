// ExecuteDDL: runs one statement on the target and commits it; a failure is
// reported (verbose mode) and counted, never raised, so the run goes on past
// every failed object.
#pragma once

#include <string_view>

namespace tandelo {

namespace db {
class Transaction;
}
class TRunLog;

void ExecuteDDL(TRunLog& log, db::Transaction& target, std::string_view sql);

}  // namespace tandelo
