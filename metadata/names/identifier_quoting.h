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
//
// The reserved words are those of every Firebird version the program knows
// (3 and 4): delimiting a plain upper-case name changes nothing for a server
// that does not reserve it. Only in dialect 1, where nothing can be
// delimited, do the words of the server that reads the names count
// (TReadingServer).
#pragma once

#include <set>
#include <string>
#include <string_view>

namespace tandelo {

// True when `name` is in the keyword table, ignoring ASCII case.
bool IsKeyword(std::string_view name);
// True when `name` is a word the Firebird server of this major version
// reserves, ignoring ASCII case: a version before 4 reserves Firebird 3's
// words, 4 and later Firebird 4's.
bool IsReservedWord(std::string_view name, int server_major);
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
// every name the lexer of the reading server (TReadingServer) reads back as
// itself, the words of the keyword table that Firebird does not reserve
// included (they are names in either dialect), and MetaQuote and
// QuoteIdentifier note each name they must delimit all the same: one that
// dialect 1 cannot write for that server. Names are quoted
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

// The server that will read the names written while one lives (they may
// nest; the innermost counts), by its major version: the target's server for
// a copy and the scripts written with it, the source's for a script written
// alone. It decides which words dialect 1 cannot write (a name Firebird 4
// reserves is a plain name for Firebird 3). Without one, a name any known
// version reserves is refused there. Names are quoted when the schema is
// read: one lives from before the load to the end of the run.
class TReadingServer {
 public:
  explicit TReadingServer(int server_major);
  ~TReadingServer();
  TReadingServer(const TReadingServer&) = delete;
  TReadingServer& operator=(const TReadingServer&) = delete;

  // The major version of the innermost one; 0 when none lives.
  static int Major();

 private:
  int outer_major_;
};

// `text` as an SQL string literal: between single quotes, each single quote
// in it doubled.
std::string SqlLiteral(std::string_view text);

}  // namespace tandelo
