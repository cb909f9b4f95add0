// The fill order of a copy into an existing schema: tables after what they
// reference, keys deferred where references close a circle, and the circles
// no deferred key can break.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "db/database_error.h"
#include "metadata/orders/pump_order.h"
#include "tests/metadata/table_test_tree.h"

namespace tandelo {
namespace {

using test::AddColumn;

// A table of the test schema: ID (its primary key unless `keyless`) and one
// column per reference, "<referenced table>_ID", NOT NULL when asked.
struct Reference {
  int table;
  bool not_null = false;
};
struct TableShape {
  std::string name;
  std::vector<Reference> references;
  bool keyless = false;
};

void Build(TMetaDatabase& database, const std::vector<TableShape>& shapes) {
  for (const TableShape& shape : shapes) {
    TMetaTable& table = test::AddTable(database, shape.name, {"ID"});
    if (!shape.keyless) table.AddChild<TMetaPrimary>(TMetaTable::kPrimary).AddField(0);
    for (const Reference& reference : shape.references)
      AddColumn(table, shapes[static_cast<size_t>(reference.table)].name + "_ID")
          .SetNotNull(reference.not_null);
  }
  for (size_t t = 0; t < shapes.size(); ++t) {
    for (size_t r = 0; r < shapes[t].references.size(); ++r) {
      auto& key = database.Tables(static_cast<int>(t))
                      .AddChild<TMetaForeign>(TMetaTable::kForeign);
      key.SetName("FK_" + shapes[t].name + "_" + std::to_string(r));
      key.SetForTable(shapes[t].references[r].table);
      key.AddField(static_cast<int32_t>(r + 1));
      key.AddForField(0);
    }
  }
}

// "A,B,C / Foreign key FK_A_0": the fill order, then what is filled in last.
std::string Plan(const TMetaDatabase& database) {
  const TPumpOrder order = BuildPumpOrder(database);
  std::string text;
  for (const TMetaTable* table : order.tables) text += (text.empty() ? "" : ",") + table->Name();
  text += " /";
  for (const TDeferredColumns& columns : order.deferred) text += " " + columns.label;
  return text;
}

TEST(PumpOrderTest, TablesFollowWhatTheyReferenceAndCirclesAreBrokenByNullableKeys) {
  const struct {
    const char* what;
    std::vector<TableShape> schema;
    std::string plan;
  } cases[] = {
      {"no circle: the dependency order, nothing deferred",
       {{"A", {{2}}}, {"B", {}}, {"C", {{1}}}, {"D", {{0}}}},
       "B,C,A,D /"},
      {"a reference to itself is deferred",
       {{"A", {}}, {"TREE", {{1}, {0}}}},
       "A,TREE / Foreign key FK_TREE_0"},
      {"a NOT NULL reference to itself keeps the rows in key order",
       {{"TREE", {{0, true}}}},
       "TREE /"},
      {"two tables: the first whose references may be empty is deferred",
       {{"DEPARTMENT", {{1}}}, {"EMPLOYEE", {{0, true}}}},
       "DEPARTMENT,EMPLOYEE / Foreign key FK_DEPARTMENT_0"},
      {"the NOT NULL side is kept, the other deferred",
       {{"A", {{1, true}}}, {"B", {{0}}}},
       "B,A / Foreign key FK_B_0"},
      {"a table that only depends on the circle is not deferred",
       {{"A", {{1}}}, {"B", {{0}}}, {"C", {{0}}}, {"AA", {{1}}}},
       "A,B,C,AA / Foreign key FK_A_0"},
      {"three tables round a circle",
       {{"A", {{1}}}, {"B", {{2}}}, {"C", {{0}}}},
       "A,C,B / Foreign key FK_A_0"},
      {"a table without a primary key cannot be found again: the other side",
       {{"A", {{1}}, true}, {"B", {{0}}}},
       "B,A / Foreign key FK_B_0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TMetaDatabase database;
    Build(database, c.schema);
    EXPECT_EQ(Plan(database), c.plan);
  }
}

TEST(PumpOrderTest, ColumnsOtherTablesChecksReadAreFilledInAfterTheKeys) {
  TMetaDatabase database;
  // ORDERS references CUSTOMER, and ORDERS' checks read CUSTOMER's columns.
  Build(database, {{"CUSTOMER", {}}, {"ORDERS", {{0, true}}}});
  TMetaTable& customer = database.Tables(0);
  // Held by address: the names passed are temporaries, which a reference
  // bound to the result would seem to outlive.
  const TMetaTableField* on_hold = &AddColumn(customer, "ON_HOLD");
  TMetaTableField* credit = &AddColumn(customer, "CREDIT");
  credit->SetNotNull(true);
  const TPumpOrder order = BuildPumpOrder(database, {&customer.Fields(0), on_hold, credit});
  // Only the column that may be empty and is no part of the primary key.
  ASSERT_EQ(order.deferred.size(), 1u);
  EXPECT_EQ(order.deferred[0].label, "Column CUSTOMER.ON_HOLD");
  EXPECT_EQ(order.deferred[0].table, &customer);
}

TEST(PumpOrderTest, CircleNoKeyCanBreakNamesItsTables) {
  const struct {
    std::vector<TableShape> schema;
    std::string tables;
  } cases[] = {
      // Both references NOT NULL; C only depends on the circle.
      {{{"A", {{1, true}}}, {"B", {{0, true}}}, {"C", {{0}}}, {"FREE", {}}}, "A, B"},
      // Nullable, but neither table has a key to find its rows again.
      {{{"A", {{1}}, true}, {"B", {{0}}, true}}, "A, B"},
  };
  for (const auto& c : cases) {
    TMetaDatabase database;
    Build(database, c.schema);
    try {
      BuildPumpOrder(database);
      ADD_FAILURE() << "no cycle error for " << c.tables;
    } catch (const EDatabaseError& error) {
      EXPECT_STREQ(error.what(),
                   ("Cycle detected, I can't do anything for bad databases designers :-)\r\n"
                    "Tables on the cycle: " + c.tables)
                       .c_str());
    }
  }
}

}  // namespace
}  // namespace tandelo
