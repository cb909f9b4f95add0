// The one quoting rule for names written into SQL, and its reverse: keywords
// in any case, names the server would fold or refuse, names already quoted,
// and the round trip back to the catalogue form.
#include "metadata/identifier_quoting.h"

#include <gtest/gtest.h>

namespace tandelo {
namespace {

TEST(QuotingTest, MetaQuoteEnclosesOnlyWhatTheServerWouldNotKeepAsIs) {
  const struct {
    std::string_view name;
    std::string_view quoted;
  } cases[] = {
      // Keywords in any case keep their text inside the quotes.
      {"ORDER", "\"ORDER\""},
      {"order", "\"order\""},
      {"Position", "\"Position\""},
      {"RDB$DB_KEY", "\"RDB$DB_KEY\""},
      {"yearday", "\"yearday\""},
      // Close to a keyword but not one.
      {"ORDERS", "ORDERS"},
      {"YEARDAYS", "YEARDAYS"},
      {"CHAR_", "CHAR_"},
      // Plain upper-case names.
      {"CUSTOMER", "CUSTOMER"},
      {"CUST_2", "CUST_2"},
      {"A$B", "A$B"},
      // Lower case, blanks, a leading digit or underscore, non-ASCII letters.
      {"Customer", "\"Customer\""},
      {"MY TABLE", "\"MY TABLE\""},
      {"1ST", "\"1ST\""},
      {"_X", "\"_X\""},
      {"CAF\xC3\x89", "\"CAF\xC3\x89\""},
      {"\xC3\x89T\xC3\x89", "\"\xC3\x89T\xC3\x89\""},
      {"A-B", "\"A-B\""},
      // Already quoted, whatever lies inside.
      {"\"ORDER\"", "\"ORDER\""},
      {"\"x y\"", "\"x y\""},
      // One character: judged by the plain alphabet alone.
      {"X", "X"},
      {"_", "_"},
      {"7", "7"},
      {"x", "\"x\""},
      {"\"", "\"\"\"\""},
      // Inner double quotes are doubled.
      {"A\"B", "\"A\"\"B\""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(MetaQuote(c.name), c.quoted) << c.name;
}

TEST(QuotingTest, KeywordLookUpFoldsAsciiLettersOnly) {
  EXPECT_TRUE(IsKeyword("ABS"));
  EXPECT_TRUE(IsKeyword("yearday"));
  EXPECT_TRUE(IsKeyword("Char_Length"));
  EXPECT_TRUE(IsKeyword("rdb$db_key"));
  EXPECT_FALSE(IsKeyword(""));
  EXPECT_FALSE(IsKeyword("AB"));
  EXPECT_FALSE(IsKeyword("ZZZ"));
  EXPECT_FALSE(IsKeyword("ORDER "));
  // A non-ASCII byte folds to nothing: "ÿear" is not YEAR.
  EXPECT_FALSE(IsKeyword("\xC3\xBF" "EAR"));
}

TEST(QuotingTest, EveryKeywordOfEveryAlphabetRangeIsFound) {
  // First, last and a few from the middle of the table, where the order of
  // '_' against letters matters.
  for (std::string_view word :
       {"ABS", "ACCENT", "ASCII_CHAR", "ASCII_VAL", "CHAR", "CHAR_LENGTH",
        "CHARACTER", "CHARACTER_LENGTH", "CURRENT", "CURRENT_USER", "LOG",
        "LOG10", "MAXVALUE", "MAXIMUM_SEGMENT", "NULLIF", "NULL", "NULLS",
        "PAGE", "PAGES", "PAGE_SIZE", "RETURNING", "RETURNING_VALUES",
        "SUB_TYPE", "SUBSTRING", "WORK", "YEARDAY"})
    EXPECT_TRUE(IsKeyword(word)) << word;
}

TEST(QuotingTest, UnquoteGivesTheCatalogueNameBack) {
  const struct {
    std::string_view node;
    std::string_view catalogue;
  } cases[] = {
      {"\"\"", ""},
      {"\"Customer\"", "Customer"},
      {"CUSTOMER", "CUSTOMER"},
      {"\"A\"\"B\"", "A\"B"},
      {"\"\"\"\"", "\""},
      {"\"ORDER\"", "ORDER"},
      {"x", "x"},
      {"\"", "\""},
      {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(UnquoteIdentifier(c.node), c.catalogue) << c.node;
}

TEST(QuotingTest, RoundTripOfCatalogueNames) {
  for (std::string_view name :
       {"CUSTOMER", "Customer", "ORDER", "order", "MY TABLE", "A\"B",
        "\"\"x", "CAF\xC3\x89", "_", "x", "1ST", "\"\"\"", "A\"\"B"}) {
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
      continue;  // taken as already quoted: no way back
    EXPECT_EQ(UnquoteIdentifier(MetaQuote(name)), name) << name;
  }
}

TEST(QuotingTest, QuoteIdentifierDoesNotLookAtKeywords) {
  EXPECT_EQ(QuoteIdentifier("ORDER"), "ORDER");
  EXPECT_EQ(QuoteIdentifier("order"), "\"order\"");
}

}  // namespace
}  // namespace tandelo
