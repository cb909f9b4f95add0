/*
 * Reads the external engine and entry point of a routine or trigger from a catalogue row, and
 * writes them back as a DDL clause.
 */
#include "metadata/nodes/external_code.h"

#include "db/statement.h"
#include "metadata/names/identifier_quoting.h"
#include "metadata/nodes/meta_field.h"

namespace tandelo {

TExternalCode ReadExternalCode(const db::Statement& row, int engine_column) {
  if (row.IsNull(engine_column)) return {};
  const int entry_column = engine_column + 1;
  // A NULL entry point becomes an empty string, while the engine alone decides whether the code
  // counts as external.
  return {std::string(TrimCatalogueName(row.AsString(engine_column))),
          row.IsNull(entry_column) ? std::string()
                                   : std::string(TrimCatalogue(row.AsString(entry_column)))};
}

bool HasCode(const TExternalCode& code, std::string_view source) {
  return code.Present() || !TrimCatalogue(source).empty();
}

std::string ExternalClause(const TExternalCode& code, std::string_view body) {
  // The entry point is written as a string literal, the engine as an identifier.
  std::string clause = "EXTERNAL NAME " + SqlLiteral(code.EntryPoint) + " ENGINE " +
                       MetaQuote(code.Engine);
  if (!body.empty()) clause += " AS " + SqlLiteral(body);
  return clause;
}

}  // namespace tandelo
