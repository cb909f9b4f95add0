// Procedure nodes: the head with its parameter lists, the empty body, the
// ALTER text that sets the real body, and the indentation of DECLARE bodies.
#include "metadata/nodes/meta_procedure.h"

#include <gtest/gtest.h>

#include "metadata/nodes/meta_database.h"
#include "metadata/nodes/meta_field.h"

namespace tandelo {
namespace {

// Builds procedure nodes by hand, so the texts are tested without a database. The helpers add to
// one shared tree, where a procedure's index is the order in which it was made.
class ProcedureDDLTest : public ::testing::Test {
 protected:
  // The node belongs to database_, and the reference is valid as long as the fixture. The name is
  // stored as given, with its quotes if it has any.
  TMetaProcedure& Procedure(std::string name, std::string source) {
    auto& procedure = database_.AddChild<TMetaProcedure>(TMetaDatabase::kProcedures);
    procedure.SetName(std::move(name));
    procedure.SetSource(std::move(source));
    return procedure;
  }
  template <class Field>
  static void AddParameter(TMetaProcedure& procedure, int list, std::string name,
                           TFieldType type, int16_t length = 0) {
    // The field type has to suit the list. AddInput and AddOutput pair the two, so the tests do
    // not call this directly.
    auto& field = procedure.AddChild<Field>(list);
    field.SetName(std::move(name));
    field.SetFieldType(type);
    field.SetLength(length);
  }
  static void AddInput(TMetaProcedure& p, std::string name, TFieldType type,
                       int16_t length = 0) {
    AddParameter<TMetaProcInField>(p, TMetaProcedure::kInputFields, std::move(name), type, length);
  }
  static void AddOutput(TMetaProcedure& p, std::string name, TFieldType type,
                        int16_t length = 0) {
    AddParameter<TMetaProcOutField>(p, TMetaProcedure::kOutputFields, std::move(name), type,
                                    length);
  }

