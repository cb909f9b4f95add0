// The schema script: section order, banners, separators and the sections
// that are left out when their parents are missing.
#include <gtest/gtest.h>

#include "metadata/nodes/meta_constraint.h"
#include "metadata/nodes/meta_database.h"
#include "metadata/nodes/meta_exception.h"
#include "metadata/nodes/meta_field.h"
#include "metadata/nodes/meta_generator.h"
#include "metadata/nodes/meta_grant.h"
#include "metadata/nodes/meta_procedure.h"
#include "metadata/nodes/meta_role.h"
#include "metadata/nodes/meta_table.h"
#include "metadata/nodes/meta_trigger.h"
#include "metadata/nodes/meta_udf.h"

namespace tandelo {
namespace {

// What a database without children still writes: each banner, its line end and one empty line.
// Sections for keys, indices, triggers, procedure code and grants are absent, because they appear
// only when the tables, views, roles or procedures they belong to exist.
constexpr const char* kEmptyObjectSections =
    "/* ROLES */\r\n\r\n"
    "/* FUNCTIONS */\r\n\r\n"
    "/* DOMAINS */\r\n\r\n"
    "/* GENERATORS */\r\n\r\n"
    "/* EXCEPTIONS */\r\n\r\n"
    "/* PROCEDURES (Empty) */\r\n\r\n"
    "/* TABLES */\r\n\r\n"
    "/* VIEWS */\r\n\r\n";

// Only the name differs between the grantees of these tests. Of the four values, the expected
// GRANT statements show the name alone, as in "TO CLERK;".
TGrantee User(std::string name) { return {std::move(name), kGranteeUser, "SYSDBA", false}; }

// Field cannot be deduced from the arguments, so every call names the node class, and list must be
// the slot of the owner that holds that class. The length stays 0 for types written without one,
// such as INTEGER; for uftVarchar, 20 becomes VARCHAR(20).
template <class Field>
void AddField(TMetaNode& owner, int list, std::string name, TFieldType type,
              int16_t length = 0) {
  auto& field = owner.AddChild<Field>(list);
  field.SetName(std::move(name));
  field.SetFieldType(type);
  field.SetLength(length);
}

// The source starts at BEGIN: the writer puts the header and AS before it, unlike the trigger
// sources below. The reference returned is to the node in the tree, so a caller can still hang
// output fields and grants on it, as the fixture does with P2.
TMetaProcedure& AddProcedure(TMetaDatabase& database, std::string name, std::string source) {
  auto& procedure = database.AddChild<TMetaProcedure>(TMetaDatabase::kProcedures);
  procedure.SetName(std::move(name));
  procedure.SetSource(std::move(source));
  return procedure;
}

// Type 1 is written as BEFORE INSERT. No position is set, and the expected text shows POSITION 0.
// The source carries its own AS, so the statement gets none from the writer.
TMetaTrigger& AddTrigger(TMetaNode& owner, int list, std::string name) {
  auto& trigger = owner.AddChild<TMetaTrigger>(list);
  trigger.SetName(std::move(name));
  trigger.SetTriggerType(1);
  trigger.SetSource("AS BEGIN END");
  return trigger;
}

TEST(SchemaScriptTest, EmptyDatabaseGivesEightBannersEachWithOneEmptyLine) {
  TMetaDatabase database;
  EXPECT_EQ(database.AsDDL(), kEmptyObjectSections);
  EXPECT_EQ(database.AsFullDDL(), kEmptyObjectSections);
  // The script is made of what the sections write; the database node has no statement of its own
  // to add.
  EXPECT_EQ(database.AsDDLNode(), "");
}

TEST(SchemaScriptTest, ProceduresAloneAddTheirCodeAndGrantSections) {
  TMetaDatabase database;
  AddProcedure(database, "P1", "BEGIN END");
  AddProcedure(database, "P2", "BEGIN EXIT; END");
  // Text already in the string must survive: SaveToDDL appends to it and does not start afresh.
  std::string script = "-- kept\r\n";
  database.SaveToDDL(script, ddlFull);
  // Each procedure appears twice. The first pass creates it with a stub body, so that its name
  // exists before any real body, view or trigger refers to it; the second, after tables and views,
  // alters it to the stored code. The grant banner is written although neither procedure has a
  // grant, since the procedures themselves are there.
  EXPECT_EQ(script,
            "-- kept\r\n"
            "/* ROLES */\r\n\r\n"
            "/* FUNCTIONS */\r\n\r\n"
            "/* DOMAINS */\r\n\r\n"
            "/* GENERATORS */\r\n\r\n"
            "/* EXCEPTIONS */\r\n\r\n"
            "/* PROCEDURES (Empty) */\r\n"
            "CREATE OR ALTER PROCEDURE P1\r\nAS\r\nbegin\r\n  exit;\r\nend;\r\n\r\n"
            "CREATE OR ALTER PROCEDURE P2\r\nAS\r\nbegin\r\n  exit;\r\nend;\r\n\r\n"
            "/* TABLES */\r\n\r\n"
            "/* VIEWS */\r\n\r\n"
            "/* PROCEDURES (Code) */\r\n"
            "ALTER PROCEDURE P1\r\nAS \r\nBEGIN END;\r\n\r\n"
            "ALTER PROCEDURE P2\r\nAS \r\nBEGIN EXIT; END;\r\n\r\n"
            "/* GRANTS (Procedures) */\r\n\r\n");
}

// A database with some of everything, tables without foreign keys and a view
// without triggers.
class SchemaScriptFullTest : public ::testing::Test {
 protected:
  // Builds the tree that Script() spells out, so a change here needs the same change there. Lists
  // with two entries show where the empty lines go: functions, generators, procedures, tables and
  // triggers have one after each object, while domains and exceptions have one after the whole
  // section.
  SchemaScriptFullTest() {
    auto& role = database_.AddChild<TMetaRole>(TMetaDatabase::kRoles);
    role.SetName("SALES");
    role.SetOwner("SYSDBA");
    role.AddChild<TMetaRoleGrant>(TMetaRole::kGrants).AddGrantee(User("ANNE"));

    for (const char* name : {"F1", "F2"}) {
      auto& udf = database_.AddChild<TMetaUDF>(TMetaDatabase::kUDFs);
      udf.SetName(name);
      udf.SetEntry("e");
      udf.SetModule("m");
    }

    AddField<TMetaDomain>(database_, TMetaDatabase::kDomains, "D_ID", uftInteger);
    AddField<TMetaDomain>(database_, TMetaDatabase::kDomains, "D_NAME", uftVarchar, 20);

    auto& gen_a = database_.AddChild<TMetaGenerator>(TMetaDatabase::kGenerators);
    gen_a.SetName("GEN_A");
    // 5000000000 does not fit in 32 bits (the largest signed value is 2147483647), so a value
    // narrowed on its way to SET GENERATOR would show.
    gen_a.SetValue(5000000000LL);
    // No value is set here, and the script still writes SET GENERATOR GEN_B TO 0.
    database_.AddChild<TMetaGenerator>(TMetaDatabase::kGenerators).SetName("GEN_B");

    for (const char* name : {"E1", "E2"}) {
      auto& exception = database_.AddChild<TMetaException>(TMetaDatabase::kExceptions);
      exception.SetName(name);
      exception.SetMessage(name);
    }

    AddProcedure(database_, "P1", "BEGIN END");
    // With SUSPEND in its code and an output field, P2 gets a stub that suspends, where P1's stub
    // exits. Its RETURNS list is written both in the stub and in the later ALTER.
    auto& p2 = AddProcedure(database_, "P2", "BEGIN SUSPEND; END");
    AddField<TMetaProcOutField>(p2, TMetaProcedure::kOutputFields, "R", uftInteger);
    p2.AddChild<TMetaProcedureGrant>(TMetaProcedure::kGrants).AddGrantee(User("CLERK"));

    auto& customer = database_.AddChild<TMetaTable>(TMetaDatabase::kTables);
    customer.SetName("CUSTOMER");
    AddField<TMetaTableField>(customer, TMetaTable::kFields, "ID", uftInteger);
    AddField<TMetaTableField>(customer, TMetaTable::kFields, "NAME", uftVarchar, 20);
    auto& primary = customer.AddChild<TMetaPrimary>(TMetaTable::kPrimary);
    primary.SetName("INTEG_1");
    // A key or index refers to its fields by their position in the table, so the fields must be
    // added first and in this order: 0 is ID, 1 is NAME. Swapping them would turn PRIMARY KEY (ID)
    // into PRIMARY KEY (NAME).
    primary.AddField(0);
    // This name decides the difference between the two scripts: the full one ends the key with
    // USING INDEX RDB$PRIMARY1, the plain one leaves that out. The constraint name INTEG_1 is
    // written in neither.
    primary.SetIndexName("RDB$PRIMARY1");
    auto& index = customer.AddChild<TMetaIndex>(TMetaTable::kIndices);
    index.SetName("IX_NAME");
    index.AddField(1);
    // An inactive index takes two statements, CREATE INDEX and then ALTER INDEX ... INACTIVE, with
    // no empty line between them.
    index.SetActive(false);
    auto& check = customer.AddChild<TMetaCheck>(TMetaTable::kChecks);
    check.SetName("INTEG_3");
    check.SetConstraint("CHECK (ID > 0)");
    AddTrigger(customer, TMetaTable::kTriggers, "TR_CUSTOMER");
    auto& grant = customer.AddChild<TMetaTableGrant>(TMetaTable::kGrants);
    grant.SetPrivileges({TTablePrivilege::tpSelect});
    grant.AddGrantee(User("CLERK"));
    // No privilege is set on a field grant; the fields alone give UPDATE(NAME).
    auto& field_grant = customer.AddChild<TMetaFieldGrant>(TMetaTable::kFieldsGrants);
    field_grant.AssignFields({"NAME"});
    field_grant.AddGrantee(User("CLERK"));

    // ITEM has no key, index, check or grant, so it must add nothing to those sections. Its
    // trigger follows CUSTOMER's in the one trigger section shared by all tables.
    auto& item = database_.AddChild<TMetaTable>(TMetaDatabase::kTables);
    item.SetName("ITEM");
    AddField<TMetaTableField>(item, TMetaTable::kFields, "ID", uftInteger);
    AddTrigger(item, TMetaTable::kTriggers, "TR_ITEM");

    // The view has neither triggers nor field grants. As it exists, the banners of both sections
    // are still written, each with its empty line.
    auto& view = database_.AddChild<TMetaView>(TMetaDatabase::kViews);
    view.SetName("V_CUSTOMER");
    view.SetSource("select ID from CUSTOMER");
    AddField<TMetaField>(view, TMetaView::kFields, "ID", uftInteger);
    auto& view_grant = view.AddChild<TMetaTableGrant>(TMetaView::kGrants);
    view_grant.SetPrivileges({TTablePrivilege::tpSelect});
    view_grant.AddGrantee(User("CLERK"));
  }

