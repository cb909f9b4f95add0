#include "db/status.h"

#include <string>

#include "db/database_error.h"

namespace tandelo::db {

void CheckStatus(const ISC_STATUS* status) {
  if (status[0] == 1 && status[1] != 0) RaiseStatus(status);
}

void RaiseStatus(const ISC_STATUS* status) {
  // Each line of the client library's text, then the SQL error text, then
  // the short error code: the layout every failure report of the program
  // shows.
  std::string message;
  char line[1024];
  const ISC_STATUS* cursor = status;
  while (fb_interpret(line, sizeof line, &cursor) > 0) {
    message += line;
    message += "\r\n";
  }
  const ISC_LONG sql_code = isc_sqlcode(status);
  if (sql_code != 0) {
    isc_sql_interprete(static_cast<short>(sql_code), line, sizeof line);
    message += line;
    message += "\r\n";
  }
  const auto gds_code = static_cast<int32_t>(status[1]);
  message += "Error Code: " + std::to_string(gds_code & 0xFFFF);
  throw EDatabaseError(message, gds_code, sql_code);
}

}  // namespace tandelo::db
