// How a fetched value reads as text: exact numerics with their scale, dates
// and times in ISO form, text decoded to UTF-8. Statements and row buffers
// share it, so a value reads the same wherever the row is held.
#pragma once

#include <cstdint>
#include <string>

#include <ibase.h>

namespace tandelo::db {

class Connection;

// The text of the value `var` points to, which must not be NULL; text
// columns are decoded from `connection`'s character set. Blobs and arrays,
// whose value is only an identifier, read as the empty text.
std::string ValueText(const XSQLVAR& var, const Connection& connection);

// 10 to the power `exponent` (>= 0), for scaled numerics.
int64_t PowerOfTen(int exponent);

}  // namespace tandelo::db
