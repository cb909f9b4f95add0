// The version of the Firebird client library the program runs with, and the
// major version in a version text of Firebird's.
#pragma once

#include <string>
#include <string_view>

namespace tandelo::db {

// The client library's own version text, such as "LI-V3.0.11.33703 Firebird 3.0".
std::string ClientVersion();

// The major version a version text names: 4 in "LI-V4.0.5.3140 Firebird 4.0"
// (a server's, as DatabaseInfo::firebird_version holds it) and in
// "LI-V6.3.5.3140 Firebird 4.0" (the client's): the number after
// "Firebird ", else the first number; 0 when it holds none.
int MajorVersion(std::string_view version);

}  // namespace tandelo::db
