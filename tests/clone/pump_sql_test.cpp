// The pump's SELECT and INSERT texts for one table, built from hand-made
// nodes: which columns are read, how they are ordered and how result names
// are quoted.
#include "clone/pump_sql.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "metadata/nodes/meta_constraint.h"
#include "metadata/nodes/meta_database.h"
#include "metadata/nodes/meta_field.h"
#include "metadata/nodes/meta_table.h"

namespace tandelo {
namespace {

struct ColumnShape {
  std::string name;  // node form
  std::string computed_source;
};

struct SelectCase {
  std::string label;
  std::vector<ColumnShape> columns;
  std::vector<int> primary_key;  // column positions; empty: no key
  std::string expected;
};

// Readable in test names and failure messages.
void PrintTo(const SelectCase& c, std::ostream* out) { *out << c.label; }

class PumpSelectTextTest : public ::testing::TestWithParam<SelectCase> {};

TEST_P(PumpSelectTextTest, ReadsStoredColumnsInKeyOrder) {
  const SelectCase& c = GetParam();
  TMetaDatabase database;
  TMetaTable& table = database.AddChild<TMetaTable>(TMetaDatabase::kTables);
  table.SetName("\"Orders\"");
  for (const ColumnShape& column : c.columns) {
    TMetaTableField& field = table.AddChild<TMetaTableField>(TMetaTable::kFields);
    field.SetName(column.name);
    field.SetComputedSource(column.computed_source);
  }
  if (!c.primary_key.empty()) {
    TMetaPrimary& key = table.AddChild<TMetaPrimary>(TMetaTable::kPrimary);
    for (int position : c.primary_key) key.AddField(position);
  }
  EXPECT_EQ(PumpSelectText(table), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, PumpSelectTextTest,
    ::testing::Values(
        SelectCase{"NoKeyNoOrdering",
                   {{"A", ""}, {"B", ""}},
                   {},
                   "select A, B from \"Orders\""},
        SelectCase{"TwoColumnKeyInKeyOrder",
                   {{"A", ""}, {"B", ""}, {"C", ""}},
                   {2, 0},
                   "select A, B, C from \"Orders\" order by C, A"},
        SelectCase{"ComputedColumnsLeftOut",
                   {{"TOTAL", "(A + B)"}, {"A", ""}, {"TWICE", "(A * 2)"}, {"B", ""}},
                   {1},
                   "select A, B from \"Orders\" order by A"},
        SelectCase{"NodeNamesGoInAsTheyAre",
                   {{"\"ORDER\"", ""}, {"\"Mixed Case\"", ""}},
                   {1},
                   "select \"ORDER\", \"Mixed Case\" from \"Orders\" order by \"Mixed Case\""}),
    [](const ::testing::TestParamInfo<SelectCase>& info) { return info.param.label; });

TEST(PumpInsertTextTest, OnePlaceholderPerColumnAndResultNamesQuoted) {
  const std::vector<std::string> one = {"ID"};
  EXPECT_EQ(PumpInsertText("T", one), "INSERT INTO T (ID) VALUES (?);");
  // Result names are catalogue names: keywords and names that are not plain
  // upper case need quotes, the rest stay bare.
  const std::vector<std::string> several = {"ID", "ORDER", "Mixed", "two words", "NAME_2$"};
  EXPECT_EQ(PumpInsertText("\"Orders\"", several),
            "INSERT INTO \"Orders\" (ID, \"ORDER\", \"Mixed\", \"two words\", NAME_2$) "
            "VALUES (?,?,?,?,?);");
}

// A GENERATED ALWAYS identity takes the source's values only when the INSERT
// overrides it, which Firebird 3 cannot read and Firebird 4 refuses for a
// table without such a column.
TEST(PumpInsertTextTest, OnlyAnAlwaysIdentityReadByFirebird4IsOverridden) {
  const struct {
    const char* label;
    int16_t identity_type;  // -1: none, 0 ALWAYS, 1 BY DEFAULT
    int reader;
    bool overridden;
  } cases[] = {
      {"always, Firebird 4", 0, 4, true},
      {"always, Firebird 3", 0, 3, false},
      {"by default, Firebird 4", 1, 4, false},
      {"no identity, Firebird 4", -1, 4, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TMetaDatabase database;
    database.SetReaderMajorVersion(c.reader);
    TMetaTable& table = database.AddChild<TMetaTable>(TMetaDatabase::kTables);
    table.SetName("T");
    table.AddChild<TMetaTableField>(TMetaTable::kFields).SetName("NAME");
    TMetaTableField& id = table.AddChild<TMetaTableField>(TMetaTable::kFields);
    id.SetName("ID");
    if (c.identity_type >= 0) id.SetIdentity(c.identity_type, 1, 0);
    EXPECT_EQ(IdentityOverridden(table), c.overridden);
  }
  const std::vector<std::string> columns = {"NAME", "ID"};
  EXPECT_EQ(PumpInsertText("T", columns, true),
            "INSERT INTO T (NAME, ID) OVERRIDING SYSTEM VALUE VALUES (?,?);");
}

}  // namespace
}  // namespace tandelo
