// Routines and triggers of an external engine (ENGINE UDR): the catalogue
// keeps the engine and the entry point (RDB$ENGINE_NAME, RDB$ENTRYPOINT)
// where a PSQL routine keeps its body, and may keep a text for the engine in
// the source column. Their DDL says the same in place of AS and a body.
#pragma once

#include <string>
#include <string_view>

namespace tandelo {

namespace db {
class Statement;
}  // namespace db

struct TExternalCode {
  std::string Engine;      // empty for PSQL
  std::string EntryPoint;  // 'module!routine[!info]' for UDR

  bool Present() const { return !Engine.empty(); }
};

// The engine and entry point of the current row of `row`, in the columns
// `engine_column` and the one after it; empty for PSQL (a NULL engine).
TExternalCode ReadExternalCode(const db::Statement& row, int engine_column);

// Whether a routine or trigger can be recreated from the catalogue: it has
// an external engine, or a stored source that is not blank.
bool HasCode(const TExternalCode& code, std::string_view source);

// "EXTERNAL NAME '<entry point>' ENGINE <engine>", followed by
// " AS '<body>'" when `body` is not empty.
std::string ExternalClause(const TExternalCode& code, std::string_view body);

}  // namespace tandelo
