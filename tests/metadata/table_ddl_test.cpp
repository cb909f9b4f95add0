// CREATE TABLE and RECREATE VIEW texts, what a table's and a view's full
// text appends, and the column look-ups the key loaders rely on.
#include "metadata/nodes/meta_table.h"

#include <functional>
#include <stdexcept>

#include <gtest/gtest.h>

#include "db/database_error.h"
#include "metadata/nodes/meta_trigger.h"
#include "tests/metadata/table_test_tree.h"

namespace tandelo {
namespace {

using test::AddColumn;
using test::AddTable;

// Checks the texts and look-ups of schema trees built by hand in memory, with no connection to a
// server. Each test starts from an empty TMetaDatabase, adds nodes through the table_test_tree
// helpers or AddChild, and compares whole strings, so spacing and CR LF count. Failing look-ups go
// through ErrorOf, which puts the exception's type before its message and so pins both in one
// comparison. Its handlers are tried in order, so an EDatabaseError keeps its own prefix even
// where it is also a runtime_error; exceptions of other types escape and fail the test.
std::string ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const EDatabaseError& error) {
    return std::string("EDatabaseError: ") + error.what();
  } catch (const std::runtime_error& error) {
    return std::string("runtime_error: ") + error.what();
  }
  return "no error";
}

TEST(TableDDLTest, CreateTableHasOneColumnPerLine) {
  TMetaDatabase database;
  auto& table = AddTable(database, "\"ORDER\"");
  AddColumn(table, "ID").SetNotNull(true);
  auto& name = AddColumn(table, "\"Name\"", uftVarchar);
  name.SetLength(30);
  // The parentheses in the output come from the source itself; the type is AddColumn's default,
  // INTEGER.
  AddColumn(table, "TOTAL").SetComputedSource("(ID * 2)");
  EXPECT_EQ(table.AsDDLNode(),
            "CREATE TABLE \"ORDER\" (\r\n"
            "   ID INTEGER NOT NULL,\r\n"
            "   \"Name\" VARCHAR(30),\r\n"
            "   TOTAL INTEGER COMPUTED BY (ID * 2)\r\n"
            ");");
}

TEST(TableDDLTest, TableWithoutColumns) {
  TMetaDatabase database;
  // The line end after the opening parenthesis is written even when no column follows.
  EXPECT_EQ(AddTable(database, "EMPTY").AsDDL(), "CREATE TABLE EMPTY (\r\n);");
}

TEST(TableDDLTest, FullTextAppendsTheListsInCreationOrder) {
  TMetaDatabase database;
  AddTable(database, "P", {"ID"});
  auto& table = AddTable(database, "T", {"ID", "P_ID"});
  // The lists are filled in the exact reverse of the expected order, trigger first and primary key
  // last, so insertion order cannot pass for the rendering order.
  auto& trigger = table.AddChild<TMetaTrigger>(TMetaTable::kTriggers);
  trigger.SetName("T_BI");
  auto& check = table.AddChild<TMetaCheck>(TMetaTable::kChecks);
  // An INTEG_ name is one the engine makes up, so the text leaves out the CONSTRAINT clause, here
  // and for the primary key; UQ_T and FK_T keep theirs.
  check.SetName("INTEG_3");
  check.SetConstraint("CHECK (ID > 0)");
  test::AddForeignKey(table, "FK_T", 0);
  auto& index = table.AddChild<TMetaIndex>(TMetaTable::kIndices);
  index.SetName("IX_T");
  // Fields are positions in the table's column list: 1 is P_ID, 0 is ID.
  index.AddField(1);
  auto& unique = table.AddChild<TMetaUnique>(TMetaTable::kUniques);
  unique.SetName("UQ_T");
  unique.AddField(1);
  auto& primary = table.AddChild<TMetaPrimary>(TMetaTable::kPrimary);
  primary.SetName("INTEG_1");
  primary.AddField(0);

  const std::string create =
      "CREATE TABLE T (\r\n   ID INTEGER,\r\n   P_ID INTEGER\r\n);";
  const std::string text = table.AsDDL();
  // Searching backwards from position 0 makes this a starts-with test. It must stop the test on
  // failure, as the substr below relies on that prefix.
  ASSERT_EQ(text.rfind(create, 0), 0u) << text;
  EXPECT_EQ(text.substr(create.size()),
            "\r\nALTER TABLE T ADD PRIMARY KEY (ID);"
            "\r\nALTER TABLE T ADD CONSTRAINT UQ_T UNIQUE (P_ID);"
            "\r\nCREATE INDEX IX_T ON T (P_ID);"
            "\r\nALTER TABLE T ADD CONSTRAINT FK_T FOREIGN KEY (ID) "
            "REFERENCES P (ID);"
            "\r\nALTER TABLE T ADD CHECK (ID > 0);"
            "\r\n" + trigger.AsDDL());
  // The node text is the table alone.
  EXPECT_EQ(table.AsDDLNode(), create);
}

