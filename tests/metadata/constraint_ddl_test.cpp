// The statements that add keys, indices and checks to a table: unnamed and
// named constraints, the USING INDEX clause with and without the full text,
// referential actions, inactive and expression indices.
#include "metadata/nodes/meta_constraint.h"

#include <stdexcept>

#include <gtest/gtest.h>

#include "tests/metadata/table_test_tree.h"

namespace tandelo {
namespace {

using test::AddTable;

// Names are set in the form the nodes hold, with quotes where SQL needs them, as for the keyword
// ORDER and the mixed-case Code. Columns are given by their position from 0, so {0, 3} on order_
// means ID and "VALUE".
class ConstraintDDLTest : public ::testing::Test {
 protected:
  ConstraintDDLTest()
      : customer_(AddTable(database_, "CUSTOMER", {"ID", "\"Code\""})),
        order_(AddTable(database_, "\"ORDER\"",
                        {"ID", "CUST_ID", "CUST_CODE", "\"VALUE\""})) {}

  // Appends a new node to the given list of the table and returns a reference to it, so a test can
  // go on setting it. The fields are positions in that same table, and their order is the order of
  // the key. Repeated calls add further nodes, even under the same name.
  template <class T>
  T& Add(TMetaTable& table, int list, const std::string& name,
         std::initializer_list<int32_t> fields) {
    auto& node = table.AddChild<T>(list);
    node.SetName(name);
    for (int32_t field : fields) node.AddField(field);
    return node;
  }

