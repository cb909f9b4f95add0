// How long the key of an index (or of a key constraint) can grow, as
// Firebird 3 and 4 count it when they create the index, and whether a page
// holds it.
//
// Measured on both servers with CREATE INDEX ("key size exceeds
// implementation restriction"): a key may take a quarter of the page less
// 9 bytes (1015 at 4096). One segment counts its own length; each segment
// of a compound key counts its length rounded up to 4 bytes, and 1 byte
// more per 4 (5 more per segment when the index is descending). A text
// counts its characters at the width its collation's key gives them (UTF8:
// 4 bytes, UNICODE and its CI and CI_AI forms 6, and so the collations a
// move creates from UNICODE with a locale, UCS_BASIC 8; a single-byte
// set 1); DATE, TIME and BOOLEAN 4 bytes, other numbers and times 8,
// BIGINT and NUMERIC of 10 to 18 digits 10, wider numbers and DECFLOAT 20.
// A collation of a single-byte set other than its own may need more than a
// byte a character; such a key is counted at a byte, so a check that
// passes may still see the server refuse it, which the run then reports.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "metadata/nodes/charset_move.h"

namespace tandelo {

class TMetaDatabase;

// The most bytes a key may take on pages of `page_size` bytes.
int32_t LongestIndexKey(int32_t page_size);

// After MoveDefaultCharset: one line per index, key or foreign key over a
// text the move took to the new set whose key a page of `page_size` bytes
// cannot hold, naming the smallest page size up to 32768 that can
// ("-ps 8192"), or saying that none can.
std::vector<std::string> KeysBeyondPage(const TMetaDatabase& database, int32_t page_size,
                                        const TCharsetMove& move);

}  // namespace tandelo