TEST(TableDDLTest, ViewListsColumnNamesAndItsSource) {
  TMetaDatabase database;
  auto& view = database.AddChild<TMetaView>(TMetaDatabase::kViews);
  view.SetName("\"Big orders\"");
  view.SetSource("select ID, \"Name\" from \"ORDER\" where TOTAL > 100");
  for (const char* name : {"ID", "\"Name\""}) {
    auto& column = view.AddChild<TMetaField>(TMetaView::kFields);
    column.SetName(name);
    // The type is set but does not show: the view's column list holds names only.
    column.SetFieldType(uftInteger);
  }
  EXPECT_EQ(view.AsDDLNode(),
            "RECREATE VIEW \"Big orders\" (\r\n"
            "   ID,\r\n"
            "   \"Name\"\r\n"
            ")\r\nAS\r\n"
            "select ID, \"Name\" from \"ORDER\" where TOTAL > 100\r\n;");

  // Triggers follow; grants are not part of the view's text.
  auto& trigger = view.AddChild<TMetaTrigger>(TMetaView::kTriggers);
  trigger.SetName("V_BI");
  EXPECT_EQ(view.AsFullDDL(), view.AsDDLNode() + "\r\n" + trigger.AsDDL());
}

TEST(TableDDLTest, ViewWithoutColumns) {
  TMetaDatabase database;
  auto& view = database.AddChild<TMetaView>(TMetaDatabase::kViews);
  view.SetName("V");
  view.SetSource("select 1 from RDB$DATABASE");
  EXPECT_EQ(view.AsDDL(),
            "RECREATE VIEW V (\r\n)\r\nAS\r\nselect 1 from RDB$DATABASE\r\n;");
}

TEST(TableDDLTest, FindFieldIndexQuotesTheCatalogueName) {
  TMetaDatabase database;
  // In the last name the doubled inner quotes stand for one quote each, so its catalogue name is
  // Name with quotes around it.
  auto& table = AddTable(database, "T",
                         {"ID", "\"TYPE\"", "\"Name\"", "N", "\"\"\"Name\"\"\""});
  EXPECT_EQ(table.FindFieldIndex("ID"), 0);
  EXPECT_EQ(table.FindFieldIndex("TYPE"), 1);
  EXPECT_EQ(table.FindFieldIndex("Name"), 2);
  // A catalogue name in double quotes is a column of its own.
  EXPECT_EQ(table.FindFieldIndex("\"Name\""), 4);
  // NAME needs no quotes and stays NAME, which differs from the node "Name"; the message repeats
  // the name as it was passed.
  EXPECT_EQ(ErrorOf([&] { table.FindFieldIndex("NAME"); }),
            "EDatabaseError: Le champ \"NAME\" n'existe pas.");
  EXPECT_EQ(ErrorOf([&] { table.FindFieldIndex("n"); }),
            "EDatabaseError: Le champ \"n\" n'existe pas.");
}

TEST(TableDDLTest, FindFieldNameComparesNodeNamesExactly) {
  TMetaDatabase database;
  auto& table = AddTable(database, "T", {"ID", "\"TYPE\""});
  EXPECT_EQ(&table.FindFieldName("\"TYPE\""), &table.Fields(1));
  EXPECT_EQ(ErrorOf([&] { table.FindFieldName("TYPE"); }),
            "EDatabaseError: Field not found.");
  EXPECT_EQ(ErrorOf([&] { table.FindFieldName("id"); }),
            "EDatabaseError: Field not found.");
}

TEST(TableDDLTest, DatabaseLookUpsOfTablesViewsAndDomains) {
  TMetaDatabase database;
  AddTable(database, "CUSTOMER");
  AddTable(database, "\"ORDER\"");
  auto& view = database.AddChild<TMetaView>(TMetaDatabase::kViews);
  view.SetName("V_ALL");
  auto& domain = database.AddChild<TMetaDomain>(TMetaDatabase::kDomains);
  domain.SetName("\"d_x\"");

  EXPECT_EQ(database.FindTableIndex("ORDER"), 1);
  // This look-up expects the catalogue name, so the quotes count as part of it; the message adds
  // its own pair around them.
  EXPECT_EQ(ErrorOf([&] { database.FindTableIndex("\"ORDER\""); }),
            "runtime_error: Table \"\"ORDER\"\" not found.");
  EXPECT_EQ(ErrorOf([&] { database.FindTableIndex("customer"); }),
            "runtime_error: Table \"customer\" not found.");
  // FindTableName and FindViewName take node names, ignore case and give null on a miss instead of
  // throwing.
  EXPECT_EQ(database.FindTableName("customer"), &database.Tables(0));
  EXPECT_EQ(database.FindTableName("\"order\""), &database.Tables(1));
  EXPECT_EQ(database.FindTableName("ORDER"), nullptr);
  EXPECT_EQ(database.FindViewName("v_all"), &view);
  EXPECT_EQ(database.FindViewName("CUSTOMER"), nullptr);

  // Unlike FindTableIndex, this one takes the node form, quotes included.
  EXPECT_EQ(database.FindDomainIndex("\"d_x\""), 0);
  EXPECT_EQ(ErrorOf([&] { database.FindDomainIndex("d_x"); }),
            "runtime_error: Domain d_x not found.");
  EXPECT_EQ(database.FindDomainName("\"D_X\""), &domain);
  EXPECT_EQ(database.FindDomainName("D_X"), nullptr);
}

}  // namespace
}  // namespace tandelo
