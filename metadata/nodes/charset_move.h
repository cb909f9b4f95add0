// A copy into another default character set (-c): what becomes of the text
// that was in the source's default set.
//
// Text of the source's default set (a column, domain or parameter declared
// without a set of its own) moves to the copy's set, at the same length in
// characters. Its collation goes with it where the new set has a
// counterpart: the old set's default (the set's own collation, or the
// database default collation such as PXW_INTL) becomes the new set's
// default, and a collation of the same name in the new set keeps its name.
// A collation without one (PXW_SWEDFIN, WIN_PTBR, a user collation built on
// the old set) keeps its text in the old set, written out with the set and
// the collation, and the run names it. Text declared in any other set stays
// where it is. The census expects the same rule (TCensusExpectations).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tandelo {

namespace db {
class Transaction;
}

class TMetaDatabase;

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

  // The collation a text of From with `collation` (catalogue name; empty for
  // the set's default) takes in To: an empty text for To's default, the
  // same name where To has it; nothing when To has no counterpart and the
  // text stays in From.
  std::optional<std::string> Counterpart(std::string_view collation) const;
};

// Reads what the move needs from the source's catalogue: the default
// collations and bytes per character of both sets, and To's collations.
TCharsetMove ReadCharsetMove(db::Transaction& source, std::string_view from,
                             std::string_view to);

// Moves every column, domain, parameter and argument of the default set to
// To (collations by Counterpart), keeps the others in From with their
// collation written out, and makes To the tree's default set. Returns one
// line per object that keeps From, or loses a collation its domain cannot
// take along, for the console.
std::vector<std::string> MoveDefaultCharset(TMetaDatabase& database, const TCharsetMove& move);

}  // namespace tandelo
