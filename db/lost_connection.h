// Which database errors mean that the attachment itself is gone: the server
// shut it down or was stopped, the network between client and server
// failed, or the handle no longer leads to an attachment. Nothing more can
// go through such a connection, so callers that would otherwise go on past
// a failure (the data pump, row after row) stop instead.
#pragma once

#include <array>
#include <cstdint>

#include <ibase.h>

#include "db/database_error.h"

namespace tandelo::db {

// Status codes (the first of the status vector) of a lost attachment.
inline constexpr std::array<int32_t, 8> kLostConnectionCodes = {
    static_cast<int32_t>(isc_att_shutdown),        // connection shutdown
    static_cast<int32_t>(isc_shutdown),            // database shut down
    static_cast<int32_t>(isc_network_error),       // unable to complete network request
    static_cast<int32_t>(isc_net_read_err),        // error reading data from the connection
    static_cast<int32_t>(isc_net_write_err),       // error writing data to the connection
    static_cast<int32_t>(isc_lost_db_connection),  // connection lost to database
    static_cast<int32_t>(isc_bad_db_handle),       // invalid database handle
    static_cast<int32_t>(isc_net_connect_err),     // failed to establish a connection
};

// True when `error` says that its connection is gone.
bool MeansLostConnection(const EDatabaseError& error);

}  // namespace tandelo::db
