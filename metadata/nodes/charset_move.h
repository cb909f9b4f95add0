// A copy into another default character set (-c): what becomes of the text
// that was in the source's default set.
//
// Text of the source's default set (a column, domain or parameter declared
// without a set of its own) moves to the copy's set, at the same length in
// characters. Its collation goes with it where the new set has a
// counterpart. Into UTF8, a collation goes to the UTF8 collation that orders
// as it does (collation_counterparts.h): the set's own to UTF8's own (code
// points), PXW_INTL to UNICODE, WIN_PTBR to UNICODE_CI_AI, PXW_SWEDFIN to a
// collation from UNICODE with an ICU locale that the move creates under the
// old name with _UTF8 after it, commented with what it replaces. Otherwise,
// and with -nc, the old rule: the old set's default (the set's own
// collation, or the database default collation such as PXW_INTL) becomes
// the new set's default, and a collation of the same name in the new set
// keeps its name. A collation without a counterpart (one nothing in UTF8
// orders close to, a user collation built on the old set, and with -nc
// every collation but those) keeps its text in the old set, written out
// with the set and the collation, and the run names it. Text declared in
// any other set stays where it is. The census expects the same rule
// (TCensusExpectations).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tandelo {

namespace db {
class Transaction;
}

class TMetaDatabase;

// A collation a move into UTF8 creates for an old one (catalogue names).
struct TCreatedCollation {
  std::string Name;         // the old collation's name with _UTF8 after it
  std::string Replaces;     // the old collation
  int16_t Attributes = 0;   // kCollation* bits
  std::string SpecificAttributes;  // "LOCALE=da_DK"
  // The comment it is given: what it replaces.
  std::string Comment(std::string_view from) const;
};

struct TCharsetMove {
  // Catalogue names (trimmed, unquoted).
  std::string From;                  // the source's default set
  std::string To;                    // the copy's default set
  std::string FromDefaultCollation;  // the source's default collation of From
  std::string ToDefaultCollation;    // the source's default collation of To
  std::vector<std::string> ToCollations;  // every collation of To in the source
  // For a source of set NONE, the encoding its text is in (-se); empty
  // otherwise. A view's expression of that set (a literal its creator's
  // attachment sent) is of the new set in the copy, whose views are
  // compiled there.
  std::string SourceEncoding;
  int16_t FromBytesPerCharacter = 1;
  int16_t ToBytesPerCharacter = 1;
  // Into UTF8 without -nc (NewCollations): the UTF8 collation each
  // collation of From with a row in collation_counterparts.h goes to (empty
  // for UTF8's own), and the
  // collations the move creates for them. A created name the source holds
  // already for another collation takes _2, _3, ... after it; one the
  // source holds for the same collation is used as it is.
  bool NewCollations = false;
  std::map<std::string, std::string, std::less<>> OrderedAlike;
  std::vector<TCreatedCollation> Created;
  // With NewCollations: the collation of each column of From declared
  // without one while another than the set's own was the default (ALTER
  // CHARACTER SET or CREATE DATABASE ... COLLATION), which the catalogue
  // keeps in the column's implicit domain only, by table and column
  // (catalogue names, joined by ColumnKey).
  std::map<std::string, std::string, std::less<>> ImpliedCollations;
  static std::string ColumnKey(std::string_view table, std::string_view column);

  // The collation a text of From with `collation` (catalogue name; empty for
  // the set's own) takes in To: an empty text for To's own or default, a
  // name otherwise; nothing when To has no counterpart and the text stays in
  // From.
  std::optional<std::string> Counterpart(std::string_view collation) const;
  // The created collation of this name, or nullptr.
  const TCreatedCollation* CreatedNamed(std::string_view name) const;
};

// Reads what the move needs from the source's catalogue: the default
// collations and bytes per character of both sets, To's collations, and,
// with `new_collations` into UTF8, the counterparts of From's collations.
TCharsetMove ReadCharsetMove(db::Transaction& source, std::string_view from,
                             std::string_view to, bool new_collations);

// Moves every column, domain, parameter and argument of the default set to
// To (collations by Counterpart), keeps the others in From with their
// collation written out, adds the created collations the moved text names
// (with their comments), and makes To the tree's default set. Returns one
// line per object that keeps From, or loses a collation its domain cannot
// take along, for the console.
std::vector<std::string> MoveDefaultCharset(TMetaDatabase& database, const TCharsetMove& move);

}  // namespace tandelo
