// How the rows of the key, index, foreign-key and check queries become
// nodes: grouping consecutive rows of one name, column positions and flags,
// names into node form, index order and flags, and failing look-ups.
#include "metadata/nodes/meta_constraint.h"

#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "db/database_error.h"
#include "tests/metadata/table_test_tree.h"

namespace tandelo {
namespace {

using test::AddTable;

// Gives the key's columns as positions in its table, in key order. Columns are matched by address,
// so the result also proves that the key refers to the table's own nodes; a foreign column would
// simply be absent from the result.
std::vector<int> Positions(const TMetaConstraint& key) {
  std::vector<int> positions;
  for (int i = 0; i < key.FieldsCount(); ++i) {
    const TMetaTableField& field = key.Fields(i);
    const TMetaTable& table = key.Table();
    for (int p = 0; p < table.FieldsCount(); ++p)
      if (&table.Fields(p) == &field) positions.push_back(p);
  }
  return positions;
}

// Columns of "ORDER" by position: ID 0, "VALUE" 1, M_ID 2, M_CODE 3, NOTE 4. The rows in the tests
// carry bare names, as in VALUE, and the load has to find the quoted node for them.
class ConstraintRowsTest : public ::testing::Test {
 protected:
  ConstraintRowsTest()
      : master_(AddTable(database_, "MASTER", {"ID", "\"Code\""})),
        detail_(AddTable(database_, "\"ORDER\"",
                         {"ID", "\"VALUE\"", "M_ID", "M_CODE", "NOTE"})) {}

