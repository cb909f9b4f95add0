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

int MajorVersion(std::string_view version) {
  // The client library numbers itself in InterBase's way ("LI-V6.3.11.33637
  // Firebird 3.0"): the product's own number, where the text names it, wins.
  constexpr std::string_view kProduct = "Firebird ";
  size_t i = version.find(kProduct);
  i = i == std::string_view::npos ? 0 : i + kProduct.size();
  while (i < version.size() && !(version[i] >= '0' && version[i] <= '9')) ++i;
  int major = 0;
  for (; i < version.size() && version[i] >= '0' && version[i] <= '9' && major < 1000; ++i)
    major = major * 10 + (version[i] - '0');
  return major;
}

}  // namespace tandelo::db
