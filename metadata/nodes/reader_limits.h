// What a copy cannot hand to an older server. A Firebird 4 source may hold
// types and properties Firebird 3 lacks; a copy onto Firebird 3 names them
// all before it creates anything, rather than leave a half copy behind.
#pragma once

#include <string>
#include <vector>

namespace tandelo {

class TMetaDatabase;

// One line per object of the tree that holds something a server of major
// version `reader` cannot ("Column \"AMOUNT\" of T: INT128"), in tree
// order; empty when the server holds everything.
std::vector<std::string> ObjectsUnheldBy(const TMetaDatabase& schema, int reader);

}  // namespace tandelo
