// Grouping of privilege rows into grant nodes and grantee nodes, and the
// GRANT statements and display names the grouped nodes give. The rows are
// fed as records, in the order the grant queries return them.
#include "metadata/nodes/meta_grant.h"

#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "metadata/nodes/meta_database.h"
#include "metadata/nodes/meta_procedure.h"
#include "metadata/nodes/meta_role.h"
#include "metadata/nodes/meta_table.h"

namespace tandelo {
namespace {

// One grant row in short form. A user and a privilege are enough, so {"U1", 'S'} reads as SELECT
// for the user U1, granted by SYSDBA, without grant option and without a column.
struct RowSpec {
  std::string user;
  char privilege;
  // Object grants use 1 for the grant option, while the role test uses 2 for the admin option.
  int32_t option = 0;
  int32_t user_type = kGranteeUser;
  std::string grantor = "SYSDBA";
  // The column name, filled in by the tests that call LoadFieldGrants.
  std::string field = "";
};

// Keeps the order of the specs. The tests depend on it, because the order of the nodes and of the
// grantees inside a node follows the order of the rows.
std::vector<TGrantRow> Rows(std::initializer_list<RowSpec> specs) {
  std::vector<TGrantRow> rows;
  // TGrantRow takes the grantor second and RowSpec has it fifth, so the values are passed one by
  // one. Two of the strings swapped here would still compile.
  for (const RowSpec& s : specs)
    rows.push_back({s.user, s.grantor, s.privilege, s.option, s.user_type, s.field});
  return rows;
}

// Every grant node of a list, as (display name, DDL) pairs.
std::vector<std::pair<std::string, std::string>> Grants(const TMetaNode& parent, int list) {
  // The pairs come in list order and are compared as a whole vector, so a test fails on a missing
  // node, an extra one or a changed order, not just on a wrong text.
  std::vector<std::pair<std::string, std::string>> grants;
  for (int i = 0; i < parent.ChildCount(list); ++i) {
    const TMetaNode& grant = parent.GetChild(list, i);
    grants.emplace_back(grant.Name(), grant.AsFullDDL());
  }
  return grants;
}

using Expected = std::vector<std::pair<std::string, std::string>>;

// Gives the message of the runtime_error that the load throws. A load that succeeds gives "no
// error", which then shows up in the failed comparison. An exception of another type is not caught
// here and fails the test by itself.
std::string ErrorOf(const std::function<void()>& load) {
  try {
    load();
  } catch (const std::runtime_error& error) {
    return error.what();
  }
  return "no error";
}

// Gives each test its own tree with one table, view, procedure and role, all without grants. The
// names are set by hand and no database is attached.
class GrantGroupingTest : public ::testing::Test {
 protected:
  GrantGroupingTest()
      : table_(database_.AddChild<TMetaTable>(TMetaDatabase::kTables)),
        view_(database_.AddChild<TMetaView>(TMetaDatabase::kViews)),
        procedure_(database_.AddChild<TMetaProcedure>(TMetaDatabase::kProcedures)),
        role_(database_.AddChild<TMetaRole>(TMetaDatabase::kRoles)) {
    table_.SetName("CUSTOMER");
    // The quotes are part of the stored name, and the expected statements repeat them as they
    // stand.
    view_.SetName("\"Order\"");
    procedure_.SetName("FIX_ADDRESS");
    role_.SetName("SALES");
  }

