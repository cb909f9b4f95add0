// The version of the Firebird server a connection string names, asked before
// any database is attached or created there: its reserved words and the page
// sizes it creates depend on it.
#pragma once

#include <string>
#include <string_view>

namespace tandelo::db {

struct ServerVersion {
  int major = 0;     // 4 for "LI-V4.0.5.3140 Firebird 4.0"; 0 when the text names none
  std::string text;  // as the server (or the client library) tells it
};

// The server a connection string leads to. With a host (host:path,
// host/port:path, inet://host:port/path): that server's own answer, asked
// through its services manager with this user and password. A plain path is
// opened by the engine the client library loads, which on Debian is of the
// library's own release: the client library's version text. Raises
// EDatabaseError when the server cannot be reached or refuses the user.
ServerVersion AskServerVersion(std::string_view connection_string, const std::string& user,
                               const std::string& password);

// The major version of the Firebird release a version text names: the
// number after "Firebird " ("LI-V3.0.11.33703 Firebird 3.0", as
// isc_info_firebird_version and the services manager give it, and
// "LI-V6.3.11.33637 Firebird 3.0", a client library's: 3), else the one
// after the platform ("LI-V4.0.5.3140": 4); 0 when it holds none.
int MajorVersion(std::string_view version_text);

}  // namespace tandelo::db
