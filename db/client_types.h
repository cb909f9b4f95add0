// The client library's types as the rest of the program sees them.
//
// Only db/'s sources include the client library's header (ibase.h): every
// other file, db/'s headers included, names what it needs with the types
// below. Handles and identifiers are plain values of the same form as the
// library's; descriptors are opaque, and only db/'s sources, which know the
// library type behind each, look inside. client_types.cpp checks each
// against the header the program is built with.
#pragma once

#include <cstdint>

namespace tandelo::db {

// A handle of the client library: an attachment, a transaction, a statement
// or a blob (FB_API_HANDLE); 0 when none.
using ClientHandle = unsigned int;

// One word of a status vector (ISC_STATUS).
using StatusWord = intptr_t;

// The identifier of a blob or an array (ISC_QUAD), as a row holds it.
struct QuadId {
  int32_t high = 0;
  uint32_t low = 0;
};

// A row or parameter descriptor of the client library (XSQLDA).
struct SqlDescriptor;

// How the client library describes an array column (ISC_ARRAY_DESC): what
// reading and writing a whole array need.
struct ArrayDescriptor;

}  // namespace tandelo::db
