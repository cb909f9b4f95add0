// The major version of the Firebird server behind a connection string, asked
// before any database there is attached: a run writes its scripts for the
// server of a target it has not created yet.
#pragma once

#include <string>
#include <string_view>

namespace tandelo::db {

// For a connection string that names a server (host:path, host/port:path,
// inet://host:port/path), the major version its service manager gives
// (isc_info_svc_server_version), asked as `user` with `password` (empty: as
// the client library's environment says); for a plain path, the engine in
// this process, which is the client library's version. 0 when the server
// cannot be asked; no failure is raised.
int ServerMajorVersion(std::string_view connection_string, std::string_view user,
                       std::string_view password);

// The service manager of the server a connection string names
// ("host/port:service_mgr"); empty for a plain path.
std::string ServiceManagerName(std::string_view connection_string);

}  // namespace tandelo::db
