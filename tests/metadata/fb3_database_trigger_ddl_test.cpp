// Database and DDL triggers: the event clause rebuilt from the stored type,
// the inactive mark, the position and the source as stored.
#include "metadata/nodes/meta_database_trigger.h"

#include <gtest/gtest.h>

#include "metadata/nodes/meta_database.h"

namespace tandelo {
namespace {

struct TypeCase {
  int64_t type;
  const char* events;  // the second line, without INACTIVE and POSITION
};

// Stored types as Firebird 3 writes them for each declaration.
const TypeCase kTypeCases[] = {
    {8192, "ON CONNECT"},
    {8193, "ON DISCONNECT"},
    {8194, "ON TRANSACTION START"},
    {8195, "ON TRANSACTION COMMIT"},
    {8196, "ON TRANSACTION ROLLBACK"},
    {16386, "BEFORE CREATE TABLE"},
    {16387, "AFTER CREATE TABLE"},
    {16455, "AFTER CREATE TABLE OR ALTER TABLE OR DROP PROCEDURE"},
    // Events from bit 16 on: the bits of the two kind flags are skipped.
    {81920, "BEFORE CREATE EXCEPTION"},
    {INT64_C(17592186060928), "BEFORE CREATE FUNCTION OR DROP PACKAGE BODY"},
    {INT64_C(140737488371712), "BEFORE DROP MAPPING"},
    {INT64_C(0x7FFFFFFFFFFFDFFE), "BEFORE ANY DDL STATEMENT"},
    {INT64_C(0x7FFFFFFFFFFFDFFF), "AFTER ANY DDL STATEMENT"},
};

TEST(DatabaseTriggerDDLTest, EventClauseFromEveryKindOfStoredType) {
  for (const TypeCase& c : kTypeCases) {
    TMetaDatabase database;
    auto& trigger = database.AddChild<TMetaDatabaseTrigger>(TMetaDatabase::kDatabaseTriggers);
    trigger.SetName("TR");
    trigger.SetType(c.type);
    trigger.SetSource("as begin end");
    EXPECT_EQ(trigger.AsFullDDL(),
              std::string("CREATE TRIGGER TR\r\n") + c.events + " POSITION 0\r\nas begin end;")
        << c.type;
    EXPECT_EQ(trigger.IsDDLTrigger(), c.events[0] != 'O') << c.type;
  }
}

TEST(DatabaseTriggerDDLTest, InactiveQuotedAndPositionedAsStored) {
  TMetaDatabase database;
  auto& trigger = database.AddChild<TMetaDatabaseTrigger>(TMetaDatabase::kDatabaseTriggers);
  trigger.SetName("\"on login\"");
  trigger.SetType(8192);
  trigger.SetActive(false);
  trigger.SetPosition(-3);
  trigger.SetSource("AS\r\nBEGIN\r\n  RDB$SET_CONTEXT('USER_SESSION', 'A', 1);\r\nEND");
  EXPECT_EQ(trigger.AsFullDDL(),
            "CREATE TRIGGER \"on login\"\r\nINACTIVE ON CONNECT POSITION -3\r\n"
            "AS\r\nBEGIN\r\n  RDB$SET_CONTEXT('USER_SESSION', 'A', 1);\r\nEND;");
  EXPECT_EQ(trigger.AsDDL(), trigger.AsFullDDL());
  EXPECT_EQ(&database.DatabaseTriggers(0), &trigger);
}

}  // namespace
}  // namespace tandelo
