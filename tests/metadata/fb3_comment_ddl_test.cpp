// Comments: the kind word, the object's name part by part in node form, and
// the text as an SQL string literal.
#include "metadata/nodes/meta_comment.h"

#include <gtest/gtest.h>

#include "metadata/nodes/meta_database.h"

namespace tandelo {
namespace {

struct CommentCase {
  const char* kind;
  std::initializer_list<std::string_view> parts;  // catalogue form
  const char* text;
  const char* name;  // the object line of the clone run
  const char* ddl;
};

const CommentCase kCases[] = {
    {"DATABASE", {"", "", ""}, "Main", "DATABASE", "COMMENT ON DATABASE IS 'Main';"},
    {"TABLE", {"", "", "ORDERS"}, "It's", "TABLE ORDERS", "COMMENT ON TABLE ORDERS IS 'It''s';"},
    {"COLUMN", {"", "Order Lines", "USER"}, "two\r\nlines", "COLUMN \"Order Lines\".\"USER\"",
     "COMMENT ON COLUMN \"Order Lines\".\"USER\" IS 'two\r\nlines';"},
    {"PROCEDURE PARAMETER", {"", "SP", "A"}, "x", "PROCEDURE PARAMETER SP.A",
     "COMMENT ON PROCEDURE PARAMETER SP.A IS 'x';"},
    {"FUNCTION PARAMETER", {"PK", "PF", "A"}, "y", "FUNCTION PARAMETER PK.PF.A",
     "COMMENT ON FUNCTION PARAMETER PK.PF.A IS 'y';"},
    {"PROCEDURE", {"", "PK", "PP"}, "\xC3\xA9t\xC3\xA9", "PROCEDURE PK.PP",
     "COMMENT ON PROCEDURE PK.PP IS '\xC3\xA9t\xC3\xA9';"},
    {"CHARACTER SET", {"", "", "WIN1252"}, "z", "CHARACTER SET WIN1252",
     "COMMENT ON CHARACTER SET WIN1252 IS 'z';"},
};

TEST(CommentDDLTest, EveryKindOfName) {
  for (const CommentCase& c : kCases) {
    TMetaDatabase database;
    auto& comment = database.AddChild<TMetaComment>(TMetaDatabase::kComments);
    comment.Assign(c.kind, c.parts, c.text);
    EXPECT_EQ(comment.Name(), c.name);
    EXPECT_EQ(comment.AsFullDDL(), c.ddl);
    EXPECT_EQ(comment.Text(), c.text);
  }
}

}  // namespace
}  // namespace tandelo
