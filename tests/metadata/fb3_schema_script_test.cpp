// The schema script with Firebird 3 objects: each new section stands where
// its objects can be created, is written only when it has some, and keeps
// the separators of its neighbours.
#include <gtest/gtest.h>

#include "metadata/nodes/meta_comment.h"
#include "metadata/nodes/meta_database.h"
#include "metadata/nodes/meta_database_trigger.h"
#include "metadata/nodes/meta_function.h"
#include "metadata/nodes/meta_grant.h"
#include "metadata/nodes/meta_package.h"

namespace tandelo {
namespace {

// Builds small Firebird 3 trees by hand and compares the whole text of AsFullDDL, so the order of
// the sections and the line breaks between them are checked together. The two helpers hang a
// package or a database trigger on the database and return the node itself, which lets a test go
// on to add a grant or switch a trigger off. The second test asks DatabaseTriggersInCreationOrder
// alone, because a DDL trigger already in place can fire while the remaining triggers are created.
TMetaPackage& AddPackage(TMetaDatabase& database, std::string name, bool uses_column_types,
                         std::string body) {
  auto& package = database.AddChild<TMetaPackage>(TMetaDatabase::kPackages);
  package.SetName(std::move(name));
  package.SetHeaderSource("begin procedure P; end");
  package.SetBodySource(std::move(body));
  package.SetUsesColumnTypes(uses_column_types);
  return package;
}

// The type is the catalogue's number: 8192 renders as ON CONNECT, while 16384 marks a DDL trigger
// whose events are further bits. No position is set, and it comes out as POSITION 0.
TMetaDatabaseTrigger& AddTrigger(TMetaDatabase& database, std::string name, int64_t type) {
  auto& trigger = database.AddChild<TMetaDatabaseTrigger>(TMetaDatabase::kDatabaseTriggers);
  trigger.SetName(std::move(name));
  trigger.SetType(type);
  trigger.SetSource("as begin end");
  return trigger;
}

TEST(FB3SchemaScriptTest, EveryNewSectionInItsPlace) {
  TMetaDatabase database;
  auto& function = database.AddChild<TMetaFunction>(TMetaDatabase::kFunctions);
  function.SetName("F");
  // This body appears only in the later ALTER FUNCTION; the function is first created with a body
  // returning null, so its name exists for what comes between.
  function.SetSource("begin return 1; end");
  function.AddChild<TMetaFunctionArgument>(TMetaFunction::kResult).SetFieldType(uftInteger);
  function.AddChild<TMetaFunctionGrant>(TMetaFunction::kGrants)
      .AddGrantee({"ANNE", kGranteeUser, "SYSDBA", false});
  AddPackage(database, "PK_A", false, "begin procedure P as begin end end");
  AddPackage(database, "PK_B", true, "");  // a header alone
  AddPackage(database, "PK_C", false, "begin procedure P as begin end end")
      .AddChild<TMetaPackageGrant>(TMetaPackage::kGrants)
      .AddGrantee({"CLERK", kGranteeRole, "SYSDBA", false});
  AddTrigger(database, "A_ANY_DDL", INT64_C(0x7FFFFFFFFFFFDFFE));  // also on CREATE TRIGGER
  // 16384 + 2 selects one event, CREATE TABLE, so creating another trigger does not fire it.
  AddTrigger(database, "B_TABLES", 16386);
  AddTrigger(database, "C_CONNECT", 8192);
  database.AddChild<TMetaComment>(TMetaDatabase::kComments).Assign("DATABASE", {}, "db");
  database.AddChild<TMetaComment>(TMetaDatabase::kComments)
      .Assign("FUNCTION", {"F"}, "one");

  // PK_B uses column types, so its header waits for the tables, and its empty body leaves it out
  // of the bodies section. The triggers come out as C, B, A: the one that fires on CREATE TRIGGER
  // is last.
  EXPECT_EQ(database.AsFullDDL(),
            "/* ROLES */\r\n\r\n"
            "/* FUNCTIONS */\r\n\r\n"
            "/* DOMAINS */\r\n\r\n"
            "/* GENERATORS */\r\n\r\n"
            "/* EXCEPTIONS */\r\n\r\n"
            "/* PROCEDURES (Empty) */\r\n\r\n"
            "/* FUNCTIONS (Empty) */\r\n"
            "CREATE OR ALTER FUNCTION F\r\nRETURNS INTEGER\r\nAS\r\nbegin\r\n  return null;\r\n"
            "end;\r\n\r\n"
            "/* PACKAGES */\r\n"
            "CREATE PACKAGE PK_A\r\nAS\r\nbegin procedure P; end;\r\n\r\n"
            "CREATE PACKAGE PK_C\r\nAS\r\nbegin procedure P; end;\r\n\r\n"
            "/* TABLES */\r\n\r\n"
            "/* PACKAGES (After Tables) */\r\n"
            "CREATE PACKAGE PK_B\r\nAS\r\nbegin procedure P; end;\r\n\r\n"
            "/* VIEWS */\r\n\r\n"
            "/* FUNCTIONS (Code) */\r\n"
            "ALTER FUNCTION F\r\nRETURNS INTEGER\r\nAS \r\nbegin return 1; end;\r\n\r\n"
            "/* PACKAGES (Bodies) */\r\n"
            "CREATE PACKAGE BODY PK_A\r\nAS\r\nbegin procedure P as begin end end;\r\n\r\n"
            "CREATE PACKAGE BODY PK_C\r\nAS\r\nbegin procedure P as begin end end;\r\n\r\n"
            "/* DATABASE TRIGGERS */\r\n"
            "CREATE TRIGGER C_CONNECT\r\nON CONNECT POSITION 0\r\nas begin end;\r\n\r\n"
            "CREATE TRIGGER B_TABLES\r\nBEFORE CREATE TABLE POSITION 0\r\nas begin end;\r\n\r\n"
            "CREATE TRIGGER A_ANY_DDL\r\nBEFORE ANY DDL STATEMENT POSITION 0\r\n"
            "as begin end;\r\n\r\n"
            "/* GRANTS (Functions) */\r\n"
            "GRANT EXECUTE ON FUNCTION F TO ANNE;\r\n\r\n"
            "/* GRANTS (Packages) */\r\n"
            "GRANT EXECUTE ON PACKAGE PK_C TO CLERK;\r\n\r\n"
            "/* COMMENTS */\r\n"
            "COMMENT ON DATABASE IS 'db';\r\n"
            "COMMENT ON FUNCTION F IS 'one';\r\n\r\n");
}

// The result is not in plain name order: D_COMMIT goes ahead of C_DROP_TRIGGER, which is a DDL
// trigger. A_ANY_DDL can stand first because it is inactive, and B_CREATE_TRIGGER goes last so
// that it does not fire for the others.
TEST(FB3SchemaScriptTest, InactiveTriggersAndThoseNotOnTriggerCreationKeepNameOrder) {
  TMetaDatabase database;
  AddTrigger(database, "A_ANY_DDL", INT64_C(0x7FFFFFFFFFFFDFFE)).SetActive(false);
  AddTrigger(database, "B_CREATE_TRIGGER", 16384 + 1024 + 1);
  AddTrigger(database, "C_DROP_TRIGGER", 16384 + 4096);
  AddTrigger(database, "D_COMMIT", 8195);
  std::vector<std::string> order;
  for (const TMetaDatabaseTrigger* trigger : database.DatabaseTriggersInCreationOrder())
    order.push_back(trigger->Name());
  EXPECT_EQ(order,
            (std::vector<std::string>{"A_ANY_DDL", "D_COMMIT", "C_DROP_TRIGGER", "B_CREATE_TRIGGER"}));
}

}  // namespace
}  // namespace tandelo
