// The data-type tables of field nodes: the SQL name of each TFieldType and
// the Firebird type codes (RDB$FIELD_TYPE) that map onto them.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "metadata/nodes/meta_field.h"

namespace tandelo {

// By TFieldType ordinal; uftUnKnown has no name.
inline constexpr std::array<std::string_view, 23> kFieldTypeNames = {
    "",          "NUMERIC", "CHAR",      "VARCHAR",          "CSTRING",
    "SMALLINT",  "INTEGER", "QUAD",      "FLOAT",            "DOUBLE PRECISION",
    "TIMESTAMP", "BLOB",    "BLOBID",    "DATE",             "TIME",
    "BIGINT",    "ARRAY",   "BOOLEAN",   "INT128",           "DECFLOAT(16)",
    "DECFLOAT(34)", "TIME WITH TIME ZONE", "TIMESTAMP WITH TIME ZONE",
};
static_assert(kFieldTypeNames.size() == uftTimestampTZ + 1);

// The first major version of Firebird that holds each type, by TFieldType
// ordinal: what came with Firebird 4 cannot be written for Firebird 3.
inline constexpr std::array<int, kFieldTypeNames.size()> kFieldTypeSince = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 4, 4, 4, 4,
};

// Exact numerics beyond this many digits are stored as INT128, which came
// with Firebird 4; up to it they fit a BIGINT.
inline constexpr int16_t kMostDigitsInBigint = 18;

struct TTypeCode {
  int16_t Code;
  TFieldType Type;
  int16_t ScaledPrecision;  // precision of a scaled value stored this way
};

// The codes a field can hold; a scaled value is only stored in the codes
// that have a precision (0: none, a scale there is unexpected).
inline constexpr std::array<TTypeCode, 24> kTypeCodes = {{
    {7, uftSmallint, 4},
    {8, uftInteger, 7},
    {9, uftQuad, 15},
    {10, uftFloat, 0},
    {11, uftFloat, 0},
    {12, uftDate, 0},
    {13, uftTime, 0},
    {14, uftChar, 0},
    {15, uftChar, 0},
    {16, uftInt64, 15},
    {23, uftBoolean, 0},
    {24, uftDecFloat16, 0},
    {25, uftDecFloat34, 0},
    {26, uftInt128, 38},
    {27, uftDoublePrecision, 15},
    {28, uftTimeTZ, 0},
    {29, uftTimestampTZ, 0},
    {35, uftTimestamp, 0},
    {37, uftVarchar, 0},
    {38, uftVarchar, 0},
    {40, uftCstring, 0},
    {41, uftCstring, 0},
    {45, uftBlobId, 0},
    {261, uftBlob, 0},
}};

}  // namespace tandelo
