/*
 * Turns the nullable SQL SECURITY column into a three-state value, and that value into its DDL
 * clause or into an entry in the list of what an older server cannot hold.
 */
#include "metadata/nodes/sql_security.h"

#include "db/statement.h"

namespace tandelo {

TSqlSecurity ReadSqlSecurity(const db::Statement& row, int column) {
  // NULL must be told apart from false, which means INVOKER.
  if (row.IsNull(column)) return TSqlSecurity::kUnset;
  return row.AsInt16(column) != 0 ? TSqlSecurity::kDefiner : TSqlSecurity::kInvoker;
}

std::string_view SqlSecurityClause(TSqlSecurity security) {
  switch (security) {
    case TSqlSecurity::kDefiner: return "SQL SECURITY DEFINER";
    case TSqlSecurity::kInvoker: return "SQL SECURITY INVOKER";
    case TSqlSecurity::kUnset: break;
  }
  return {};
}

void AddUnheldSqlSecurity(TSqlSecurity security, int reader, std::vector<std::string>& unheld) {
  if (reader < 4 && security != TSqlSecurity::kUnset)
    unheld.emplace_back(SqlSecurityClause(security));
}

}  // namespace tandelo
