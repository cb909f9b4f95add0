// The one quoting rule for names written into SQL, and its reverse: a name
// goes out bare only when the lexer reads it back as the same name, every
// other one delimited, quoted once from its catalogue form.
#include "metadata/identifier_quoting.h"

#include <set>
#include <string>

#include <gtest/gtest.h>

#include "metadata/keywords.h"

namespace tandelo {
namespace {

struct QuotingCase {
  std::string_view name;    // catalogue form
  std::string_view quoted;  // what MetaQuote writes
};

constexpr QuotingCase kCases[] = {
    // Plain upper-case names, 31 characters included.
    {"CUSTOMER", "CUSTOMER"},
    {"CUST_2", "CUST_2"},
    {"A$B", "A$B"},
    {"ABCDEFGHIJABCDEFGHIJABCDEFGHIJ1", "ABCDEFGHIJABCDEFGHIJABCDEFGHIJ1"},
    {"abcdefghijabcdefghijabcdefghij1", "\"abcdefghijabcdefghijabcdefghij1\""},
    // One character: only a letter is a name by itself.
    {"X", "X"},
    {"x", "\"x\""},
    {"_", "\"_\""},
    {"7", "\"7\""},
    {"$", "\"$\""},
    // Beginning with a digit, _ or $.
    {"9", "\"9\""},
    {"1ST", "\"1ST\""},
    {"_X", "\"_X\""},
    {"$X", "\"$X\""},
    // Double quotes: never "already quoted", every one doubled.
    {"\"X\"", "\"\"\"X\"\"\""},
    {"\"ORDER\"", "\"\"\"ORDER\"\"\""},
    {"\"x y\"", "\"\"\"x y\"\"\""},
    {"\"\"", "\"\"\"\"\"\""},
    {"\"", "\"\"\"\""},
    {"A\"B", "\"A\"\"B\""},
    // Blanks, inside or leading.
    {"MY TABLE", "\"MY TABLE\""},
    {" X", "\" X\""},
    // Non-ASCII letters; 31 bytes of UTF-8.
    {"CAF\xC3\x89", "\"CAF\xC3\x89\""},
    {"\xC3\x89T\xC3\x89", "\"\xC3\x89T\xC3\x89\""},
    {"\xC3\x89\xC3\x89\xC3\x89\xC3\x89\xC3\x89\xC3\x89\xC3\x89\xC3\x89\xC3\x89\xC3\x89"
     "\xC3\x89\xC3\x89\xC3\x89\xC3\x89\xC3\x89X",
     "\"\xC3\x89\xC3\x89\xC3\x89\xC3\x89\xC3\x89\xC3\x89\xC3\x89\xC3\x89\xC3\x89\xC3\x89"
     "\xC3\x89\xC3\x89\xC3\x89\xC3\x89\xC3\x89X\""},
    // Mixed and lower case; names that differ only in case stay apart.
    {"Customer", "\"Customer\""},
    {"C", "C"},
    {"c", "\"c\""},
    {"A-B", "\"A-B\""},
    // The keyword table, in any case.
    {"ORDER", "\"ORDER\""},
    {"order", "\"order\""},
    {"Position", "\"Position\""},
    {"RDB$DB_KEY", "\"RDB$DB_KEY\""},
    {"YEARDAY", "\"YEARDAY\""},
    {"ABS", "\"ABS\""},
    {"INSERTING", "\"INSERTING\""},
    // Words Firebird 3 reserves that the keyword table lacks.
    {"OFFSET", "\"OFFSET\""},
    {"TRUE", "\"TRUE\""},
    {"FALSE", "\"FALSE\""},
    {"UNKNOWN", "\"UNKNOWN\""},
    {"BOOLEAN", "\"BOOLEAN\""},
    {"RETURN", "\"RETURN\""},
    {"ROW", "\"ROW\""},
    {"OVER", "\"OVER\""},
    {"SCROLL", "\"SCROLL\""},
    {"SQLSTATE", "\"SQLSTATE\""},
    {"VAR_POP", "\"VAR_POP\""},
    {"DETERMINISTIC", "\"DETERMINISTIC\""},
    {"SIMILAR", "\"SIMILAR\""},
    {"CORR", "\"CORR\""},
    {"REGR_SXY", "\"REGR_SXY\""},
    {"LOCALTIMESTAMP", "\"LOCALTIMESTAMP\""},
    {"RDB$RECORD_VERSION", "\"RDB$RECORD_VERSION\""},
    // Keywords Firebird 3 does not reserve, and near misses.
    {"CONTINUE", "CONTINUE"},
    {"NAME", "NAME"},
    {"RDB$GET_CONTEXT", "RDB$GET_CONTEXT"},
    {"ORDERS", "ORDERS"},
    {"YEARDAYS", "YEARDAYS"},
    {"CHAR_", "CHAR_"},
    {"", ""},
};

TEST(QuotingTest, MetaQuoteWritesBareOnlyWhatTheLexerReadsBackAsTheName) {
  for (const QuotingCase& c : kCases) {
    EXPECT_EQ(MetaQuote(c.name), c.quoted) << "name [" << c.name << "]";
    // The way back gives the catalogue name, whatever it holds.
    EXPECT_EQ(UnquoteIdentifier(c.quoted), c.name) << "node form [" << c.quoted << "]";
  }
}

TEST(QuotingTest, QuoteIdentifierLeavesNonReservedKeywordsBare) {
  // External functions keep the names of the functions they stand for (ABS,
  // LN, ...) bare; a reserved word still goes delimited.
  EXPECT_EQ(QuoteIdentifier("ABS"), "ABS");
  EXPECT_EQ(QuoteIdentifier("LN"), "LN");
  EXPECT_EQ(QuoteIdentifier("ORDER"), "\"ORDER\"");
  EXPECT_EQ(QuoteIdentifier("OFFSET"), "\"OFFSET\"");
  EXPECT_EQ(QuoteIdentifier("abs"), "\"abs\"");
  EXPECT_EQ(QuoteIdentifier("_"), "\"_\"");
  EXPECT_EQ(QuoteIdentifier("\"X\""), "\"\"\"X\"\"\"");
}

TEST(QuotingTest, WordLookUpsFoldAsciiLettersOnly) {
  EXPECT_TRUE(IsKeyword("yearday"));
  EXPECT_TRUE(IsKeyword("Char_Length"));
  EXPECT_TRUE(IsKeyword("rdb$db_key"));
  EXPECT_FALSE(IsKeyword(""));
  EXPECT_FALSE(IsKeyword("ORDER "));
  EXPECT_TRUE(IsReservedWord("regr_sxy"));
  EXPECT_TRUE(IsReservedWord("Offset"));
  EXPECT_FALSE(IsReservedWord("ABS"));
  EXPECT_FALSE(IsReservedWord("CONTINUE"));
  // A non-ASCII byte folds to nothing: "ÿear" is not YEAR.
  EXPECT_FALSE(IsKeyword("\xC3\xBF" "EAR"));
  EXPECT_FALSE(IsReservedWord("\xC3\xBF" "EAR"));
}

TEST(QuotingTest, EveryWordOfBothTablesIsFound) {
  // The look-ups sort the tables themselves; '_' against letters and
  // prefixes (LOG, LOG10; ROW, ROWS, ROW_COUNT) are where a wrong order
  // would lose a word.
  for (std::string_view word : kKeywords) {
    EXPECT_TRUE(IsKeyword(word)) << word;
    EXPECT_EQ(MetaQuote(word), "\"" + std::string(word) + "\"") << word;
  }
  for (std::string_view word : kReservedWords) {
    EXPECT_TRUE(IsReservedWord(word)) << word;
    EXPECT_EQ(QuoteIdentifier(word), "\"" + std::string(word) + "\"") << word;
  }
}

TEST(QuotingTest, UnquoteLeavesWhatIsNotDelimitedAlone) {
  for (std::string_view name : {"CUSTOMER", "x", "\"", "", "A\"B"})
    EXPECT_EQ(UnquoteIdentifier(name), name) << name;
}

// For dialect 1, which has no delimited identifiers: a keyword Firebird does
// not reserve is a name there too and goes out bare; what still needs
// quotes is noted, until the outermost scope ends.
TEST(QuotingTest, Dialect1WritesBareWhatItCanAndNotesTheRest) {
  {
    TDialect1Names outer;
    {
      TDialect1Names inner;
      const struct {
        const char* name;
        const char* written;
      } cases[] = {{"TYPE", "TYPE"}, {"ACTIVE", "ACTIVE"}, {"CUSTOMER", "CUSTOMER"},
                   {"POSITION", "\"POSITION\""}, {"Customer", "\"Customer\""}, {"A B", "\"A B\""}};
      for (const auto& c : cases) EXPECT_EQ(MetaQuote(c.name), c.written) << c.name;
    }
    EXPECT_TRUE(TDialect1Names::Active());
    EXPECT_EQ(TDialect1Names::Unwritable(),
              (std::set<std::string>{"A B", "Customer", "POSITION"}));
  }
  EXPECT_FALSE(TDialect1Names::Active());
  EXPECT_TRUE(TDialect1Names::Unwritable().empty());
  EXPECT_EQ(MetaQuote("TYPE"), "\"TYPE\"");
}

}  // namespace
}  // namespace tandelo
