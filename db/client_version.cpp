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

int BuiltClientMajorVersion() { return FB_API_VER / 10; }

int ClientMajorVersion() {
  // The major version in the high byte, the minor one in the low byte.
  const unsigned version =
      Firebird::fb_get_master_interface()->getUtilInterface()->getClientVersion();
  return static_cast<int>(version >> 8);
}

}  // namespace tandelo::db
