// The one quoting rule for names written into SQL, and its reverse; and the
// one for text written into SQL as a string literal.
//
// Node names are held in "node form": the catalogue name passed through
// MetaQuote once, when it is read. A name goes out bare only when the
// engine's lexer would read it back as the same name: it begins with a
// letter A-Z, goes on with A-Z, 0-9, _ or $, and is no reserved word.
// Every other name, whatever its length, is delimited: between double
// quotes, each inner double quote doubled. A catalogue name is never taken
// as "already quoted": one that begins and ends with a double quote keeps
// them inside the delimiters.
#pragma once

#include <set>
#include <string>
#include <string_view>

namespace tandelo {

// True when `name` is in the keyword table, ignoring ASCII case.
bool IsKeyword(std::string_view name);
// True when `name` is a word Firebird 3 reserves, ignoring ASCII case.
bool IsReservedWord(std::string_view name);
// A catalogue name as it is written in SQL: delimited when it is in the
// keyword table, otherwise as QuoteIdentifier writes it.
std::string MetaQuote(std::string_view name);
// A catalogue name as it is written in SQL, regardless of the keyword table:
// bare when the lexer reads it back unchanged, delimited otherwise. An empty
// name stays empty.
std::string QuoteIdentifier(std::string_view name);
// Node form back to catalogue form (for query parameters): a delimited name
// loses its delimiters and its doubled quotes; a bare one is unchanged.
std::string UnquoteIdentifier(std::string_view name);
// SQL dialect 1 has no delimited identifiers: a double quote begins a string
// there. While a TDialect1Names lives (they may nest), MetaQuote writes bare
// every name the lexer reads back as itself, the words of the keyword table
// that Firebird does not reserve included (they are names in either
// dialect), and MetaQuote and QuoteIdentifier note each name they must
// delimit all the same: one that dialect 1 cannot write. Names are quoted
// when the schema is read and again as the copy runs, so one lives for the
// whole of a run that writes for dialect 1 (names are quoted on the run's
// thread only: the batch writer's thread executes prepared blocks).
class TDialect1Names {
 public:
  TDialect1Names();
  ~TDialect1Names();
  TDialect1Names(const TDialect1Names&) = delete;
  TDialect1Names& operator=(const TDialect1Names&) = delete;

  static bool Active();
  // The catalogue names that had to be delimited since the outermost one
  // began.
  static const std::set<std::string>& Unwritable();
};

// `text` as an SQL string literal: between single quotes, each single quote
// in it doubled.
std::string SqlLiteral(std::string_view text);

}  // namespace tandelo
