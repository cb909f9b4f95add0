// The types of client_types.h are those of the client library's header.
#include "db/client_types.h"

#include <cstddef>
#include <type_traits>

#include <ibase.h>

namespace tandelo::db {

static_assert(std::is_same_v<ClientHandle, FB_API_HANDLE>);
static_assert(std::is_same_v<StatusWord, ISC_STATUS>);
static_assert(sizeof(QuadId) == sizeof(ISC_QUAD) &&
              offsetof(QuadId, high) == offsetof(ISC_QUAD, gds_quad_high) &&
              offsetof(QuadId, low) == offsetof(ISC_QUAD, gds_quad_low));
static_assert(std::is_same_v<decltype(QuadId::high), ISC_LONG> &&
              std::is_same_v<decltype(QuadId::low), ISC_ULONG>);

}  // namespace tandelo::db
