// SQL SECURITY (Firebird 4): whose privileges the code of a table, routine,
// package or trigger runs with, and the database's default for those that
// name none. The catalogue keeps it as a nullable BOOLEAN (RDB$SQL_SECURITY:
// true DEFINER, false INVOKER, NULL unset: the database's default, for a
// table's triggers the table's).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tandelo {

namespace db {
class Statement;
}

enum class TSqlSecurity { kUnset, kDefiner, kInvoker };

// The value of a nullable BOOLEAN column of the current row.
TSqlSecurity ReadSqlSecurity(const db::Statement& row, int column);

// "SQL SECURITY DEFINER" or "SQL SECURITY INVOKER"; empty when unset.
std::string_view SqlSecurityClause(TSqlSecurity security);

// Adds the clause to `unheld` when set and the server of major version
// `reader` has no SQL SECURITY (Firebird 3).
void AddUnheldSqlSecurity(TSqlSecurity security, int reader, std::vector<std::string>& unheld);

}  // namespace tandelo
