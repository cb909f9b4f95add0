#include "db/character_set.h"

#include <stdexcept>

#include <gtest/gtest.h>

namespace tandelo {
namespace {

TEST(CharacterSetTest, NamesMapBothWaysIgnoringCase) {
  EXPECT_EQ(StrToCharacterSet(""), TCharacterSet::csNONE);
  EXPECT_EQ(StrToCharacterSet("utf8"), TCharacterSet::csUTF8);
  EXPECT_EQ(StrToCharacterSet("Win1252"), TCharacterSet::csWIN1252);
  EXPECT_EQ(StrToCharacterSet("ISO8859_13"), TCharacterSet::csISO8859_13);
  EXPECT_EQ(CharacterSetName(TCharacterSet::csNONE), "NONE");
  EXPECT_EQ(CharacterSetName(TCharacterSet::csDOS737), "DOS737");
  EXPECT_EQ(CharacterSetName(TCharacterSet::csISO8859_13), "ISO8859_13");
}

TEST(CharacterSetTest, UnknownNameIsRefusedWithItsName) {
  try {
    StrToCharacterSet("UTF9");
    FAIL() << "no error";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "CharacterSet UTF9 not found.");
  }
  // A prefix of a real name is not a match.
  EXPECT_THROW(StrToCharacterSet("UTF"), std::runtime_error);
}

}  // namespace
}  // namespace tandelo
