// The one quoting rule for names written into SQL, and its reverse; and the
// one for text written into SQL as a string literal.
//
// Node names are held in "node form": the catalogue name passed through
// MetaQuote, so a keyword, a name not all upper case, or a name holding
// characters outside A-Z, 0-9, _ and $ is held between double quotes.
#pragma once

#include <string>
#include <string_view>

namespace tandelo {

// True when `name` is one of the 328 keywords, ignoring ASCII case.
bool IsKeyword(std::string_view name);
// A keyword in double quotes as it is; anything else through QuoteIdentifier.
std::string MetaQuote(std::string_view name);
// The rule for names that are not keywords.
std::string QuoteIdentifier(std::string_view name);
// Node form back to catalogue form (for query parameters).
std::string UnquoteIdentifier(std::string_view name);
// `text` as an SQL string literal: between single quotes, each single quote
// in it doubled.
std::string SqlLiteral(std::string_view text);

}  // namespace tandelo
