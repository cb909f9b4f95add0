// ToWholeNumber: the conversion of the numeric option values (-ci, -ps).
#pragma once

#include <cstdint>
#include <string>

namespace tandelo {

// Accepts an optionally signed decimal number that fits in 32 bits, and
// nothing else: no blanks, no hexadecimal, no exponent. Raises
// std::runtime_error "''<text>'' n'est pas une valeur entière valide"
// otherwise.
int32_t ToWholeNumber(const std::string& text);

}  // namespace tandelo
