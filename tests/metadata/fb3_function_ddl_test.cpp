// PSQL functions: the empty text created before the tables, the ALTER text
// that sets the body, and every form an argument or the result is declared
// in (plain type, domain, TYPE OF, TYPE OF COLUMN, NOT NULL, collation,
// default as stored).
#include "metadata/nodes/meta_function.h"

#include <gtest/gtest.h>

#include "metadata/nodes/meta_database.h"

namespace tandelo {
namespace {

// Builds functions by hand in a TMetaDatabase and compares the texts they produce. Function,
// Argument and Result each add a node and return it by reference, so a test can go on setting
// properties before asking for DDL. The empty text and the ALTER text share the same head except
// where an argument refers to a table column, and the table of argument forms checks both texts
// for each form.
class FunctionDDLTest : public ::testing::Test {
 protected:
  TMetaFunction& Function(std::string name, std::string source) {
    auto& function = database_.AddChild<TMetaFunction>(TMetaDatabase::kFunctions);
    function.SetName(std::move(name));
    function.SetSource(std::move(source));
    return function;
  }
  // Sets a bare type and length; domain, default, collation and the rest are added by the caller
  // through the returned reference. The length is in bytes, and 0 suits types that have none.
  static TMetaFunctionArgument& Argument(TMetaFunction& function, std::string name,
                                         TFieldType type, int16_t length = 0) {
    auto& argument = function.AddChild<TMetaFunctionArgument>(TMetaFunction::kArguments);
    argument.SetName(std::move(name));
    argument.SetFieldType(type);
    argument.SetLength(length);
    return argument;
  }
  // The result is an argument node without a name, kept in a list of its own, so it does not show
  // up among the arguments in parentheses.
  static TMetaFunctionArgument& Result(TMetaFunction& function, TFieldType type,
                                       int16_t length = 0) {
    auto& result = function.AddChild<TMetaFunctionArgument>(TMetaFunction::kResult);
    result.SetFieldType(type);
    result.SetLength(length);
    return result;
  }

