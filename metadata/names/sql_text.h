// Stored SQL texts (defaults, conditions, expressions, routine bodies) as
// the copy splices them into statements of its own.
//
// Each function reads its text by SQL's lexical rules, as Firebird's lexer
// does: a string literal ('...', q'{...}'), a delimited name ("..."), a
// line comment (-- to the end of the line) and a block comment (/* ... */)
// are one piece each, whatever they hold; the rest is words (a letter, then
// letters, digits, _ and $), blanks and other characters. A text cut off
// inside a piece ends with that piece.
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

// Stored code written for a server of major version `written_for` (the
// source's), as a server of major version `read_by` (the target's) takes it
// in SQL dialect 3: every bare word that `read_by` reserves and
// `written_for` did not ("select window from window", legal for Firebird 3)
// is written as the name it was, delimited in upper case ("select "WINDOW"
// from "WINDOW""). Words inside string literals, delimited names and
// comments stay as they are, and so does a function Firebird 3 already
// called by the name Firebird 4 reserves (RDB$GET_CONTEXT followed by "(").
// The same version on both sides gives the text unchanged.
std::string CodeForReader(std::string_view code, int written_for, int read_by);

}  // namespace tandelo
