// The version of the Firebird client library the program runs with.
#pragma once

#include <string>

namespace tandelo::db {

// The client library's own version text, such as "LI-V3.0.11.33703 Firebird 3.0".
std::string ClientVersion();

// The major version of Firebird the client library belongs to (3 for
// Firebird 3.0, 4 for Firebird 4.0), which is also that of the engine it
// loads to open a database inside this process. Not the number in the
// version text above, which counts the library's interface.
int ClientMajorVersion();

}  // namespace tandelo::db
