/*
 * Assembles the DDL clause for external code, escaping each part by its SQL role.
 */
#include "metadata/external_code.h"

#include "metadata/identifier_quoting.h"

namespace tandelo {

std::string ExternalClause(const TExternalCode& code, std::string_view body) {
  // Entry point a'b becomes 'a''b'; the engine is quoted as an identifier.
  std::string clause = "EXTERNAL NAME " + SqlLiteral(code.EntryPoint) + " ENGINE " +
                       MetaQuote(code.Engine);
  if (!body.empty()) clause += " AS " + SqlLiteral(body);
  return clause;
}

}  // namespace tandelo
