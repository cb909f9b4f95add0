// GRANT statements of grant nodes built by hand: the documented examples,
// names that need quoting, and the node kinds.
#include "metadata/nodes/meta_grant.h"

#include <gtest/gtest.h>

#include "metadata/nodes/meta_database.h"
#include "metadata/nodes/meta_procedure.h"
#include "metadata/nodes/meta_role.h"
#include "metadata/nodes/meta_table.h"

namespace tandelo {
namespace {

// Checks the GRANT text and the display name of grant nodes hung under a table, a procedure or a
// role. Grantee builds one entry from a name, a type and an option flag, and AddGrantee files it
// in the grant's child list for that type. The statement is then written from those lists, which
// is why its order can differ from the order of the calls. The fixture supplies a table named
// CUSTOMER; the procedure and role tests add their own owner nodes.
TGrantee Grantee(std::string user, int32_t type = kGranteeUser, bool option = false) {
  return {std::move(user), type, "SYSDBA", option};
}

class GrantDDLTest : public ::testing::Test {
 protected:
  GrantDDLTest() : table_(database_.AddChild<TMetaTable>(TMetaDatabase::kTables)) {
    table_.SetName("CUSTOMER");
  }
  // Must stay declared before table_, whose initializer adds the table to this database.
  TMetaDatabase database_;
  TMetaTable& table_;
};

TEST_F(GrantDDLTest, TableGrantToUserAndRoleWithGrantOption) {
  auto& grant = table_.AddChild<TMetaTableGrant>(TMetaTable::kGrants);
  // Given as insert then select, but written as SELECT,INSERT: the text follows a fixed order.
  grant.SetPrivileges({TTablePrivilege::tpInsert, TTablePrivilege::tpSelect});
  // The role is added first, yet CLERK leads the statement, since users are written before roles.
  // Both entries carry the option, which appears once at the end and as [GRANT] in the name.
  grant.AddGrantee(Grantee("ROLE_A", kGranteeRole, true));
  grant.AddGrantee(Grantee("CLERK", kGranteeUser, true));
  EXPECT_EQ(grant.Name(), "CUSTOMER : SELECT,INSERT [GRANT]");
  EXPECT_EQ(grant.AsFullDDL(),
            "GRANT SELECT,INSERT ON CUSTOMER TO CLERK, ROLE_A WITH GRANT OPTION;");
  EXPECT_EQ(grant.AsDDL(), grant.AsDDLNode());
}

TEST_F(GrantDDLTest, PrivilegeWordsInFixedOrder) {
  using P = TTablePrivilege;
  const struct {
    TTablePrivileges privileges;
    const char* text;
  } cases[] = {
      {{P::tpReference, P::tpDelete}, "DELETE,REFERENCES"},
      {{P::tpUpdate}, "UPDATE"},
      {{P::tpSelect, P::tpInsert, P::tpUpdate, P::tpDelete}, "SELECT,INSERT,UPDATE,DELETE"},
      {TTablePrivileges::All(), "ALL PRIVILEGES"},
  };
  // Four privileges together are still listed word by word; the short form is expected for the
  // full set.
  for (const auto& c : cases) EXPECT_EQ(TablePrivilegesText(c.privileges), c.text);
}

TEST_F(GrantDDLTest, ColumnGrantToProcedure) {
  auto& grant = table_.AddChild<TMetaFieldGrant>(TMetaTable::kFieldsGrants);
  // No privilege is set on this node, so the expected UPDATE is what a new column grant starts
  // with.
  grant.AssignFields({"CITY", "ZIP"});
  grant.AddGrantee(Grantee("FIX_ADDRESS", kGranteeProcedure));
  EXPECT_EQ(grant.AsFullDDL(), "GRANT UPDATE(CITY, ZIP) ON CUSTOMER TO PROCEDURE FIX_ADDRESS;");
  // The name ends in a blank when there is no grant option, and the comparison includes it.
  EXPECT_EQ(grant.Name(), "CUSTOMER : UPDATE(CITY, ZIP) ");
  // The column list has to match as a whole: a different order, a missing column or another case
  // each count as a different list.
  EXPECT_TRUE(grant.HasFields({"CITY", "ZIP"}));
  EXPECT_FALSE(grant.HasFields({"ZIP", "CITY"}));
  EXPECT_FALSE(grant.HasFields({"CITY"}));
  EXPECT_FALSE(grant.HasFields({"city", "zip"}));
}

// Grantee and column names are held as the catalogue stores them; a name
// that SQL would fold or read as a keyword is quoted in the statement, so
// the privilege reaches the same object on the target.
TEST_F(GrantDDLTest, NamesThatNeedQuotingAreQuotedInStatementsOnly) {
  auto& grant = table_.AddChild<TMetaFieldGrant>(TMetaTable::kFieldsGrants);
  grant.SetPrivilege(TFieldPrivilege::fpReference);
  grant.AssignFields({"value", "ZIP"});
  grant.AddGrantee(Grantee("anne"));
  grant.AddGrantee(Grantee("Fix Address", kGranteeProcedure));
  grant.AddGrantee(Grantee("ORDER", kGranteeTrigger));
  grant.AddGrantee(Grantee("My View", kGranteeView));
  grant.AddGrantee(Grantee("PUBLIC"));
  // PUBLIC is added last but follows anne, because users are written together, ahead of
  // procedures, triggers and views. PUBLIC and ZIP stay bare, while ORDER is quoted as a keyword.
  EXPECT_EQ(grant.AsFullDDL(),
            "GRANT REFERENCES(\"value\", ZIP) ON CUSTOMER TO \"anne\", PUBLIC, "
            "PROCEDURE \"Fix Address\", TRIGGER \"ORDER\", VIEW \"My View\";");
  // The display name uses REFERENCE and bare column names, so it cannot be used as SQL.
  EXPECT_EQ(grant.Name(), "CUSTOMER : REFERENCE(value, ZIP) ");
  EXPECT_EQ(grant.Child<TMetaGrantee>(TMetaObjectGrant::kUserGrantees, 0).Name(), "anne");
}

TEST_F(GrantDDLTest, ProcedureGrantKeepsTheNodeFormName) {
  auto& procedure = database_.AddChild<TMetaProcedure>(TMetaDatabase::kProcedures);
  // Owner names, unlike grantee names, are held already quoted where needed, so the statement
  // takes this one as it is and adds no further quotes.
  procedure.SetName("\"Fix\"");
  auto& grant = procedure.AddChild<TMetaProcedureGrant>(TMetaProcedure::kGrants);
  grant.AddGrantee(Grantee("CLERK"));
  EXPECT_EQ(grant.AsFullDDL(), "GRANT EXECUTE ON PROCEDURE \"Fix\" TO CLERK;");
  EXPECT_EQ(grant.Name(), "\"Fix\" : EXECUTE");
  EXPECT_EQ(&procedure.Grants(0), &grant);
}

TEST_F(GrantDDLTest, RoleGrantWritesTheCatalogueNameInDoubleQuotes) {
  // SALES gains quotes it would not need elsewhere, while a name already in quotes is not wrapped
  // again. In the last row the doubled quote inside the name stays doubled.
  const struct {
    const char* node_name;
    const char* granted;
  } cases[] = {
      {"SALES", "\"SALES\""},
      {"\"Sales Team\"", "\"Sales Team\""},
      {"\"my\"\"role\"", "\"my\"\"role\""},
  };
  for (const auto& c : cases) {
    TMetaDatabase database;
    auto& role = database.AddChild<TMetaRole>(TMetaDatabase::kRoles);
    role.SetName(c.node_name);
    auto& grant = role.AddChild<TMetaRoleGrant>(TMetaRole::kGrants);
    // The same option flag that gives WITH GRANT OPTION on a table gives WITH ADMIN OPTION on a
    // role, and [ADMIN] in its name.
    grant.AddGrantee(Grantee("ANNE", kGranteeUser, true));
    EXPECT_EQ(grant.AsFullDDL(),
              std::string("GRANT ") + c.granted + " TO ANNE WITH ADMIN OPTION;");
    EXPECT_EQ(grant.Name(), std::string(c.node_name) + " [ADMIN]");
  }
}

TEST_F(GrantDDLTest, NodeKindsOfGrantsAndGrantees) {
  auto& grant = table_.AddChild<TMetaTableGrant>(TMetaTable::kGrants);
  const struct {
    int32_t user_type;
    int list;
    std::string_view node_class;
    TMetaNodeType node_type;
  } cases[] = {
      {kGranteeUser, TMetaObjectGrant::kUserGrantees, "User Grantee",
       TMetaNodeType::MetaUserGrantee},
      {kGranteeRole, TMetaObjectGrant::kRoleGrantees, "Role Grantee",
       TMetaNodeType::MetaRoleGrantee},
      {kGranteeProcedure, TMetaObjectGrant::kProcedureGrantees, "Procedure Grantee",
       TMetaNodeType::MetaProcedureGrantee},
      {kGranteeTrigger, TMetaObjectGrant::kTriggerGrantees, "Trigger Grantee",
       TMetaNodeType::MetaTriggerGrantee},
      {kGranteeView, TMetaObjectGrant::kViewGrantees, "View Grantee",
       TMetaNodeType::MetaViewGrantee},
  };
  for (const auto& c : cases) {
    grant.AddGrantee(Grantee("X", c.user_type));
    // One grant serves all five cases. Index 0 is still the grantee just added, because each type
    // goes to a list of its own.
    const TMetaNode& grantee = grant.GetChild(c.list, 0);
    EXPECT_EQ(grantee.NodeClass(), c.node_class);
    EXPECT_EQ(grantee.NodeType(), c.node_type);
  }
  EXPECT_EQ(grant.NodeClass(), "Table/View Grant");
  EXPECT_EQ(table_.AddChild<TMetaFieldGrant>(TMetaTable::kFieldsGrants).NodeClass(),
            "Field Grant");
}

}  // namespace
}  // namespace tandelo
