// Stored code (view texts, routine and trigger bodies, package parts,
// checks, defaults, computed and index expressions) as the copy writes it:
// for a server of the source's version as stored; for Firebird 4 reading
// what Firebird 3 stored, with every bare word Firebird 4 reserves (and
// Firebird 3 did not) delimited; in dialect 1, which delimits nothing, as
// stored again.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "metadata/nodes/meta_constraint.h"
#include "metadata/nodes/meta_database.h"
#include "metadata/nodes/meta_database_trigger.h"
#include "metadata/nodes/meta_field.h"
#include "metadata/nodes/meta_function.h"
#include "metadata/nodes/meta_package.h"
#include "metadata/nodes/meta_procedure.h"
#include "metadata/nodes/meta_table.h"
#include "metadata/nodes/meta_trigger.h"
#include "tests/metadata/table_test_tree.h"

namespace tandelo {
namespace {

using test::AddColumn;
using test::AddTable;

// The statement is a callable, not a string, because the tests set the versions and the dialect
// first and only then have it written. The two texts are parts to look for in the statement, not
// whole statements.
struct CodeCase {
  const char* object;
  std::function<std::string()> text;  // the statement the copy writes
  const char* stored;                 // the code in it, as Firebird 3 stored it
  const char* for_firebird4;          // the same code as written for Firebird 4
};

// One object of every kind that carries code, each with code that uses
// WINDOW, LOCAL and BINARY as names.
class StoredCodeDDLTest : public ::testing::Test {
 protected:
  // Object names are set in node form, already delimited where they need it, and do not depend on
  // the reader. What the tests watch is the code, which is stored with its words bare.
  StoredCodeDDLTest() : table_(AddTable(database_, "\"WINDOW\"")) {
    // The leading word is stored in lower case and expected as DEFAULT, while binary after it
    // keeps its case when the code stays as stored.
    AddColumn(table_, "\"LOCAL\"").SetDefaultSource("default binary");
    auto& computed = AddColumn(table_, "C", uftInteger);
    computed.SetComputedSource("(local + 1)");

    auto& domain = database_.AddChild<TMetaDomain>(TMetaDatabase::kDomains);
    domain.SetName("D_LOCAL");
    domain.SetFieldType(uftInteger);
    domain.SetDefaultSource("DEFAULT window");
    domain.SetValidationSource("check (value <> local)");

    auto& index = table_.AddChild<TMetaIndex>(TMetaTable::kIndices);
    index.SetName("IX_LOCAL");
    index.SetExpression("(local * 2)");

    auto& check = table_.AddChild<TMetaCheck>(TMetaTable::kChecks);
    check.SetName("CK_BINARY");
    check.SetConstraint("check (binary >= 0)");

    auto& trigger = table_.AddChild<TMetaTrigger>(TMetaTable::kTriggers);
    trigger.SetName("TR_WINDOW");
    trigger.SetTriggerType(1);
    trigger.SetSource("as begin new.binary = 0; end");

    auto& view = database_.AddChild<TMetaView>(TMetaDatabase::kViews);
    view.SetName("V_WINDOW");
    // The last window is a string literal. It must come out unchanged even when the same word
    // before it, as a column and as a table, is delimited.
    view.SetSource("select window from window where local <> 'window'");

    auto& procedure = database_.AddChild<TMetaProcedure>(TMetaDatabase::kProcedures);
    procedure.SetName("P_LOCAL");
    procedure.SetSource("begin binary = local; end");
    auto& input = procedure.AddChild<TMetaProcInField>(TMetaProcedure::kInputFields);
    input.SetName("\"LOCAL\"");
    input.SetFieldType(uftInteger);
    // A procedure parameter's default is stored with "=" but written with DEFAULT: "= window"
    // becomes "DEFAULT window". The function argument below keeps its "=", so the two cases expect
    // different openings for the same kind of source.
    input.SetDefaultSource("= window");

    auto& function = database_.AddChild<TMetaFunction>(TMetaDatabase::kFunctions);
    function.SetName("F_LOCAL");
    function.SetSource("begin return local; end");
    auto& argument = function.AddChild<TMetaFunctionArgument>(TMetaFunction::kArguments);
    argument.SetName("\"LOCAL\"");
    argument.SetFieldType(uftInteger);
    argument.SetDefaultSourceText("= binary");
    // The result is an argument node in a list of its own. It has a type but no name.
    function.AddChild<TMetaFunctionArgument>(TMetaFunction::kResult).SetFieldType(uftInteger);

    auto& package = database_.AddChild<TMetaPackage>(TMetaDatabase::kPackages);
    package.SetName("PK_LOCAL");
    package.SetHeaderSource("begin procedure window; end");
    package.SetBodySource("begin procedure window as begin end end");

    auto& connect = database_.AddChild<TMetaDatabaseTrigger>(TMetaDatabase::kDatabaseTriggers);
    connect.SetName("TR_CONNECT");
    connect.SetType(8192);
    connect.SetSource("as declare local integer; begin local = 1; end");
  }

