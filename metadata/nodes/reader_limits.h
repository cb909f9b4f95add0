// What a copy cannot hand to an older server. A Firebird 4 source may hold
// types and properties Firebird 3 lacks; a copy onto Firebird 3 names them
// all before it creates anything, rather than leave a half copy behind.
#pragma once

#include <string>
#include <vector>

namespace tandelo {

class TMetaDatabase;

// What of the tree a server of major version `reader` cannot hold: one line
// per thing ("Column \"AMOUNT\" of T: INT128"), in tree order, an object
// with several such things having a line for each; no line when the server
// holds everything.
struct TUnheld {
  std::vector<std::string> lines;
  int objects = 0;  // the objects the lines name
};
TUnheld ObjectsUnheldBy(const TMetaDatabase& schema, int reader);

}  // namespace tandelo
