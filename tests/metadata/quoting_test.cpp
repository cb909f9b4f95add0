// The one quoting rule for names written into SQL, and its reverse: a name
// goes out bare only when the lexer reads it back as the same name, every
// other one delimited, quoted once from its catalogue form.
#include "metadata/names/identifier_quoting.h"

#include <optional>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "metadata/names/keywords.h"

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
    // Words Firebird 4 reserves besides, delimited for any reader.
    {"WINDOW", "\"WINDOW\""},
    {"local", "\"local\""},
    {"RDB$GET_CONTEXT", "\"RDB$GET_CONTEXT\""},
    // Keywords no Firebird reserves, and near misses.
    {"CONTINUE", "CONTINUE"},
    {"NAME", "NAME"},
    {"SESSION", "SESSION"},
    {"WINDOWS", "WINDOWS"},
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
  EXPECT_TRUE(IsReservedWord("regr_sxy", 3));
  EXPECT_TRUE(IsReservedWord("Offset", 3));
  EXPECT_FALSE(IsReservedWord("ABS", 3));
  EXPECT_FALSE(IsReservedWord("CONTINUE", 3));
  EXPECT_TRUE(IsReservedWord("Window", 4));
  EXPECT_FALSE(IsReservedWord("Window", 3));
  // A non-ASCII byte folds to nothing: "ÿear" is not YEAR.
  EXPECT_FALSE(IsKeyword("\xC3\xBF" "EAR"));
  EXPECT_FALSE(IsReservedWord("\xC3\xBF" "EAR", 4));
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
    EXPECT_TRUE(IsReservedWord(word, 3)) << word;
    EXPECT_TRUE(IsReservedWord(word, 4)) << word;
    EXPECT_EQ(QuoteIdentifier(word), "\"" + std::string(word) + "\"") << word;
  }
  for (std::string_view word : kReservedWordsAddedIn4) {
    EXPECT_FALSE(IsReservedWord(word, 3)) << word;
    EXPECT_TRUE(IsReservedWord(word, 4)) << word;
    EXPECT_TRUE(IsReservedWord(word, 5)) << word;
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

// The words Firebird 4 reserves and Firebird 3 does not: delimited in
// dialect 3 whoever reads them (a plain upper-case name reads the same
// delimited); in dialect 1, where nothing can be delimited, written bare for
// a Firebird 3 server and refused for a Firebird 4 one.
TEST(QuotingTest, TheReadingServerDecidesOnlyInDialect1) {
  const struct {
    const char* name;
    int dialect;
    int reader;           // major version of the reading server; 0: none said
    const char* written;  // what MetaQuote writes
    bool refused;         // noted as a name dialect 1 cannot write
  } cases[] = {
      {"WINDOW", 3, 3, "\"WINDOW\"", false},
      {"WINDOW", 3, 4, "\"WINDOW\"", false},
      {"WINDOW", 3, 0, "\"WINDOW\"", false},
      {"Local", 3, 3, "\"Local\"", false},
      {"RDB$GET_CONTEXT", 3, 3, "\"RDB$GET_CONTEXT\"", false},
      {"WINDOW", 1, 3, "WINDOW", false},
      {"PUBLICATION", 1, 3, "PUBLICATION", false},
      {"RDB$GET_CONTEXT", 1, 3, "RDB$GET_CONTEXT", false},
      {"WINDOW", 1, 4, "\"WINDOW\"", true},
      {"UNBOUNDED", 1, 4, "\"UNBOUNDED\"", true},
      {"RDB$GET_CONTEXT", 1, 4, "\"RDB$GET_CONTEXT\"", true},
      // Without a reader, what any known server reserves is refused.
      {"WITHOUT", 1, 0, "\"WITHOUT\"", true},
      // Firebird 3's words are refused for either reader.
      {"OFFSET", 1, 3, "\"OFFSET\"", true},
      {"OFFSET", 1, 4, "\"OFFSET\"", true},
      // Keywords Firebird 4 added without reserving them, and COMMENT, which
      // its documentation lists as reserved and its parser takes as a name.
      {"SESSION", 3, 4, "SESSION", false},
      {"ZONE", 1, 4, "ZONE", false},
      {"COMMENT", 1, 4, "COMMENT", false},
      {"COMMENT", 3, 4, "\"COMMENT\"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " dialect " + std::to_string(c.dialect) + " reader " +
                 std::to_string(c.reader));
    std::optional<TReadingServer> reader;
    if (c.reader != 0) reader.emplace(c.reader);
    std::optional<TDialect1Names> dialect1;
    if (c.dialect == 1) dialect1.emplace();
    EXPECT_EQ(MetaQuote(c.name), c.written);
    EXPECT_EQ(TDialect1Names::Unwritable().contains(c.name), c.refused);
  }
}

TEST(QuotingTest, AnInnerReadingServerGivesTheOuterOneBack) {
  EXPECT_EQ(TReadingServer::Major(), 0);
  {
    TReadingServer target(3);
    {
      TReadingServer inner(4);
      EXPECT_EQ(TReadingServer::Major(), 4);
    }
    EXPECT_EQ(TReadingServer::Major(), 3);
    TDialect1Names dialect1;
    EXPECT_EQ(QuoteIdentifier("LATERAL"), "LATERAL");
  }
  EXPECT_EQ(TReadingServer::Major(), 0);
}

}  // namespace
}  // namespace tandelo
