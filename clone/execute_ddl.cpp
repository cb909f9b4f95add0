#include "clone/execute_ddl.h"

#include <exception>

#include "clone/console_log.h"
#include "db/transaction.h"

namespace tandelo {

void ExecuteDDL(TRunLog& log, db::Transaction& target, std::string_view sql) {
  try {
    db::ExecuteImmediate(target, sql);
    // Firebird runs most of a DDL statement's work at commit, so this is
    // where many failures show. A failed commit rolls the transaction back,
    // so one failure never makes the next statement fail too.
    target.Commit();
  } catch (const std::exception& error) {
    log.Log("--- failed ---", TLogLevel::llError);
    log.Log(sql, TLogLevel::llError);
    log.Log("---  exception  ---", TLogLevel::llError);
    log.Log(error.what(), TLogLevel::llError);
    log.Log("--------------", TLogLevel::llError);
    log.CountError();
  }
}

}  // namespace tandelo