  // Must stay declared before the references below. Members are initialised in declaration order,
  // and the references are bound to nodes that AddChild creates inside this tree.
  TMetaDatabase database_;
  TMetaTable& table_;
  TMetaView& view_;
  TMetaProcedure& procedure_;
  TMetaRole& role_;
};

TEST_F(GrantGroupingTest, GranteesWithTheSamePrivilegesShareOneGrant) {
  // U1 has SELECT then UPDATE, U2 has UPDATE then SELECT. The two sets are equal whatever the row
  // order, so one node takes both users, and the statement names SELECT first.
  LoadTableGrants(table_, Rows({{"U1", 'S'}, {"U1", 'U'}, {"U2", 'U'}, {"U2", 'S'}}));
  EXPECT_EQ(Grants(table_, TMetaTable::kGrants),
            (Expected{{"CUSTOMER : SELECT,UPDATE", "GRANT SELECT,UPDATE ON CUSTOMER TO U1, U2;"}}));
}

TEST_F(GrantGroupingTest, AllFivePrivilegesWithGrantOption) {
  // The five rows D, I, R, S and U add up to the full set for U1, which is written as ALL
  // PRIVILEGES instead of a list. The option turns up as [GRANT] in the display name and as WITH
  // GRANT OPTION in the statement.
  LoadTableGrants(table_, Rows({{"U1", 'D', 1}, {"U1", 'I', 1}, {"U1", 'R', 1},
                                {"U1", 'S', 1}, {"U1", 'U', 1}}));
  EXPECT_EQ(Grants(table_, TMetaTable::kGrants),
            (Expected{{"CUSTOMER : ALL PRIVILEGES [GRANT]",
                       "GRANT ALL PRIVILEGES ON CUSTOMER TO U1 WITH GRANT OPTION;"}}));
}

TEST_F(GrantGroupingTest, OptionAndPrivilegeSetSeparateGrantNodes) {
  // Query order: grant option, user type, user, grantor.
  LoadTableGrants(table_, Rows({{"U1", 'S'},
                                {"U2", 'S'}, {"U2", 'I'},
                                {"U3", 'S'},
                                {"U4", 'S', 1}}));
  // U1 opens the SELECT node and U2, with {S, I}, opens a second one. U3 goes back to the first
  // although U2 came in between, so a grantee is matched against earlier nodes, not just the last.
  // U4 has the same set as U1, but its option of 1 needs a node of its own, since WITH GRANT
  // OPTION applies to a whole statement.
  EXPECT_EQ(Grants(table_, TMetaTable::kGrants),
            (Expected{{"CUSTOMER : SELECT", "GRANT SELECT ON CUSTOMER TO U1, U3;"},
                      {"CUSTOMER : SELECT,INSERT", "GRANT SELECT,INSERT ON CUSTOMER TO U2;"},
                      {"CUSTOMER : SELECT [GRANT]",
                       "GRANT SELECT ON CUSTOMER TO U4 WITH GRANT OPTION;"}}));
}

TEST_F(GrantGroupingTest, GranteesRenderByKindUsersFirst) {
  // The rows come as view, trigger, procedure, users, role, and the statement turns them into
  // users, role, procedure, trigger, view. Within a kind the row order stays, so U2 is still
  // before U1. Users and roles are written as bare names, the other kinds with a keyword.
  LoadTableGrants(table_, Rows({{"V1", 'S', 0, kGranteeView},
                                {"TR1", 'S', 0, kGranteeTrigger},
                                {"P1", 'S', 0, kGranteeProcedure},
                                {"U2", 'S', 0, kGranteeUser},
                                {"U1", 'S', 0, kGranteeUser},
                                {"R1", 'S', 0, kGranteeRole}}));
  EXPECT_EQ(Grants(table_, TMetaTable::kGrants),
            (Expected{{"CUSTOMER : SELECT",
                       "GRANT SELECT ON CUSTOMER TO U2, U1, R1, PROCEDURE P1, TRIGGER TR1, "
                       "VIEW V1;"}}));
}

TEST_F(GrantGroupingTest, SameUserFromAnotherGrantorIsAnotherGrantee) {
  // Both rows have the same privilege and option, so they share one grant node. The grantor is
  // part of what identifies a grantee, which is why U1 appears in it twice.
  LoadTableGrants(table_, Rows({{"U1", 'S', 0, kGranteeUser, "ANNE"},
                                {"U1", 'S', 0, kGranteeUser, "BOB"}}));
  // An ASSERT and not an EXPECT, because the lines below index into the list and must not run when
  // it is empty.
  ASSERT_EQ(table_.GrantsCount(), 1);
  const TMetaTableGrant& grant = table_.Grants(0);
  ASSERT_EQ(grant.ChildCount(TMetaObjectGrant::kUserGrantees), 2);
  EXPECT_EQ(grant.Child<TMetaGrantee>(TMetaObjectGrant::kUserGrantees, 0).Grantor(), "ANNE");
  EXPECT_EQ(grant.Child<TMetaGrantee>(TMetaObjectGrant::kUserGrantees, 1).Grantor(), "BOB");
}

TEST_F(GrantGroupingTest, ViewGrantsGoToTheViewsOwnLists) {
  // The same two loaders serve tables and views. The rows must end up in the view's own lists,
  // whose constants belong to TMetaView.
  LoadTableGrants(view_, Rows({{"U1", 'S'}}));
  LoadFieldGrants(view_, Rows({{"U1", 'U', 0, kGranteeUser, "SYSDBA", "A"}}));
  EXPECT_EQ(Grants(view_, TMetaView::kGrants),
            (Expected{{"\"Order\" : SELECT", "GRANT SELECT ON \"Order\" TO U1;"}}));
  // Names of column grants have a space after the closing parenthesis, with or without the [GRANT]
  // mark, and the comparison is exact.
  EXPECT_EQ(Grants(view_, TMetaView::kFieldsGrants),
            (Expected{{"\"Order\" : UPDATE(A) ", "GRANT UPDATE(A) ON \"Order\" TO U1;"}}));
  EXPECT_EQ(view_.GrantsCount(), 1);
  EXPECT_EQ(view_.FieldsGrantsCount(), 1);
}

TEST_F(GrantGroupingTest, ColumnGrantsForOneAndForTwoUsers) {
  // UPDATE on A for U1 and on B for U2: two nodes.
  LoadFieldGrants(table_, Rows({{"U1", 'U', 0, kGranteeUser, "SYSDBA", "A"},
                                {"U2", 'U', 0, kGranteeUser, "SYSDBA", "B"}}));
  // Both rows are UPDATE without option from the same grantor, so the column alone keeps U1 and U2
  // apart.
  EXPECT_EQ(Grants(table_, TMetaTable::kFieldsGrants),
            (Expected{{"CUSTOMER : UPDATE(A) ", "GRANT UPDATE(A) ON CUSTOMER TO U1;"},
                      {"CUSTOMER : UPDATE(B) ", "GRANT UPDATE(B) ON CUSTOMER TO U2;"}}));

  // UPDATE on A and B for both: one node naming both.
  TMetaTable& other = database_.AddChild<TMetaTable>(TMetaDatabase::kTables);
  // A second table is used because the first one already holds the two nodes from above.
  other.SetName("ITEM");
  // Each user has two rows, one per column. The columns of U1 add up to {A, B} and so do those of
  // U2, so the complete sets match and the two share a node. Matching row by row would give one
  // node for A and another for B.
  LoadFieldGrants(other, Rows({{"U1", 'U', 0, kGranteeUser, "SYSDBA", "A"},
                               {"U1", 'U', 0, kGranteeUser, "SYSDBA", "B"},
                               {"U2", 'U', 0, kGranteeUser, "SYSDBA", "A"},
                               {"U2", 'U', 0, kGranteeUser, "SYSDBA", "B"}}));
  EXPECT_EQ(Grants(other, TMetaTable::kFieldsGrants),
            (Expected{{"ITEM : UPDATE(A, B) ", "GRANT UPDATE(A, B) ON ITEM TO U1, U2;"}}));
}

TEST_F(GrantGroupingTest, ColumnGrantsSplitByPrivilegeOptionAndColumns) {
  // Query order: privilege, grant option, user type, user, grantor, column.
  LoadFieldGrants(table_, Rows({{"U1", 'R', 0, kGranteeUser, "SYSDBA", "A"},
                                {"U1", 'U', 0, kGranteeUser, "SYSDBA", "A"},
                                {"U2", 'U', 0, kGranteeUser, "SYSDBA", "A"},
                                {"U2", 'U', 0, kGranteeUser, "SYSDBA", "B"},
                                {"U3", 'U', 1, kGranteeUser, "SYSDBA", "A"},
                                {"FIX", 'U', 1, kGranteeProcedure, "SYSDBA", "A"}}));
  // U1 has REFERENCES and UPDATE on the same column, which makes two nodes because the privilege
  // differs. U2 also has UPDATE on A, but its full set is {A, B}, so it does not join U1. U3 and
  // the procedure FIX agree in privilege, option and column and share the last node, the user
  // named first. The display name says REFERENCE where the statement says REFERENCES.
  EXPECT_EQ(Grants(table_, TMetaTable::kFieldsGrants),
            (Expected{{"CUSTOMER : REFERENCE(A) ", "GRANT REFERENCES(A) ON CUSTOMER TO U1;"},
                      {"CUSTOMER : UPDATE(A) ", "GRANT UPDATE(A) ON CUSTOMER TO U1;"},
                      {"CUSTOMER : UPDATE(A, B) ", "GRANT UPDATE(A, B) ON CUSTOMER TO U2;"},
                      {"CUSTOMER : UPDATE(A) [GRANT]",
                       "GRANT UPDATE(A) ON CUSTOMER TO U3, PROCEDURE FIX WITH GRANT OPTION;"}}));
}

TEST_F(GrantGroupingTest, ProcedureGrantsMakeAtMostTwoNodes) {
  LoadProcedureGrants(procedure_, Rows({{"U1", 'X'},
                                        {"U1", 'X'},  // repeated row, one grantee
                                        {"U2", 'X'},
                                        {"R1", 'X', 0, kGranteeRole},
                                        {"U3", 'X', 1},
                                        {"ORDER_TRG", 'X', 1, kGranteeTrigger}}));
  // EXECUTE is the one privilege here, so the option alone decides the node: U1, U2 and R1 have 0,
  // U3 and ORDER_TRG have 1. The repeated U1 row must not put the name into the statement twice.
  EXPECT_EQ(Grants(procedure_, TMetaProcedure::kGrants),
            (Expected{{"FIX_ADDRESS : EXECUTE",
                       "GRANT EXECUTE ON PROCEDURE FIX_ADDRESS TO U1, U2, R1;"},
                      {"FIX_ADDRESS : EXECUTE [GRANT]",
                       "GRANT EXECUTE ON PROCEDURE FIX_ADDRESS TO U3, TRIGGER ORDER_TRG "
                       "WITH GRANT OPTION;"}}));
  EXPECT_EQ(procedure_.GrantsCount(), 2);
}

TEST_F(GrantGroupingTest, RoleMembersWithAndWithoutAdminOption) {
  // Admin option is stored as 2; a 1 there is no admin option.
  LoadRoleGrants(role_, Rows({{"BOB", 'M', 0},
                              {"CAROL", 'M', 1},
                              {"DAVE", 'M', 0, kGranteeRole},
                              {"ANNE", 'M', 2}}));
  // A role member (Firebird 4's user type 13) is named as a role, after the
  // users.
  EXPECT_EQ(Grants(role_, TMetaRole::kGrants),
            (Expected{{"SALES", "GRANT \"SALES\" TO BOB, CAROL, ROLE DAVE;"},
                      {"SALES [ADMIN]", "GRANT \"SALES\" TO ANNE WITH ADMIN OPTION;"}}));
  // The single role grantee is DAVE. He has to be in the role list with the role grantee type,
  // since a member kept among the users would be written without the ROLE keyword.
  EXPECT_EQ(role_.Grants(0).Child<TMetaNode>(TMetaRoleGrant::kRoleGrantees, 0).NodeType(),
            TMetaNodeType::MetaRoleGrantee);
}

TEST_F(GrantGroupingTest, NoRowsMakeNoGrants) {
  // An empty result must leave the lists empty. A node without grantees would give a GRANT
  // statement with nobody after TO.
  LoadTableGrants(table_, std::vector<TGrantRow>{});
  LoadFieldGrants(table_, std::vector<TGrantRow>{});
  LoadProcedureGrants(procedure_, std::vector<TGrantRow>{});
  LoadRoleGrants(role_, std::vector<TGrantRow>{});
  // Counts cannot be negative, so a sum of zero means that all four lists are empty.
  EXPECT_EQ(table_.GrantsCount() + table_.FieldsGrantsCount() + procedure_.GrantsCount() +
                role_.GrantsCount(),
            0);
}

TEST_F(GrantGroupingTest, UnsupportedRowsAreRefusedWithTheirValue) {
  // The privilege X is accepted for procedures in the tests above, but a table has no EXECUTE. The
  // message ends with the refused value.
  EXPECT_EQ(ErrorOf([&] { LoadTableGrants(table_, Rows({{"U1", 'X'}})); }),
            "Unsupported GRANT PRIVILEGE X");
  EXPECT_EQ(ErrorOf([&] { LoadTableGrants(table_, Rows({{"U1", 'S', 0, 7}})); }),
            "Unsupported GRANT USER_TYPE 7");
  EXPECT_EQ(ErrorOf([&] { LoadProcedureGrants(procedure_, Rows({{"U1", 'X', 0, 0}})); }),
            "Unsupported GRANT USER_TYPE 0");
  // SELECT is fine for a whole table, as in the first test, but is refused as a column privilege,
  // and the message differs from the one for tables.
  EXPECT_EQ(ErrorOf([&] {
              LoadFieldGrants(table_, Rows({{"U1", 'S', 0, kGranteeUser, "SYSDBA", "A"}}));
            }),
            "Unsupported FIELD GRANT PRIVILEGE S");
}

}  // namespace
}  // namespace tandelo
