// Routines and triggers of an external engine (ENGINE UDR): the catalogue
// keeps the engine and the entry point (RDB$ENGINE_NAME, RDB$ENTRYPOINT)
// where a PSQL routine keeps its body, and may keep a text for the engine in
// the source column. Their DDL says the same in place of AS and a body.
#pragma once

#include <string>
#include <string_view>

namespace tandelo {

struct TExternalCode {
  std::string Engine;      // empty for PSQL
  std::string EntryPoint;  // 'module!routine[!info]' for UDR

  bool Present() const { return !Engine.empty(); }
};

// "EXTERNAL NAME '<entry point>' ENGINE <engine>", followed by
// " AS '<body>'" when `body` is not empty.
std::string ExternalClause(const TExternalCode& code, std::string_view body);

}  // namespace tandelo
