// The version of the Firebird client library the program runs with.
#pragma once

#include <string>

namespace tandelo::db {

// The client library's own version text, such as "LI-V3.0.11.33703 Firebird 3.0".
std::string ClientVersion();
// The client library's major version: 3 for Firebird 3's, 4 for Firebird 4's.
int ClientMajorVersion();

}  // namespace tandelo::db