  // Must stay declared first: the constructor adds both tables to it, and the references below
  // point to nodes inside it. CUSTOMER is added first and is therefore table 0 for SetForTable.
  TMetaDatabase database_;
  TMetaTable& customer_;
  TMetaTable& order_;
};

TEST_F(ConstraintDDLTest, PrimaryKeysUnnamedAndNamed) {
  // INTEG_7 counts as a generated name, so no CONSTRAINT clause appears. The RDB$ index is named
  // in the full text only.
  auto& unnamed = Add<TMetaPrimary>(customer_, TMetaTable::kPrimary, "INTEG_7", {0});
  unnamed.SetIndexName("RDB$PRIMARY3");
  EXPECT_EQ(unnamed.AsFullDDL(),
            "ALTER TABLE CUSTOMER ADD PRIMARY KEY (ID) USING INDEX RDB$PRIMARY3;");
  EXPECT_EQ(unnamed.AsDDL(), "ALTER TABLE CUSTOMER ADD PRIMARY KEY (ID);");

  auto& named = Add<TMetaPrimary>(order_, TMetaTable::kPrimary, "PK_ORDER", {0, 3});
  named.SetIndexName("PK_ORDER");
  // An index with a name of its own is kept in the plain text too, unlike RDB$PRIMARY3 above.
  EXPECT_EQ(named.AsDDL(),
            "ALTER TABLE \"ORDER\" ADD CONSTRAINT PK_ORDER PRIMARY KEY "
            "(ID, \"VALUE\") USING INDEX PK_ORDER;");
  // Only a name of exactly INTEG_ at the start counts as generated.
  named.SetName("INTEG");
  EXPECT_EQ(named.AsDDLNode(),
            "ALTER TABLE \"ORDER\" ADD CONSTRAINT INTEG PRIMARY KEY "
            "(ID, \"VALUE\") USING INDEX PK_ORDER;");
  // Held in quotes, the name starts with the quote mark and not with INTEG_, so it is written out,
  // quotes included.
  named.SetName("\"integ_1\"");
  EXPECT_NE(named.AsDDLNode().find("CONSTRAINT \"integ_1\""), std::string::npos);
}

TEST_F(ConstraintDDLTest, UsingClauseDependsOnIndexNameOrderAndOptions) {
  // An index whose name starts with RDB$ is written only with ddlFull, while any other is written
  // under ddlNone as well. The quoted "rdb$x" belongs to the second group. With no index name
  // there is no clause at all, so the descending order of the last row leaves no trace.
  const struct {
    std::string_view index;
    TIndexOrder order;
    TDDLOptions options;
    std::string_view clause;
  } cases[] = {
      {"RDB$PRIMARY3", ioAscending, ddlNone, ""},
      {"RDB$PRIMARY3", ioAscending, ddlFull, " USING INDEX RDB$PRIMARY3"},
      {"RDB$PRIMARY3", ioDescending, ddlFull, " USING DESC INDEX RDB$PRIMARY3"},
      {"IX_OWN", ioAscending, ddlNone, " USING INDEX IX_OWN"},
      {"IX_OWN", ioDescending, ddlNone, " USING DESC INDEX IX_OWN"},
      {"\"rdb$x\"", ioAscending, ddlNone, " USING INDEX \"rdb$x\""},
      {"", ioDescending, ddlFull, ""},
  };
  for (const auto& c : cases) {
    // Each round adds one more UQ_CODE to the same table; the earlier ones do not matter, as each
    // statement is made from its own node.
    auto& key = Add<TMetaUnique>(customer_, TMetaTable::kUniques, "UQ_CODE", {1});
    key.SetIndexName(std::string(c.index));
    key.SetOrder(c.order);
    std::string text;
    key.SaveToDDL(text, c.options);
    EXPECT_EQ(text, "ALTER TABLE CUSTOMER ADD CONSTRAINT UQ_CODE UNIQUE "
                    "(\"Code\")" + std::string(c.clause) + ";")
        << c.index;
  }
}

TEST_F(ConstraintDDLTest, UniqueTextComesFromTheFullTextOnly) {
  auto& unique = Add<TMetaUnique>(order_, TMetaTable::kUniques, "INTEG_12", {1, 2});
  unique.SetIndexName("RDB$4");
  EXPECT_EQ(unique.AsFullDDL(),
            "ALTER TABLE \"ORDER\" ADD UNIQUE (CUST_ID, CUST_CODE) USING INDEX RDB$4;");
  // AsDDLNode gives nothing for a unique constraint, although it gives the whole statement for a
  // primary key. Code that collects node texts has to get uniques by another call, such as
  // AsFullDDL or SaveToDDL.
  EXPECT_EQ(unique.AsDDLNode(), "");
}

TEST_F(ConstraintDDLTest, ForeignKeysWithRulesInDeleteThenUpdateOrder) {
  // urRestrict is the rule that writes nothing; NO ACTION is spelled out. The delete rule comes
  // first whichever of the two is set.
  const struct {
    TUpdateRule on_delete, on_update;
    std::string_view rules;
  } cases[] = {
      {urRestrict, urRestrict, ""},
      {urCascade, urSetNull, " ON DELETE CASCADE ON UPDATE SET NULL"},
      {urNoAction, urRestrict, " ON DELETE NO ACTION"},
      {urRestrict, urSetDefault, " ON UPDATE SET DEFAULT"},
      {urSetDefault, urCascade, " ON DELETE SET DEFAULT ON UPDATE CASCADE"},
      {urSetNull, urNoAction, " ON DELETE SET NULL ON UPDATE NO ACTION"},
  };
  for (const auto& c : cases) {
    auto& key = Add<TMetaForeign>(order_, TMetaTable::kForeign, "FK_CUST", {1, 2});
    // The referenced table is given by its position in the database, and the AddForField positions
    // count within that table. They pair with the key's own columns by order: CUST_ID with ID,
    // CUST_CODE with "Code".
    key.SetForTable(0);
    key.AddForField(0);
    key.AddForField(1);
    key.SetOnDelete(c.on_delete);
    key.SetOnUpdate(c.on_update);
    key.SetIndexName("RDB$FOREIGN9");
    key.SetOrder(ioDescending);
    EXPECT_EQ(key.AsFullDDL(),
              "ALTER TABLE \"ORDER\" ADD CONSTRAINT FK_CUST FOREIGN KEY "
              "(CUST_ID, CUST_CODE) REFERENCES CUSTOMER (ID, \"Code\")" +
                  std::string(c.rules) + " USING DESC INDEX RDB$FOREIGN9;");
    // Leaving out the RDB$ index drops DESC along with it, so the plain text does not show that
    // this key is descending.
    EXPECT_EQ(key.AsDDL(),
              "ALTER TABLE \"ORDER\" ADD CONSTRAINT FK_CUST FOREIGN KEY "
              "(CUST_ID, CUST_CODE) REFERENCES CUSTOMER (ID, \"Code\")" +
                  std::string(c.rules) + ";");
  }
}

TEST_F(ConstraintDDLTest, UnnamedForeignKeyReferencingItsOwnTable) {
  auto& key = Add<TMetaForeign>(customer_, TMetaTable::kForeign, "INTEG_40", {1});
  key.SetForTable(0);
  key.AddForField(0);
  // No index name was set, so even the full text has no USING clause.
  EXPECT_EQ(key.AsFullDDL(),
            "ALTER TABLE CUSTOMER ADD FOREIGN KEY (\"Code\") REFERENCES CUSTOMER (ID);");
  // Addresses are compared: the key leads to the very table and column nodes of the database, not
  // to equal copies.
  EXPECT_EQ(&key.ForTable(), &customer_);
  EXPECT_EQ(&key.ForFields(0), &customer_.Fields(0));
}

// Matching is exact in case and inner spaces, but trailing blanks are ignored. Whatever matches
// nothing, the empty text included, becomes urSetDefault, not urRestrict, and so adds a SET
// DEFAULT clause to the statement.
TEST_F(ConstraintDDLTest, RuleTextsOfTheCatalogue) {
  const struct {
    std::string_view text;
    TUpdateRule rule;
  } cases[] = {
      {"RESTRICT", urRestrict},     {"CASCADE", urCascade},
      {"SET NULL", urSetNull},      {"NO ACTION", urNoAction},
      {"SET DEFAULT", urSetDefault}, {"", urSetDefault},
      {"cascade", urSetDefault},    {"CASCADE   ", urCascade},
      {"SETNULL", urSetDefault},
  };
  for (const auto& c : cases) EXPECT_EQ(StrToUpdateRule(c.text), c.rule) << c.text;
}

// The statement is made anew from the current flags at each call, so one node serves all three
// forms. CREATE INDEX always makes an active index, so an inactive one needs a second statement,
// joined by CR LF.
TEST_F(ConstraintDDLTest, IndicesUniqueDescendingAndInactive) {
  auto& index = Add<TMetaIndex>(order_, TMetaTable::kIndices, "IX_A", {1, 3});
  EXPECT_EQ(index.AsDDL(), "CREATE INDEX IX_A ON \"ORDER\" (CUST_ID, \"VALUE\");");
  index.SetUnique(true);
  index.SetOrder(ioDescending);
  EXPECT_EQ(index.AsFullDDL(),
            "CREATE UNIQUE DESCENDING INDEX IX_A ON \"ORDER\" (CUST_ID, \"VALUE\");");
  index.SetUnique(false);
  index.SetActive(false);
  EXPECT_EQ(index.AsDDL(),
            "CREATE DESCENDING INDEX IX_A ON \"ORDER\" (CUST_ID, \"VALUE\");\r\n"
            "ALTER INDEX IX_A INACTIVE;");
}

TEST_F(ConstraintDDLTest, IndexOnAnExpression) {
  // An expression index has no columns; COMPUTED BY takes the place of the column list. The
  // expression brings its own parentheses, and none are added.
  auto& index = Add<TMetaIndex>(customer_, TMetaTable::kIndices, "\"ix_Upper\"", {});
  index.SetExpression("(upper(\"Code\"))");
  EXPECT_EQ(index.AsDDL(),
            "CREATE INDEX \"ix_Upper\" ON CUSTOMER COMPUTED BY (upper(\"Code\"));");
  index.SetUnique(true);
  index.SetActive(false);
  EXPECT_EQ(index.AsDDL(),
            "CREATE UNIQUE INDEX \"ix_Upper\" ON CUSTOMER COMPUTED BY "
            "(upper(\"Code\"));\r\nALTER INDEX \"ix_Upper\" INACTIVE;");
}

TEST_F(ConstraintDDLTest, ChecksKeepTheirSourceAsStored) {
  auto& item = AddTable(database_, "ITEM", {"QTY"});
  // The stored source already starts with the word CHECK, so the statement adds only the table
  // and, for a name that is not generated, the CONSTRAINT clause. Case and line breaks inside the
  // source come through unchanged.
  auto& unnamed = item.AddChild<TMetaCheck>(TMetaTable::kChecks);
  unnamed.SetName("INTEG_3");
  unnamed.SetConstraint("CHECK (QTY > 0)");
  EXPECT_EQ(unnamed.AsFullDDL(), "ALTER TABLE ITEM ADD CHECK (QTY > 0);");

  auto& named = item.AddChild<TMetaCheck>(TMetaTable::kChecks);
  named.SetName("\"Qty limit\"");
  named.SetConstraint("check (QTY <\r\n  1000)");
  EXPECT_EQ(named.AsDDL(),
            "ALTER TABLE ITEM ADD CONSTRAINT \"Qty limit\" check (QTY <\r\n  1000);");
}

TEST_F(ConstraintDDLTest, ColumnAccessOutsideTheKeyIsAProgrammingError) {
  auto& key = Add<TMetaPrimary>(customer_, TMetaTable::kPrimary, "PK", {0});
  EXPECT_EQ(&key.Fields(0), &customer_.Fields(0));
  try {
    // The argument counts within the key, not the table: CUSTOMER has a column 1, but this key has
    // a single column. The message begins with the position asked for.
    key.Fields(1);
    FAIL() << "no error";
  } catch (const std::logic_error& error) {
    EXPECT_STREQ(error.what(), "1 Primary key");
  }
  auto& foreign = Add<TMetaForeign>(order_, TMetaTable::kForeign, "FK", {1});
  foreign.SetForTable(0);
  // The key has a column of its own but no AddForField was called, so the referenced list is empty
  // and position 0 is already outside it.
  EXPECT_THROW(foreign.ForFields(0), std::logic_error);
  EXPECT_THROW(foreign.ForFields(-1), std::logic_error);
}

}  // namespace
}  // namespace tandelo