  // The test framework builds a new fixture for each test, so the nodes of one test are not seen
  // by the next.
  TMetaDatabase database_;
};

TEST_F(FunctionDDLTest, WithoutArgumentsTheHeadGoesStraightToReturns) {
  auto& f = Function("ANSWER", "begin return 42; end");
  Result(f, uftInteger);
  // The stored source plays no part here: the body is a fixed "return null", which stays valid
  // before the objects used by the real body exist.
  EXPECT_EQ(f.AsCreateEmptyDDL(),
            "CREATE OR ALTER FUNCTION ANSWER\r\nRETURNS INTEGER\r\n"
            "AS\r\nbegin\r\n  return null;\r\nend;");
  // ALTER puts a line break between "AS " and a source that does not begin with one, while AsDDL
  // below writes the source directly after "AS ".
  EXPECT_EQ(f.AsAlterDDL(),
            "ALTER FUNCTION ANSWER\r\nRETURNS INTEGER\r\nAS \r\nbegin return 42; end;");
  EXPECT_EQ(f.AsDDL(), "CREATE FUNCTION ANSWER\r\nRETURNS INTEGER\r\nAS begin return 42; end;");
}

TEST_F(FunctionDDLTest, ArgumentsOnePerLineWithDefaultsAsStoredAndDeterministic) {
  // The source begins and ends with a line break. The leading one is not doubled after "AS ", and
  // the trailing one is dropped so that the semicolon follows "end" directly.
  auto& f = Function("\"Add\"", "\r\n  declare variable s integer;\r\nbegin return a + b; end\r\n");
  Argument(f, "A", uftInteger);
  // The default carries its own "=" or "default" and is written after the type as it stands, so
  // both spellings survive.
  Argument(f, "B", uftInteger).SetDefaultSourceText("= 5");
  Argument(f, "\"c\"", uftVarchar, 10).SetDefaultSourceText("default 'x'");
  Result(f, uftInt64);
  f.SetDeterministic(true);
  const std::string head =
      " FUNCTION \"Add\" (\r\n"
      "   A INTEGER,\r\n"
      "   B INTEGER = 5,\r\n"
      "   \"c\" VARCHAR(10) default 'x')\r\n"
      "RETURNS BIGINT DETERMINISTIC\r\n";
  EXPECT_EQ(f.AsCreateEmptyDDL(),
            "CREATE OR ALTER" + head + "AS\r\nbegin\r\n  return null;\r\nend;");
  EXPECT_EQ(f.AsAlterDDL(), "ALTER" + head +
                                "AS \r\n  declare variable s integer;\r\nbegin return a + b; end;");
}

// Each argument form, as the head of both texts writes it.
struct ArgumentCase {
  const char* label;
  // Lambdas without captures convert to plain function pointers, which lets each case keep its
  // setup in a constant table.
  void (*set_up)(TMetaFunctionArgument&);
  const char* in_empty;  // the empty text, made before the tables exist
  const char* in_alter;  // the ALTER text, made at the end
};

const ArgumentCase kArgumentCases[] = {
    {"character set and collation of a plain type",
     [](TMetaFunctionArgument& a) {
       a.SetCharacterSet("WIN1252", 1, TCharacterSet::csUTF8);
       a.SetCollation("WIN_PTBR");
     },
     "X VARCHAR(20) CHARACTER SET WIN1252 COLLATE WIN_PTBR",
     "X VARCHAR(20) CHARACTER SET WIN1252 COLLATE WIN_PTBR"},
    {"the database's character set is not named",
     [](TMetaFunctionArgument& a) { a.SetCharacterSet("UTF8", 4, TCharacterSet::csUTF8); },
     "X VARCHAR(5)", "X VARCHAR(5)"},
    {"NOT NULL comes before the collation",
     [](TMetaFunctionArgument& a) {
       // The calls run in the opposite order to the expected text, which shows that the clause
       // order does not depend on the order of the setters.
       a.SetCollation("UNICODE_CI");
       a.SetNotNull(true);
     },
     "X VARCHAR(20) NOT NULL COLLATE UNICODE_CI", "X VARCHAR(20) NOT NULL COLLATE UNICODE_CI"},
    {"a domain, with a collation of its own",
     [](TMetaFunctionArgument& a) {
       a.SetDomainName("DM_NAME");
       // For a plain type SetCollation reaches the text, as in the first case. With a domain it is
       // the domain's own collation and must stay out, leaving only SetArgumentCollation to be
       // written.
       a.SetCollation("ignored: the domain's");
       a.SetArgumentCollation("WIN_PTBR");
     },
     "X DM_NAME COLLATE WIN_PTBR", "X DM_NAME COLLATE WIN_PTBR"},
    {"TYPE OF a domain, not null",
     [](TMetaFunctionArgument& a) {
       a.SetDomainName("\"dm\"");
       a.SetTypeOf(true);
       a.SetNotNull(true);
     },
     "X TYPE OF \"dm\" NOT NULL", "X TYPE OF \"dm\" NOT NULL"},
    {"TYPE OF COLUMN waits for its table",
     [](TMetaFunctionArgument& a) {
       a.SetTypeOf(true);
       a.SetColumnName("\"Order\".NAME");
       // The column takes precedence over its domain, so ALTER does not say TYPE OF DM_NAME. The
       // empty text names neither and falls back to the field type, VARCHAR(20).
       a.SetDomainName("DM_NAME");  // the column's own domain
     },
     "X VARCHAR(20)", "X TYPE OF COLUMN \"Order\".NAME"},
};

TEST_F(FunctionDDLTest, EveryArgumentForm) {
  for (const ArgumentCase& c : kArgumentCases) {
    TMetaDatabase database;
    auto& f = database.AddChild<TMetaFunction>(TMetaDatabase::kFunctions);
    f.SetName("F");
    f.SetSource("begin return 1; end");
    auto& argument = f.AddChild<TMetaFunctionArgument>(TMetaFunction::kArguments);
    argument.SetName("X");
    argument.SetFieldType(uftVarchar);
    // The declared length is this divided by the bytes per character given to SetCharacterSet:
    // WIN1252 at 1 stays VARCHAR(20), UTF8 at 4 becomes VARCHAR(5).
    argument.SetLength(20);  // bytes
    c.set_up(argument);
    auto& result = f.AddChild<TMetaFunctionArgument>(TMetaFunction::kResult);
    result.SetFieldType(uftSmallint);
    const std::string tail = ")\r\nRETURNS SMALLINT\r\n";
    EXPECT_EQ(f.AsCreateEmptyDDL(), std::string("CREATE OR ALTER FUNCTION F (\r\n   ") +
                                        c.in_empty + tail +
                                        "AS\r\nbegin\r\n  return null;\r\nend;")
        << c.label;
    EXPECT_EQ(f.AsAlterDDL(), std::string("ALTER FUNCTION F (\r\n   ") + c.in_alter + tail +
                                  "AS \r\nbegin return 1; end;")
        << c.label;
  }
}

TEST_F(FunctionDDLTest, ResultTakesTheSameFormsWithoutName) {
  auto& f = Function("F", "begin return 'a'; end");
  // CHAR(4) is set but must not appear, because the domain name replaces the type in the text.
  auto& result = Result(f, uftChar, 4);
  result.SetDomainName("DM_CODE");
  result.SetTypeOf(true);
  result.SetNotNull(true);
  EXPECT_EQ(f.AsAlterDDL(),
            "ALTER FUNCTION F\r\nRETURNS TYPE OF DM_CODE NOT NULL\r\nAS \r\nbegin return 'a'; end;");
}

TEST_F(FunctionDDLTest, DatabaseListsAndFindsFunctionsIgnoringCase) {
  Function("FIRST", "");
  Function("\"Second\"", "");
  ASSERT_EQ(database_.FunctionsCount(), 2);
  EXPECT_EQ(database_.Functions(1).Name(), "\"Second\"");
  EXPECT_EQ(database_.FindFunctionName("first"), &database_.Functions(0));
  EXPECT_EQ(database_.FindFunctionName("NONE"), nullptr);
  // No result node was added to this function, and the accessor answers with null instead of
  // failing.
  EXPECT_EQ(database_.Functions(0).Result(), nullptr);
}

}  // namespace
}  // namespace tandelo

namespace tandelo {
namespace {

// An unnamed namespace reopened in the same translation unit is the same namespace, so the fixture
// above is still in reach.
TEST_F(FunctionDDLTest, ExternalEngineFunctionIsDeclaredByItsEntryPoint) {
  auto& f = Function("SUM_ARGS", "");
  Argument(f, "N1", uftInteger);
  Result(f, uftInteger);
  // The engine comes first here, whereas the statement writes the entry point first and the engine
  // last.
  f.SetExternal({"UDR", "udrcpp_example!sum_args"});
  // The source is empty, so it is the external entry point that counts as code.
  EXPECT_TRUE(f.HasCode());
  EXPECT_EQ(f.AsAlterDDL(),
            "ALTER FUNCTION SUM_ARGS (\r\n   N1 INTEGER)\r\nRETURNS INTEGER\r\n"
            "EXTERNAL NAME 'udrcpp_example!sum_args' ENGINE UDR;");
}

}  // namespace
}  // namespace tandelo
