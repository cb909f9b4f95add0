// Stored texts spliced into statements: which ones end inside a line
// comment, and how code written for Firebird 3 reads for Firebird 4, by
// SQL's lexical rules.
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

struct CodeCase {
  std::string_view written;  // code as Firebird 3 stores it
  std::string_view read;     // the same code as Firebird 4 takes it
};

// Words Firebird 4 reserves and Firebird 3 does not are the names they were:
// delimited in upper case wherever they stand bare, and nowhere else.
TEST(SqlTextTest, WordsFirebird4ReservesAreDelimitedInCodeWrittenForFirebird3) {
  const CodeCase cases[] = {
      {"select window from window", R"(select "WINDOW" from "WINDOW")"},
      {"select Local, w.binary from window w",
       R"(select "LOCAL", w."BINARY" from "WINDOW" w)"},
      {"begin lateral = :local + 1; suspend; end",
       R"(begin "LATERAL" = :"LOCAL" + 1; suspend; end)"},
      {"check (binary >= 0)", R"(check ("BINARY" >= 0))"},
      {"DEFAULT window", R"(DEFAULT "WINDOW")"},
      // Strings, delimited names and comments keep what they hold.
      {"where local <> 'window' /* local */ -- binary\n",
       "where \"LOCAL\" <> 'window' /* local */ -- binary\n"},
      {R"(select "window", "WINDOW" from t)", R"(select "window", "WINDOW" from t)"},
      {"x = q'{it's local}' || 'it''s binary'", "x = q'{it's local}' || 'it''s binary'"},
      {"x = 'open local", "x = 'open local"},
      // Words that only contain one are other words.
      {"select windows, local_x, x_binary, local$1 from t",
       "select windows, local_x, x_binary, local$1 from t"},
      // Firebird 3 called these functions by these names already.
      {"x = rdb$get_context('SYSTEM', 'DB_NAME'); rdb$set_context ('USER_SESSION', 'A', 1);",
       "x = rdb$get_context('SYSTEM', 'DB_NAME'); rdb$set_context ('USER_SESSION', 'A', 1);"},
      {"select rdb$get_context from t", R"(select "RDB$GET_CONTEXT" from t)"},
      // Words both versions reserve, and those neither does, stay as written.
      {"select first 1 skip 2 name, source from rdb$database",
       "select first 1 skip 2 name, source from rdb$database"},
  };
  for (const CodeCase& c : cases) EXPECT_EQ(CodeForReader(c.written, 3, 4), c.read) << c.written;
}

TEST(SqlTextTest, CodeReadByItsOwnVersionOrAnOlderOneIsUnchanged) {
  const std::string_view code = "select window, local from binary";
  EXPECT_EQ(CodeForReader(code, 3, 3), code);
  EXPECT_EQ(CodeForReader(code, 4, 4), code);
  // Firebird 3 reserves no word Firebird 4 does not.
  EXPECT_EQ(CodeForReader(code, 4, 3), code);
}

}  // namespace
}  // namespace tandelo
