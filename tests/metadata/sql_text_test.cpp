// Stored texts spliced into statements: which ones end inside a line
// comment, by SQL's lexical rules.
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "metadata/names/sql_text.h"

namespace tandelo {
namespace {

struct LineCommentCase {
  std::string_view text;
  bool ends_in_comment;
};

TEST(SqlTextTest, TellsWhetherATextEndsInsideALineComment) {
  const LineCommentCase cases[] = {
      {"DEFAULT 0 -- for OUR orders, 1 ==> ours", true},
      {"= 3 --", true},
      {"-- a comment\ncheck (value > 0)", false},
      {"-- a comment\r\ncheck (value > 0) -- positive", true},
      {"begin r = 1; end\n-- last line\n", false},
      {"DEFAULT '--'", false},
      {"DEFAULT 'it''s -- not one'", false},
      {"DEFAULT \"A--B\"", false},
      {"(a /* -- */ + 1)", false},
      {"(a /* open", false},
      {"DEFAULT q'{-- not one}'", false},
      {"DEFAULT Q'!it's -- no!' -- but this is", true},
      {"(seq - -1)", false},
      {"DEFAULT 'open", false},
  };
  for (const LineCommentCase& c : cases)
    EXPECT_EQ(EndsInLineComment(c.text), c.ends_in_comment) << c.text;
}

TEST(SqlTextTest, ATextEndingInALineCommentIsFollowedByALineBreak) {
  EXPECT_EQ(SpliceableText("DEFAULT 0 -- ours"), "DEFAULT 0 -- ours\r\n");
  EXPECT_EQ(SpliceableText("DEFAULT 0"), "DEFAULT 0");
}

}  // namespace
}  // namespace tandelo
