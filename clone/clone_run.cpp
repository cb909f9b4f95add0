#include "clone/clone_run.h"

#include <ostream>

namespace tandelo {

bool CloneDatabase(const CloneSettings&, Console console) {
  console.out << "The clone run is not built yet: the command line was read and nothing was copied.\r\n";
  return false;
}

}  // namespace tandelo
