// Tables in foreign-key dependency order: placement by passes, references to
// the table itself, cycles, and building the order once.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "db/database_error.h"
#include "tests/metadata/table_test_tree.h"

namespace tandelo {
namespace {

using test::AddForeignKey;
using test::AddTable;

std::string Order(TMetaDatabase& database) {
  std::string names;
  for (int i = 0; i < database.SortedTablesCount(); ++i) {
    if (i > 0) names += ",";
    names += database.SortedTables(i).Name();
  }
  return names;
}

std::string CycleError(TMetaDatabase& database) {
  try {
    database.SortedTablesCount();
  } catch (const EDatabaseError& error) {
    EXPECT_EQ(error.GDSCode(), 0);
    return error.what();
  }
  return "no error";
}

// Tables named by one letter each, with the tables their keys reference.
struct Schema {
  std::string table;
  std::vector<int> references;
};

void Build(TMetaDatabase& database, const std::vector<Schema>& schema) {
  for (const Schema& entry : schema) AddTable(database, entry.table, {"ID"});
  for (int i = 0; i < static_cast<int>(schema.size()); ++i)
    for (int referenced : schema[i].references)
      AddForeignKey(database.Tables(i), "FK_" + std::to_string(i), referenced);
}

TEST(TableOrderTest, ReferencedTablesComeFirst) {
  const struct {
    std::vector<Schema> schema;
    std::string order;
  } cases[] = {
      // A references C, C references B, D references A, E only itself.
      {{{"A", {2}}, {"B", {}}, {"C", {1}}, {"D", {0}}, {"E", {4}}},
       "B,C,E,A,D"},
      // No foreign keys: the table list order.
      {{{"C", {}}, {"A", {}}, {"B", {}}}, "C,A,B"},
      // A key on itself only: pending, then placed at its turn in pass 1.
      {{{"A", {0}}, {"B", {}}}, "B,A"},
      {{{"A", {}}, {"B", {1}}, {"C", {0}}}, "A,B,C"},
      // Made ready by a table placed earlier in the same pass.
      {{{"A", {}}, {"B", {0}}, {"C", {1}}, {"D", {2, 0}}}, "A,B,C,D"},
      // Made ready only in a later pass.
      {{{"A", {1}}, {"B", {2}}, {"C", {}}}, "C,B,A"},
      // Several keys: all referenced tables must be placed.
      {{{"A", {1, 2}}, {"B", {}}, {"C", {3}}, {"D", {}}}, "B,D,C,A"},
      {{}, ""},
  };
  for (const auto& c : cases) {
    TMetaDatabase database;
    Build(database, c.schema);
    EXPECT_EQ(Order(database), c.order);
  }
}

TEST(TableOrderTest, CycleIsReportedAndTriedAgainOnNextUse) {
  TMetaDatabase database;
  // A and B reference each other; C is free; D depends on the cycle.
  Build(database, {{"A", {1}}, {"B", {0}}, {"C", {}}, {"D", {0}}});
  const std::string message =
      "Cycle detected, I can't do anything for bad databases designers :-)";
  EXPECT_EQ(CycleError(database), message);
  // Only C was placed, so the count differs and the next use sorts again.
  EXPECT_EQ(CycleError(database), message);
  EXPECT_THROW(database.SortedTables(0), EDatabaseError);

  // Once the cycle is gone the order is built.
  database.Tables(1).Foreign(0).SetForTable(2);
  EXPECT_EQ(Order(database), "C,B,A,D");
}

TEST(TableOrderTest, OrderIsBuiltOnceWhileTheTableCountStays) {
  TMetaDatabase database;
  Build(database, {{"A", {1}}, {"B", {}}});
  EXPECT_EQ(Order(database), "B,A");
  // A change the order would show, with the same number of tables: the
  // kept order is served.
  database.Tables(0).Foreign(0).SetForTable(0);
  AddForeignKey(database.Tables(1), "FK_B", 0);
  EXPECT_EQ(Order(database), "B,A");
  // A new table makes the counts differ: the order is built again.
  AddTable(database, "C", {"ID"});
  EXPECT_EQ(Order(database), "C,A,B");
}

TEST(TableOrderTest, PositionsOutsideTheOrderAreRefused) {
  TMetaDatabase database;
  Build(database, {{"A", {}}, {"B", {}}});
  for (int position : {2, -1}) {
    try {
      database.SortedTables(position);
      ADD_FAILURE() << "no error for " << position;
    } catch (const EDatabaseError& error) {
      EXPECT_EQ(error.what(), "Indice de liste hors limites (" +
                                  std::to_string(position) + ")");
    }
  }
}

}  // namespace
}  // namespace tandelo
