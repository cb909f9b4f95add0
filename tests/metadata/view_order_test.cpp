// The views that reach a stored procedure through another view wait for its
// code, and code that reads such views waits for them: which views wait,
// the order of views and code among them, and the code the code steps then
// leave out; and the computed columns that read views created after the
// rows.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "metadata/kinds/object_kinds.h"
#include "metadata/nodes/meta_database.h"
#include "metadata/nodes/meta_function.h"
#include "metadata/nodes/meta_package.h"
#include "metadata/nodes/meta_procedure.h"
#include "metadata/nodes/meta_table.h"
#include "tests/metadata/table_test_tree.h"

namespace tandelo {
namespace {

using D = TMetaDatabase;

// A code name is a kind together with a name, so a procedure, a package and a function of the same
// name stay apart.
TCodeName Proc(std::string name) { return {D::kProcedures, std::move(name)}; }
TCodeName Pkg(std::string name) { return {D::kPackages, std::move(name)}; }
TCodeName Fn(std::string name) { return {D::kFunctions, std::move(name)}; }

// One view of a test tree, with its dependencies in both directions: `uses` and `code` are what
// the view needs, `read_by` is the code that needs the view. The tests copy these into the nodes
// by hand; no view source is parsed.
struct View {
  std::string name;
  std::vector<std::string> uses = {};  // relations
  std::vector<TCodeName> code = {};    // procedures it selects from
  std::vector<TCodeName> read_by = {};
  bool uses_index = false;
};

// Joins without blanks, as in "P,Z", and gives an empty string for no nodes, so one comparison
// checks content and order at once.
std::string Names(const auto& nodes) {
  std::string names;
  for (const auto* node : nodes) names += (names.empty() ? "" : ",") + node->Name();
  return names;
}

// The same form for the statements that a step of the given kind yields, so a step can be compared
// directly with a node list.
std::string StepNames(const TMetaDatabase& database, std::string_view kind) {
  std::string names;
  for (const TKindStatement& statement : KindStep(kind).statements(database, ddlNone))
    names += (names.empty() ? "" : ",") + statement.name;
  return names;
}

TEST(ViewOrderTest, ViewsThatReachCodeThroughAViewWaitForItsCode) {
  // All trees hold P, Q, PK and F besides the listed views. In the third case V and V2 select from
  // code directly and come early. ZB reaches P through V, so P precedes it; Q reads ZB and
  // follows; ZA reaches Q through V2 and comes last: "P,ZB,Q,ZA". Both procedures are then used
  // up, so the body step has none left, whereas the first case leaves Q to it.
  const struct {
    const char* what;
    std::vector<View> views;  // name order
    std::string before_indices;
    std::string after_indices;
    std::string after_code;
    std::string procedure_bodies;
  } cases[] = {
      {"a view over a view over P; the view over P itself is updated by P's ALTER",
       {{"V", {}, {Proc("P")}}, {"Z", {"V"}}},
       "V", "", "P,Z", "Q"},
      {"views over code or over views of tables only wait for nothing",
       {{"V", {"T"}, {Proc("P")}}, {"W", {"T"}}, {"Y", {"W"}}},
       "V,W,Y", "", "", "P,Q"},
      {"Q reads ZB, which reaches P; ZA reaches Q: not in name order",
       {{"V", {}, {Proc("P")}}, {"V2", {}, {Proc("Q")}}, {"ZA", {"V2"}},
        {"ZB", {"V"}, {}, {Proc("Q")}}},
       "V,V2", "", "P,ZB,Q,ZA", ""},
      {"a packaged procedure waits with its package; a view over a waiting view waits",
       {{"VP", {}, {Pkg("PK")}}, {"ZP", {"VP"}}, {"ZZ", {"ZP"}, {}, {Fn("F")}}},
       "VP", "", "PK,ZP,ZZ", "P,Q"},
      {"a view that names an index and waits for code comes once, after the code",
       {{"V", {}, {Proc("P")}}, {"W", {"T"}, {}, {}, true}, {"Z", {"V", "W"}}},
       "V", "W", "P,Z", "Q"},
      {"a circle Firebird cannot hold (P reads Z, Z reaches P) gives each once",
       {{"V", {}, {Proc("P")}}, {"Z", {"V"}, {}, {Proc("P")}}},
       "V", "", "P,Z", "Q"},
  };
  for (const auto& c : cases) {
    TMetaDatabase database;
    for (const char* name : {"P", "Q"}) {
      auto& procedure = database.AddChild<TMetaProcedure>(D::kProcedures);
      procedure.SetName(name);
      // Both procedures get a body, so that whichever is not among the waiting views has something
      // to give in the body step.
      procedure.SetSource("begin end");
    }
    database.AddChild<TMetaPackage>(D::kPackages).SetName("PK");
    database.Packages(0).SetBodySource("begin end");
    database.AddChild<TMetaFunction>(D::kFunctions).SetName("F");
    // Added in the order of the case, which is name order; a result in another order therefore
    // comes from the dependencies.
    for (const View& v : c.views) {
      auto& view = database.AddChild<TMetaView>(D::kViews);
      view.SetName(v.name);
      for (const std::string& used : v.uses) view.AddUse(used);
      for (const TCodeName& code : v.code) view.AddCodeUse(code);
      for (const TCodeName& code : v.read_by) view.AddReader(code);
      view.SetUsesIndex(v.uses_index);
    }
    // The three lists divide the views: a view must not turn up in two of them. In the fifth case
    // Z reads W, which names an index, and also reaches P through V; it is expected after the code
    // and not after the indices.
    EXPECT_EQ(Names(database.ViewsBeforeIndices()), c.before_indices) << c.what;
    EXPECT_EQ(Names(database.ViewsAfterIndices()), c.after_indices) << c.what;
    EXPECT_EQ(Names(database.ViewsAfterCode()), c.after_code) << c.what;
    // The step has to give the same names in the same order as the node list it is built on, views
    // and code mixed.
    EXPECT_EQ(StepNames(database, "views after code"), c.after_code) << c.what;
    EXPECT_EQ(StepNames(database, "procedure bodies"), c.procedure_bodies) << c.what;
    // The package's body is given once, in one of the two steps.
    EXPECT_EQ(StepNames(database, "package bodies").empty(),
              c.after_code.find("PK") != std::string::npos)
        << c.what;
    // F stays in its own step in all the cases, even in the one where it reads the waiting view
    // ZZ.
    EXPECT_EQ(StepNames(database, "function bodies"), "F") << c.what;
  }
}

// A computed column gets its expression with the tables when what it reads
// exists by then, after every view when it reads a view created after the
// rows.
TEST(ViewOrderTest, ComputedColumnsThatReadLateViewsWaitForThem) {
  TMetaDatabase database;
  database.AddChild<TMetaProcedure>(D::kProcedures).SetName("P");
  TMetaTable& table = test::AddTable(database, "T", {"ID"});
  // One view for each situation: V selects from P directly and comes early, V_PLAN names an index
  // and comes after the rows, and Z reaches P through V and waits for the code.
  for (const View& v : std::vector<View>{{"V", {"T"}, {Proc("P")}},
                                         {"V_PLAN", {"T"}, {}, {}, true},
                                         {"Z", {"V"}}}) {
    auto& view = database.AddChild<TMetaView>(D::kViews);
    view.SetName(v.name);
    for (const std::string& used : v.uses) view.AddUse(used);
    for (const TCodeName& code : v.code) view.AddCodeUse(code);
    view.SetUsesIndex(v.uses_index);
  }
  // No node is called U. A relation that is not a late view holds nothing back, so C_U is expected
  // with the tables.
  for (const char* read : {"U", "V", "V_PLAN", "Z"}) {
    TMetaTableField& column = test::AddColumn(table, std::string("C_") + read);
    column.SetComputedSource(std::string("((select count(*) from ") + read + "))");
    // What the column reads is recorded separately from its expression; these entries are what
    // links it to a view.
    column.AddComputedRead(read);
  }
  // A computed column that reads no relation is in neither of the two lists below.
  test::AddColumn(table, "PLAIN").SetComputedSource("(ID + 1)");
  EXPECT_EQ(Names(database.ComputedFieldsAfterTables()), "C_U,C_V");
  EXPECT_EQ(Names(database.ComputedFieldsAfterViews()), "C_V_PLAN,C_Z");
  // The step names a column together with its table, unlike the plain node names above.
  EXPECT_EQ(StepNames(database, "computed fields after views"), "T.C_V_PLAN,T.C_Z");
}

}  // namespace
}  // namespace tandelo