  TMetaDatabase database_;
};

TEST_F(ProcedureDDLTest, WithoutParametersTheBodyExits) {
  // With no outputs the empty body ends in exit, as there is no row to return. The full texts add
  // a semicolon after END. After AS the ALTER text has a space and a line break, the CREATE text
  // just a space.
  auto& p = Procedure("TOUCH", "BEGIN\r\n  UPDATE T SET A = 1;\r\nEND");
  EXPECT_EQ(p.AsCreateEmptyDDL(),
            "CREATE OR ALTER PROCEDURE TOUCH\r\nAS\r\nbegin\r\n  exit;\r\nend;");
  EXPECT_EQ(p.AsAlterDDL(),
            "ALTER PROCEDURE TOUCH\r\nAS \r\nBEGIN\r\n  UPDATE T SET A = 1;\r\nEND;");
  EXPECT_EQ(p.AsDDL(),
            "CREATE PROCEDURE TOUCH\r\nAS BEGIN\r\n  UPDATE T SET A = 1;\r\nEND;");
}

TEST_F(ProcedureDDLTest, InputsOnlyOnePerLineWithCommasBetween) {
  auto& p = Procedure("SET_NAME", "BEGIN END");
  // Parameters are separated by a comma at the line end, and the closing parenthesis follows the
  // last one directly. The length is written for VARCHAR, while INTEGER ignores its 0.
  AddInput(p, "ID", uftInteger);
  AddInput(p, "NAME", uftVarchar, 40);
  EXPECT_EQ(p.AsCreateEmptyDDL(),
            "CREATE OR ALTER PROCEDURE SET_NAME (\r\n"
            "   ID INTEGER,\r\n"
            "   NAME VARCHAR(40))\r\n"
            "AS\r\nbegin\r\n  exit;\r\nend;");
}

TEST_F(ProcedureDDLTest, OutputsOnlyFollowTheNameDirectlyAndTheBodySuspends) {
  auto& p = Procedure("LIST_IDS", "BEGIN SUSPEND; END");
  // Without inputs there are no empty parentheses after the name. One output is enough to turn
  // exit into suspend.
  AddOutput(p, "ID", uftInteger);
  EXPECT_EQ(p.AsCreateEmptyDDL(),
            "CREATE OR ALTER PROCEDURE LIST_IDS\r\n"
            "RETURNS (\r\n"
            "   ID INTEGER)\r\n"
            "AS\r\nbegin\r\n  suspend;\r\nend;");
}

TEST_F(ProcedureDDLTest, InputsAndOutputsInEveryText) {
  // The source has blank lines at both ends. They are trimmed away, and since the rest begins with
  // DECLARE, two spaces are put in front.
  auto& p = Procedure("\"Twice\"", "\r\n\r\nDECLARE VARIABLE X INTEGER;\r\nBEGIN B = A * 2; END\r\n\r\n");
  AddInput(p, "A", uftInteger);
  AddOutput(p, "B", uftInteger);
  AddOutput(p, "\"value\"", uftInt64);
  // The three texts share this head and differ in the verb before it and in what follows AS.
  const std::string head =
      " PROCEDURE \"Twice\" (\r\n"
      "   A INTEGER)\r\n"
      "RETURNS (\r\n"
      "   B INTEGER,\r\n"
      "   \"value\" BIGINT)\r\n";
  const std::string body = "  DECLARE VARIABLE X INTEGER;\r\nBEGIN B = A * 2; END;";
  EXPECT_EQ(p.AsCreateEmptyDDL(),
            "CREATE OR ALTER" + head + "AS\r\nbegin\r\n  suspend;\r\nend;");
  EXPECT_EQ(p.AsAlterDDL(), "ALTER" + head + "AS \r\n" + body);
  EXPECT_EQ(p.AsDDL(), "CREATE" + head + "AS " + body);
}

TEST_F(ProcedureDDLTest, BodyIsTrimmedAndIndentedOnlyWhenItDeclares) {
  // The last two cases mark the limit of the check: "decl" is indented and "dec" is not, so the
  // first four letters decide, in any case. Trimming comes first, which is why three leading
  // spaces before declare become exactly two.
  const struct {
    const char* stored;
    const char* rendered;
  } cases[] = {
      {"declare variable i integer; begin end", "  declare variable i integer; begin end"},
      {"DeClArE VARIABLE I INTEGER; BEGIN END", "  DeClArE VARIABLE I INTEGER; BEGIN END"},
      {"\r\n  \tBEGIN END \r\n", "BEGIN END"},
      {"\r\n   declare x integer; begin end", "  declare x integer; begin end"},
      {"decl", "  decl"},
      {"dec", "dec"},
  };
  // A new tree for each case, so that the procedures called P do not pile up in one.
  for (const auto& c : cases) {
    TMetaDatabase database;
    auto& p = database.AddChild<TMetaProcedure>(TMetaDatabase::kProcedures);
    p.SetName("P");
    p.SetSource(c.stored);
    EXPECT_EQ(p.AsAlterDDL(), std::string("ALTER PROCEDURE P\r\nAS \r\n") + c.rendered + ";")
        << c.stored;
  }
}

// Only the compiled form is kept: no text can recreate the body.
TEST_F(ProcedureDDLTest, BodyWithoutStoredSourceIsACommentSayingSo) {
  // A source of nothing but white space counts as missing. The result is an SQL comment instead of
  // an ALTER, and the name appears in it with its quotes still doubled.
  for (const char* stored : {"", " \r\n "}) {
    TMetaDatabase database;
    auto& p = database.AddChild<TMetaProcedure>(TMetaDatabase::kProcedures);
    p.SetName("\"P\"\"x\"");
    p.SetSource(stored);
    EXPECT_EQ(p.AsAlterDDL(),
              "/* Procedure \"P\"\"x\" has no stored source, only its compiled form: it "
              "cannot be recreated. */");
  }
}

TEST_F(ProcedureDDLTest, DatabaseFindsProceduresIgnoringCase) {
  auto& first = Procedure("GET_ITEMS", "BEGIN END");
  auto& second = Procedure("\"Mixed\"", "BEGIN END");
  // The addresses of both nodes are compared, so a node has to stay where it is when another one
  // is added.
  EXPECT_EQ(&database_.Procedures(1), &second);
  EXPECT_EQ(database_.FindProcName("get_items"), &first);
  // Case is ignored even inside quotes, but the quotes themselves are part of the name to look
  // for. The whole name has to match, so GET_ITEM does not find GET_ITEMS.
  EXPECT_EQ(database_.FindProcName("\"MIXED\""), &second);
  EXPECT_EQ(database_.FindProcName("GET_ITEM"), nullptr);
}

}  // namespace
}  // namespace tandelo

namespace tandelo {
namespace {

// A procedure of an external engine keeps its parameters and is declared by
// its engine and entry point; its empty form is the usual PSQL one, so that
// callers compile before the module is asked for.
TEST_F(ProcedureDDLTest, ExternalEngineProcedureIsDeclaredByItsEntryPoint) {
  auto& p = Procedure("GEN_ROWS", "");
  AddInput(p, "N", uftInteger);
  AddOutput(p, "R", uftInteger);
  // Engine first, then entry point, the reverse of their order in the statement.
  p.SetExternal({"UDR", "udrcpp_example!gen_rows"});
  const std::string head = " PROCEDURE GEN_ROWS (\r\n   N INTEGER)\r\nRETURNS (\r\n   R INTEGER)";
  // There is no source, but the entry point counts as code. Without that the ALTER text would be
  // the comment about a missing source.
  EXPECT_TRUE(p.HasCode());
  EXPECT_EQ(p.AsAlterDDL(),
            "ALTER" + head + "\r\nEXTERNAL NAME 'udrcpp_example!gen_rows' ENGINE UDR;");
  EXPECT_EQ(p.AsCreateEmptyDDL(),
            "CREATE OR ALTER" + head + "\r\nAS\r\nbegin\r\n  suspend;\r\nend;");
  // A text the engine is given comes after AS, as a string.
  p.SetSource("it's for the engine");
  // The apostrophe is doubled because the text stands in an SQL string literal. Unlike a PSQL
  // body, it is neither indented nor placed on a line of its own.
  EXPECT_EQ(p.AsDDL(), "CREATE" + head +
                           "\r\nEXTERNAL NAME 'udrcpp_example!gen_rows' ENGINE UDR "
                           "AS 'it''s for the engine';");
}

}  // namespace
}  // namespace tandelo
