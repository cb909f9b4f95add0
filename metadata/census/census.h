// The census: compares what a copy holds with what its source holds, from
// both catalogues, with queries of its own (census_kinds.h) and not through
// the schema tree, so that a kind the loaders skip or lose shows too.
//
// Each comparison reads every kind with one query per side (two for
// generators, whose values need a second one) and returns one line per
// difference, naming the object and what differs; no line means the copy
// holds what the source holds. Both connections must be attached; the
// census reads each in a read-only snapshot of its own and changes nothing.
// A failed query raises EDatabaseError.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "metadata/nodes/charset_move.h"

namespace tandelo {

namespace db {
class Connection;
class Transaction;
}

// What a run asked to be different in the copy: a page size or a default
// character set of its own. Empty values mean "the source's".
struct TCensusExpectations {
  int32_t PageSize = 0;
  std::string DefaultCharset;
  // The values the run gave the copy's generators, by the name a census
  // line gives them (the catalogue name, "identity of TABLE.COLUMN" for an
  // identity column's). Generators live outside transactions: on a source in
  // use they move on after the run read them, and the copy must hold what
  // was read, not what the source holds by the time of the census.
  std::map<std::string, std::string> GeneratorValues;
  // A copy into another default set (-c): a text of the source's default
  // set is expected in the new set, at its length in characters, with its
  // collation's counterpart, or where it was when it has none.
  std::optional<TCharsetMove> CharsetMove;
};

// Every kind of census_kinds.h, in the order of creation (object_kinds.h),
// object by object and property by property.
std::vector<std::string> CompareCatalogues(db::Connection& source, db::Connection& target,
                                           const TCensusExpectations& expectations = {});

// The tables that hold rows of their own (neither views, nor temporary, nor
// external), by catalogue name, in name order.
std::vector<std::string> TablesWithRows(db::Transaction& transaction);

// The rows of every table of the source that holds its own rows (neither a
// view, nor temporary, nor external), table by table.
std::vector<std::string> CompareRowCounts(db::Connection& source, db::Connection& target);

}  // namespace tandelo
