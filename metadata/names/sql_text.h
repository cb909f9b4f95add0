// Stored SQL texts (defaults, conditions, expressions, routine bodies) as
// the copy splices them into statements of its own.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tandelo {

// Whether `text` ends inside a line comment ("DEFAULT 0 -- our orders"),
// read by SQL's lexical rules: a "--" inside a string literal, a quoted name
// or a block comment starts none, and a line break ends one.
bool EndsInLineComment(std::string_view text);
// Where that line comment starts ("--"), or npos.
size_t TrailingLineComment(std::string_view text);

// `text` as it can be followed by more of a statement: a text that ends
// inside a line comment gets a line break, which would otherwise swallow the
// comma, the next column or the semicolon that follows it.
std::string SpliceableText(std::string_view text);

}  // namespace tandelo