  // The parameter is the primary key statement without its line end; the two line breaks after it
  // close the statement and the section. Everything else is shared, so the two tests together
  // prove that only this statement depends on the options.
  static std::string Script(std::string_view primary_key) {
    return std::string(
               "/* ROLES */\r\n"
               "CREATE ROLE SALES; /* By user SYSDBA */\r\n"
               "\r\n"
               "/* FUNCTIONS */\r\n"
               "DECLARE EXTERNAL FUNCTION F1\r\n  ENTRY_POINT 'e' MODULE_NAME 'm';\r\n\r\n"
               "DECLARE EXTERNAL FUNCTION F2\r\n  ENTRY_POINT 'e' MODULE_NAME 'm';\r\n\r\n"
               "/* DOMAINS */\r\n"
               "CREATE DOMAIN D_ID AS INTEGER;\r\n"
               "CREATE DOMAIN D_NAME AS VARCHAR(20);\r\n"
               "\r\n"
               "/* GENERATORS */\r\n"
               "CREATE GENERATOR GEN_A;\r\nSET GENERATOR GEN_A TO 5000000000;\r\n\r\n"
               "CREATE GENERATOR GEN_B;\r\nSET GENERATOR GEN_B TO 0;\r\n\r\n"
               "/* EXCEPTIONS */\r\n"
               "CREATE EXCEPTION E1 'E1';\r\n"
               "CREATE EXCEPTION E2 'E2';\r\n"
               "\r\n"
               "/* PROCEDURES (Empty) */\r\n"
               "CREATE OR ALTER PROCEDURE P1\r\nAS\r\nbegin\r\n  exit;\r\nend;\r\n\r\n"
               "CREATE OR ALTER PROCEDURE P2\r\nRETURNS (\r\n   R INTEGER)\r\n"
               "AS\r\nbegin\r\n  suspend;\r\nend;\r\n\r\n"
               "/* TABLES */\r\n"
               "CREATE TABLE CUSTOMER (\r\n   ID INTEGER,\r\n   NAME VARCHAR(20)\r\n);\r\n\r\n"
               "CREATE TABLE ITEM (\r\n   ID INTEGER\r\n);\r\n\r\n"
               "/* VIEWS */\r\n"
               "RECREATE VIEW V_CUSTOMER (\r\n   ID\r\n)\r\nAS\r\nselect ID from CUSTOMER\r\n;"
               "\r\n\r\n"
               "/* UNIQUE CONSTRAINTS */\r\n"
               "\r\n"
               "/* PRIMARY KEYS */\r\n") +
           std::string(primary_key) +
           "\r\n"
           "\r\n"
           "/* FOREIGN KEYS */\r\n"
           "\r\n"
           "/* INDICES */\r\n"
           "CREATE INDEX IX_NAME ON CUSTOMER (NAME);\r\nALTER INDEX IX_NAME INACTIVE;\r\n"
           "\r\n"
           "/* CHECK CONSTRAINTS */\r\n"
           "ALTER TABLE CUSTOMER ADD CHECK (ID > 0);\r\n"
           "\r\n"
           "/* TABLES TRIGGERS */\r\n"
           "CREATE TRIGGER TR_CUSTOMER FOR CUSTOMER\r\nBEFORE INSERT POSITION 0\r\n"
           "AS BEGIN END;\r\n\r\n"
           "CREATE TRIGGER TR_ITEM FOR ITEM\r\nBEFORE INSERT POSITION 0\r\n"
           "AS BEGIN END;\r\n\r\n"
           "/* VIEWS TRIGGERS */\r\n"
           "\r\n"
           "/* PROCEDURES (Code) */\r\n"
           "ALTER PROCEDURE P1\r\nAS \r\nBEGIN END;\r\n\r\n"
           "ALTER PROCEDURE P2\r\nRETURNS (\r\n   R INTEGER)\r\nAS \r\nBEGIN SUSPEND; END;"
           "\r\n\r\n"
           "/* GRANTS (Roles) */\r\n"
           "GRANT \"SALES\" TO ANNE;\r\n"
           "\r\n"
           "/* GRANTS (Tables) */\r\n"
           "GRANT SELECT ON CUSTOMER TO CLERK;\r\n"
           "\r\n"
           "/* GRANTS (Tables Fields) */\r\n"
           "GRANT UPDATE(NAME) ON CUSTOMER TO CLERK;\r\n"
           "\r\n"
           "/* GRANTS (Views) */\r\n"
           "GRANT SELECT ON V_CUSTOMER TO CLERK;\r\n"
           "\r\n"
           "/* GRANTS (Views Fields) */\r\n"
           "\r\n"
           "/* GRANTS (Procedures) */\r\n"
           "GRANT EXECUTE ON PROCEDURE P2 TO CLERK;\r\n"
           "\r\n";
  }

  // GoogleTest constructs the fixture anew for each test, so both scripts start from an untouched
  // tree.
  TMetaDatabase database_;
};

TEST_F(SchemaScriptFullTest, SectionsInCreationOrderWithTheirSeparators) {
  // The order is one a server can run from top to bottom: tables before the views that select from
  // them, keys and indices after the tables, grants last, when every object they name has been
  // created.
  EXPECT_EQ(database_.AsFullDDL(),
            Script("ALTER TABLE CUSTOMER ADD PRIMARY KEY (ID) USING INDEX RDB$PRIMARY1;"));
}

TEST_F(SchemaScriptFullTest, OptionsReachTheKeys) {
  // Without the full option a key backed by a system-named index drops its
  // USING clause; nothing else in the script changes.
  EXPECT_EQ(database_.AsDDL(), Script("ALTER TABLE CUSTOMER ADD PRIMARY KEY (ID);"));
}

}  // namespace
}  // namespace tandelo
