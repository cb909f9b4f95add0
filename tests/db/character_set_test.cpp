#include "db/character_set.h"

#include <stdexcept>
#include <string>

#include "db/database_error.h"
#include "db/text_codec.h"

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

// Bytes a set reads as text come back as they were, whether they are valid
// there or not: a message of set NONE that a UTF8 client wrote into a GBK
// database is read as GBK and must be written back byte for byte.
TEST(TextCodecTest, AnyBytesComeBackAsTheyWere) {
  struct Case {
    TCharacterSet charset;
    std::string bytes;
  };
  const Case cases[] = {
      {TCharacterSet::csGBK, "\xB1\xB1\xBE\xA9"},           // valid GBK
      {TCharacterSet::csGBK, "中文消息：操作失败"},         // UTF-8 bytes
      {TCharacterSet::csGBK, "ab\xFF"},                      // a lead byte alone at the end
      {TCharacterSet::csSJIS_0208, "\x82\xA0 \x80\xFF"},
      {TCharacterSet::csWIN1252, "caf\xE9 \x81\x8D"},      // 0x81 and 0x8D are unassigned
  };
  for (const Case& c : cases) {
    const db::TextCodec codec(c.charset);
    EXPECT_EQ(codec.Encode(codec.Decode(c.bytes)), c.bytes) << CharacterSetName(c.charset);
  }
  // Valid text reads as its characters, and a character the set lacks is
  // still refused.
  const db::TextCodec gbk(TCharacterSet::csGBK);
  EXPECT_EQ(gbk.Decode("\xB1\xB1\xBE\xA9"), "北京");
  EXPECT_THROW(gbk.Encode("ع"), EDatabaseError);
}

}  // namespace
}  // namespace tandelo