  TMetaDatabase database_;
  TMetaTable& master_;
  TMetaTable& detail_;
};

TEST_F(ConstraintRowsTest, PrimaryKeyFromAllItsSegments) {
  // Each row is one column of the key: constraint, column, index and a last number that is 1 for a
  // descending index. The order of the rows is the order of the key, so VALUE before ID gives {1,
  // 0}.
  const std::vector<TKeyRow> rows = {
      {"INTEG_12", "VALUE", "RDB$PRIMARY5", 1},
      {"INTEG_12", "ID", "RDB$PRIMARY5", 1},
  };
  auto& key = detail_.AddChild<TMetaPrimary>(TMetaTable::kPrimary);
  key.LoadPrimary(rows);
  EXPECT_EQ(key.Name(), "INTEG_12");
  EXPECT_EQ(Positions(key), (std::vector<int>{1, 0}));
  EXPECT_EQ(key.IndexName(), "RDB$PRIMARY5");
  EXPECT_EQ(key.Order(), ioDescending);
  // Loading a key also marks its columns in the table; the columns outside it stay unmarked.
  EXPECT_TRUE(detail_.Fields(0).FieldInfos().Contains(fiPrimary));
  EXPECT_TRUE(detail_.Fields(1).FieldInfos().Contains(fiPrimary));
  EXPECT_FALSE(detail_.Fields(2).FieldInfos().Contains(fiPrimary));
  EXPECT_EQ(key.AsDDL(), "ALTER TABLE \"ORDER\" ADD PRIMARY KEY (\"VALUE\", ID);");
}

TEST_F(ConstraintRowsTest, ConsecutiveUniqueRowsMakeOneConstraint) {
  // A change of name from one row to the next starts a new constraint, so four rows make two. The
  // rows of one constraint must therefore arrive together and in column order.
  const std::vector<TKeyRow> rows = {
      {"UQ_A", "M_ID", "UQ_A", 0},
      {"UQ_A", "M_CODE", "UQ_A", 0},
      {"uq b", "NOTE", "RDB$7", 1},
      {"uq b", "ID", "RDB$7", 1},
  };
  detail_.LoadUniqueRows(rows);
  ASSERT_EQ(detail_.UniquesCount(), 2);
  EXPECT_EQ(Positions(detail_.Uniques(0)), (std::vector<int>{2, 3}));
  EXPECT_EQ(detail_.Uniques(1).Name(), "\"uq b\"");
  EXPECT_EQ(Positions(detail_.Uniques(1)), (std::vector<int>{4, 0}));
  EXPECT_EQ(detail_.Uniques(1).Order(), ioDescending);
  EXPECT_EQ(detail_.Uniques(1).AsFullDDL(),
            "ALTER TABLE \"ORDER\" ADD CONSTRAINT \"uq b\" UNIQUE (NOTE, ID) "
            "USING DESC INDEX RDB$7;");
  // Both constraints leave their mark: columns 2 and 3 from UQ_A, 4 and 0 from "uq b". Only
  // "VALUE" is in neither.
  for (int p : {0, 2, 3, 4})
    EXPECT_TRUE(detail_.Fields(p).FieldInfos().Contains(fiUnique)) << p;
  EXPECT_FALSE(detail_.Fields(1).FieldInfos().Contains(fiUnique));
}

TEST_F(ConstraintRowsTest, IndexRowsWithFlagsAndAnExpression) {
  // The middle number is 1 for an inactive index; the two around it give UNIQUE and DESCENDING.
  // IX_A with 1, 0, 1 is thus unique, active and descending. The empty column name of IX_EXPR adds
  // no column and is not looked up as one.
  const std::vector<TIndexRow> rows = {
      {"IX_A", "M_ID", 1, 0, 1, ""},
      {"IX_A", "VALUE", 1, 0, 1, ""},
      {"IX_EXPR", "", 0, 1, 0, "(upper(NOTE))"},
      {"ix_c", "NOTE", 0, 0, 0, ""},
  };
  detail_.LoadIndexRows(rows);
  ASSERT_EQ(detail_.IndicesCount(), 3);
  const TMetaIndex& first = detail_.Indices(0);
  EXPECT_EQ(Positions(first), (std::vector<int>{2, 1}));
  EXPECT_TRUE(first.Unique());
  EXPECT_TRUE(first.Active());
  EXPECT_EQ(first.AsDDL(),
            "CREATE UNIQUE DESCENDING INDEX IX_A ON \"ORDER\" (M_ID, \"VALUE\");");
  const TMetaIndex& expression = detail_.Indices(1);
  EXPECT_EQ(expression.FieldsCount(), 0);
  EXPECT_EQ(expression.AsDDL(),
            "CREATE INDEX IX_EXPR ON \"ORDER\" COMPUTED BY (upper(NOTE));\r\n"
            "ALTER INDEX IX_EXPR INACTIVE;");
  EXPECT_EQ(detail_.Indices(2).AsDDL(), "CREATE INDEX \"ix_c\" ON \"ORDER\" (NOTE);");
  EXPECT_TRUE(detail_.Fields(4).FieldInfos().Contains(fiIndice));
  EXPECT_FALSE(detail_.Fields(0).FieldInfos().Contains(fiIndice));
}

// The flag tells inactive, not active, so a zero has to come out as Active() being true.
TEST_F(ConstraintRowsTest, NullFlagsReadAsZeroGiveAnActiveAscendingIndex) {
  detail_.LoadIndexRows(std::vector<TIndexRow>{{"IX_N", "ID", 0, 0, 0, ""}});
  const TMetaIndex& index = detail_.Indices(0);
  EXPECT_FALSE(index.Unique());
  EXPECT_TRUE(index.Active());
  EXPECT_EQ(index.Order(), ioAscending);
}

TEST_F(ConstraintRowsTest, ForeignKeyRowsPairColumnsAndResolveTheTable) {
  // The update rule comes before the delete rule in a row, the reverse of their order in the
  // statement: "CASCADE", "SET NULL" becomes ON DELETE SET NULL ON UPDATE CASCADE. After the
  // referenced table comes its column, then the key's own column.
  const std::vector<TForeignKeyRow> rows = {
      {"FK_M", "CASCADE", "SET NULL", "MASTER", "ID", "M_ID", "FK_M", 0},
      {"FK_M", "CASCADE", "SET NULL", "MASTER", "Code", "M_CODE", "FK_M", 0},
      {"INTEG_9", "RESTRICT", "", "ORDER", "ID", "NOTE", "RDB$FOREIGN9", 1},
  };
  detail_.LoadForeignKeys(rows);
  ASSERT_EQ(detail_.ForeignCount(), 2);
  const TMetaForeign& first = detail_.Foreign(0);
  EXPECT_EQ(&first.ForTable(), &master_);
  EXPECT_EQ(Positions(first), (std::vector<int>{2, 3}));
  EXPECT_EQ(first.AsFullDDL(),
            "ALTER TABLE \"ORDER\" ADD CONSTRAINT FK_M FOREIGN KEY (M_ID, M_CODE) "
            "REFERENCES MASTER (ID, \"Code\") ON DELETE SET NULL ON UPDATE "
            "CASCADE USING INDEX FK_M;");
  // A key naming its own table (a keyword, held in quotes).
  const TMetaForeign& self = detail_.Foreign(1);
  EXPECT_EQ(&self.ForTable(), &detail_);
  // The empty delete rule of the row reads as SET DEFAULT and is written out in the statement
  // below, while RESTRICT for the update writes nothing.
  EXPECT_EQ(self.OnDelete(), urSetDefault);
  EXPECT_EQ(self.OnUpdate(), urRestrict);
  EXPECT_EQ(self.AsFullDDL(),
            "ALTER TABLE \"ORDER\" ADD FOREIGN KEY (NOTE) REFERENCES \"ORDER\" "
            "(ID) ON DELETE SET DEFAULT USING DESC INDEX RDB$FOREIGN9;");
  for (int p : {2, 3, 4})
    EXPECT_TRUE(detail_.Fields(p).FieldInfos().Contains(fiForeign)) << p;
  // Only the referencing columns are marked; MASTER's ID, though referenced by FK_M, is not.
  EXPECT_FALSE(master_.Fields(0).FieldInfos().Contains(fiForeign));
}

TEST_F(ConstraintRowsTest, CheckRowsKeepTheSourceUntrimmed) {
  const std::vector<TCheckRow> rows = {
      {"INTEG_3", "CHECK (ID > 0)"},
      {"CK_Note", "check (NOTE <> '')\r\n"},
  };
  detail_.LoadCheckRows(rows);
  ASSERT_EQ(detail_.ChecksCount(), 2);
  EXPECT_EQ(detail_.Checks(0).AsDDL(), "ALTER TABLE \"ORDER\" ADD CHECK (ID > 0);");
  EXPECT_EQ(detail_.Checks(1).Name(), "\"CK_Note\"");
  // The line end after the source is part of the stored text and must survive the load. The
  // mixed-case name, by contrast, is changed into its quoted form.
  EXPECT_EQ(detail_.Checks(1).Constraint(), "check (NOTE <> '')\r\n");
}

TEST_F(ConstraintRowsTest, UnknownColumnsAndTablesEndTheLoad) {
  try {
    // Look-up respects case: the table has ID, so "id" is unknown.
    detail_.LoadIndexRows(std::vector<TIndexRow>{{"IX", "id", 0, 0, 0, ""}});
    FAIL() << "no error";
  } catch (const EDatabaseError& error) {
    EXPECT_STREQ(error.what(), "Le champ \"id\" n'existe pas.");
  }
  // A missing table raises a runtime error that is not an EDatabaseError, unlike a missing column.
  // The handler for EDatabaseError stands first to tell the two apart.
  try {
    detail_.LoadForeignKeys(std::vector<TForeignKeyRow>{
        {"FK", "", "", "GONE", "ID", "M_ID", "FK", 0}});
    FAIL() << "no error";
  } catch (const EDatabaseError&) {
    FAIL() << "wrong error type";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "Table \"GONE\" not found.");
  }
  try {
    // The table and the key's own column exist here; it is the referenced column that fails, since
    // MASTER holds it as "Code" and not CODE.
    detail_.LoadForeignKeys(std::vector<TForeignKeyRow>{
        {"FK2", "", "", "MASTER", "CODE", "M_ID", "FK2", 0}});
    FAIL() << "no error";
  } catch (const EDatabaseError& error) {
    EXPECT_STREQ(error.what(), "Le champ \"CODE\" n'existe pas.");
  }
  // The nodes made before the error stay in the table.
  EXPECT_EQ(detail_.IndicesCount(), 1);
  // FK and FK2 both count, although neither load succeeded, so after an error the table holds
  // nodes that are only partly filled.
  EXPECT_EQ(detail_.ForeignCount(), 2);
}

}  // namespace
}  // namespace tandelo
