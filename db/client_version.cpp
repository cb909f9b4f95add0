#include "db/client_version.h"

#include <firebird/Interface.h>
#include <ibase.h>

namespace tandelo::db {

std::string ClientVersion() {
  // The library writes at most a short line; the buffer is what its own
  // examples use.
  char text[256] = {};
  isc_get_client_version(text);
  return text;
}

int ClientMajorVersion() {
  // The major version in the high byte, the minor in the low one.
  const unsigned version =
      Firebird::fb_get_master_interface()->getUtilInterface()->getClientVersion();
  return static_cast<int>(version >> 8);
}

}  // namespace tandelo::db
