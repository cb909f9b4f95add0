// What a copy written for SQL dialect 1 cannot name. Dialect 1 has no
// delimited identifiers, so a name that is no plain upper-case word, or a
// word Firebird reserves, cannot be written there at all: the objects that
// bear one are named for the user instead of failing one statement after
// another, or worse, being read as a string.
#pragma once

#include <set>
#include <string>
#include <vector>

namespace tandelo {

class TMetaDatabase;

// One entry per catalogue name of `names` (as TDialect1Names::Unwritable
// holds them): the objects of the tree that bear it ("Table \"a b\"",
// "Field \"x\" of T"), or the name alone when only a reference holds it
// (a user in a grant).
std::vector<std::string> ObjectsNamed(const TMetaDatabase& schema,
                                      const std::set<std::string>& names);

}  // namespace tandelo
