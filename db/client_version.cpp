#include "db/client_version.h"

#include <ibase.h>

namespace tandelo::db {

std::string ClientVersion() {
  // The library writes at most a short line; the buffer is what its own
  // examples use.
  char text[256] = {};
  isc_get_client_version(text);
  return text;
}

int ClientMajorVersion() { return isc_get_client_major_version(); }

}  // namespace tandelo::db
