// The version of the Firebird client library: the one place that knows
// which client the program was built with and which it runs with, so that
// code elsewhere asks here rather than testing the library's macros.
#pragma once

#include <string>
#include <string_view>

namespace tandelo::db {

// The client library's own version text, such as "LI-V6.3.11.33637 Firebird 3.0".
std::string ClientVersion();
// The major version of the client library whose header the program was
// built with (FB_API_VER / 10): 3 for Firebird 3, 4 for Firebird 4.
int BuiltClientMajorVersion();

// The major version of Firebird the client library the program runs with
// belongs to (3 for Firebird 3.0, 4 for Firebird 4.0), as the library tells
// it (IUtil::getClientVersion; isc_get_client_major_version answers 6, the
// InterBase version, for every Firebird); also that of the engine it loads
// to open a database inside this process. Not the number in the version
// text above, which counts the library's interface.
int ClientMajorVersion();

}  // namespace tandelo::db
