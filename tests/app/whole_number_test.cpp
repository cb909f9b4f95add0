/*
 * Feeds a table of texts to ToWholeNumber and checks one of two outcomes for each: the int32_t it
 * returns, or the std::runtime_error it throws, whose message must match word for word.
 */
#include "app/whole_number.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tandelo {
namespace {

TEST(WholeNumberTest, OnlySignedDecimalsOf32BitsAreAccepted) {
  struct Case {
    std::string text;
    std::optional<int32_t> value;  // nothing: refused
  };
  const std::vector<Case> cases = {
      {"8192", 8192},
      {"+5", 5},
      {"-5", -5},
      {"007", 7},
      {"-0", 0},
      {"2147483647", INT32_MAX},
      {"-2147483648", INT32_MIN},
      {"000000000000000000001", 1},
      {"2147483648", {}},
      {"-2147483649", {}},
      {"18446744073709551617", {}},  // wraps a 64-bit reading to 1
      {"", {}},
      {" 5", {}},
      {"5 ", {}},
      {"+", {}},
      {"-", {}},
      {"+-5", {}},
      {"--5", {}},
      {"++5", {}},
      {"0x10", {}},
      {"$10", {}},
      {"1e3", {}},
      {"5.0", {}},
      {"\xd9\xa3", {}},  // ARABIC-INDIC DIGIT THREE
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("\"" + c.text + "\"");
    // An empty optional marks a refusal, so a case expecting 0, such as "-0", still takes this
    // branch.
    if (c.value) {
      EXPECT_EQ(ToWholeNumber(c.text), *c.value);
      continue;
    }
    // ADD_FAILURE runs only when the call returns. An exception of another type is not caught here
    // and fails the test.
    try {
      ToWholeNumber(c.text);
      ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& error) {
      EXPECT_EQ(std::string(error.what()),
                "''" + c.text + "'' n'est pas une valeur entière valide");
    }
  }
}

}  // namespace
}  // namespace tandelo
