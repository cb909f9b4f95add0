#include "db/status.h"

#include <algorithm>
#include <string>
#include <vector>

#include <ibase.h>

#include "db/connection.h"
#include "db/database_error.h"
#include "db/lost_connection.h"

namespace tandelo::db {
namespace {

// The error codes of a status vector: the value after each isc_arg_gds
// cluster, skipping the arguments of the others.
std::vector<int32_t> StatusCodes(const ISC_STATUS* status) {
  std::vector<int32_t> codes;
  for (const ISC_STATUS* cursor = status; *cursor != isc_arg_end;) {
    const ISC_STATUS kind = *cursor++;
    if (kind == isc_arg_gds) codes.push_back(static_cast<int32_t>(*cursor));
    // isc_arg_cstring carries a length and a pointer; every other kind
    // carries one value.
    cursor += kind == isc_arg_cstring ? 2 : 1;
  }
  return codes;
}

}  // namespace

void CheckStatus(const StatusWord* status) {
  if (status[0] == 1 && status[1] != 0) RaiseStatus(status);
}

void RaiseStatus(const StatusWord* status) {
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
  throw EDatabaseError(message, gds_code, sql_code, StatusCodes(status));
}

void CheckStatus(const StatusWord* status, Connection& connection) {
  if (status[0] == 1 && status[1] != 0) RaiseStatus(status, connection);
}

void RaiseStatus(const StatusWord* status, Connection& connection) {
  CutWhenLost(status, connection);
  RaiseStatus(status);
}

void CutWhenLost(const StatusWord* status, Connection& connection) {
  if (status[0] != 1 || status[1] == 0) return;
  for (const int32_t code : StatusCodes(status)) {
    if (std::find(kLostConnectionCodes.begin(), kLostConnectionCodes.end(), code) !=
        kLostConnectionCodes.end()) {
      connection.Cut();
      return;
    }
  }
}

}  // namespace tandelo::db