  std::vector<CodeCase> Cases() {
    // The positions follow the order in which the constructor adds the columns: 0 is LOCAL with
    // its default, 1 is the computed C. A column added before them would make these cases read the
    // wrong one.
    TMetaTableField& column = table_.Fields(0);
    TMetaTableField& computed = table_.Fields(1);
    // Several cases write the same statement and look for different parts of it: a domain's
    // default and its check, a procedure's body and its parameter. One part rewritten and the
    // other forgotten then fails under its own name. A new kind of node that carries code needs an
    // object in the constructor and a row here.
    return {
        {"column default", [&] { return column.AsDDL(); }, "DEFAULT binary",
         "DEFAULT \"BINARY\""},
        {"computed column", [&] { return computed.AsComputedDDL(); }, "(local + 1)",
         "(\"LOCAL\" + 1)"},
        {"domain default", [&] { return database_.Domains(0).AsDDL(); }, "DEFAULT window",
         "DEFAULT \"WINDOW\""},
        {"domain check", [&] { return database_.Domains(0).AsDDL(); }, "check (value <> local)",
         "check (value <> \"LOCAL\")"},
        {"index", [&] { return table_.Indices(0).AsDDL(); }, "(local * 2)", "(\"LOCAL\" * 2)"},
        {"check", [&] { return table_.Checks(0).AsDDL(); }, "check (binary >= 0)",
         "check (\"BINARY\" >= 0)"},
        {"trigger", [&] { return table_.Triggers(0).AsDDL(); }, "new.binary = 0",
         "new.\"BINARY\" = 0"},
        {"view", [&] { return database_.Views(0).AsDDL(); },
         "select window from window where local <> 'window'",
         "select \"WINDOW\" from \"WINDOW\" where \"LOCAL\" <> 'window'"},
        {"procedure", [&] { return database_.Procedures(0).AsAlterDDL(); },
         "begin binary = local; end", "begin \"BINARY\" = \"LOCAL\"; end"},
        {"procedure parameter", [&] { return database_.Procedures(0).AsAlterDDL(); },
         "DEFAULT window", "DEFAULT \"WINDOW\""},
        {"function", [&] { return database_.Functions(0).AsAlterDDL(); },
         "begin return local; end", "begin return \"LOCAL\"; end"},
        {"function argument", [&] { return database_.Functions(0).AsAlterDDL(); },
         "= binary", "= \"BINARY\""},
        {"package header", [&] { return database_.Packages(0).AsDDL(); },
         "begin procedure window; end", "begin procedure \"WINDOW\"; end"},
        {"package body", [&] { return database_.Packages(0).AsBodyDDL(); },
         "begin procedure window as begin end end",
         "begin procedure \"WINDOW\" as begin end end"},
        {"database trigger", [&] { return database_.DatabaseTriggers(0).AsDDL(); },
         "declare local integer; begin local = 1; end",
         "declare \"LOCAL\" integer; begin \"LOCAL\" = 1; end"},
    };
  }

  // Must stay declared before table_: members are initialised in the order of declaration, and
  // table_ is bound to a node that AddTable puts into this database.
  TMetaDatabase database_;
  TMetaTable& table_;
};

TEST_F(StoredCodeDDLTest, Firebird4ReadsFirebird3sCodeWithItsNewWordsDelimited) {
  // Both versions are needed. The catalogue's tells which words were still plain names when the
  // code was stored, the reader's which of them are reserved now; from 3 to 4 that covers WINDOW,
  // LOCAL and BINARY.
  database_.SetCatalogueMajorVersion(3);
  database_.SetReaderMajorVersion(4);
  for (const CodeCase& c : Cases()) {
    const std::string text = c.text();
    // Looks for the part only, so the layout of the statement around it can change without
    // touching these cases.
    EXPECT_NE(text.find(c.for_firebird4), std::string::npos) << c.object << ":\n" << text;
  }
}

TEST_F(StoredCodeDDLTest, CodeStaysAsStoredForItsOwnVersionAndInDialect1) {
  struct Setting {
    int catalogue, reader, dialect;
  };
  // The first two settings have a reader of the source's own version, so no word has become
  // reserved in between. The third has the same 3 to 4 step that delimits words in the test above;
  // there dialect 1 alone must stop it.
  for (const Setting s : {Setting{3, 3, 3}, Setting{4, 4, 3}, Setting{3, 4, 1}}) {
    database_.SetCatalogueMajorVersion(s.catalogue);
    database_.SetReaderMajorVersion(s.reader);
    database_.SetSqlDialect(s.dialect);
    // The same tree is written again under each setting, so a statement has to follow the
    // database's current versions and dialect, not those of an earlier call.
    for (const CodeCase& c : Cases()) {
      const std::string text = c.text();
      // Finding the stored form also rules out delimiting in that place: "(local + 1)" does not
      // occur in a statement that holds "(\"LOCAL\" + 1)".
      EXPECT_NE(text.find(c.stored), std::string::npos)
          << c.object << ", " << s.catalogue << " to " << s.reader << " in dialect "
          << s.dialect << ":\n"
          << text;
    }
  }
}

}  // namespace
}  // namespace tandelo
