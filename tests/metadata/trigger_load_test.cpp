// Triggers read from a real database: the trigger query leaves out the
// triggers behind check constraints, each row becomes a node, and the
// CREATE TRIGGER text recreates the same trigger on a target.
#include "metadata/nodes/meta_trigger.h"

#include <gtest/gtest.h>

#include "db/connection.h"
#include "db/statement.h"
#include "db/transaction.h"
#include "metadata/nodes/meta_database.h"
#include "metadata/nodes/meta_table.h"
#include "tests/support/test_support.h"

namespace tandelo {
namespace {

using test::AttachedDatabase;

// The check on C makes the server create triggers of its own, which the trigger query has to leave
// out. The same script prepares the target, so that its table and view exist before the triggers
// are replayed.
constexpr const char* kRelations =
    "create table T (A integer, C integer check (C > 0));\n"
    "create view V as select A from T;\n";

// The triggers of table T and view V, read as the table and view loaders do.
struct LoadedTriggers {
  explicit LoadedTriggers(db::Connection& connection)
      : table(database.AddChild<TMetaTable>(TMetaDatabase::kTables)),
        view(database.AddChild<TMetaView>(TMetaDatabase::kViews)) {
    table.SetName("T");
    view.SetName("V");
    // Both reads run in one snapshot, so the table's and the view's triggers come from the same
    // state of the database.
    db::Transaction transaction(connection, db::TransactionOptions::ReadOnlySnapshot());
    db::Statement triggers(transaction);
    // The query text depends on the server's major version. It is set once and opened twice, with
    // the relation name as its one parameter.
    triggers.SetSQL(std::string(kTriggerQuery.For(test::FirebirdMajorVersion())));
    triggers.SetParam(0, "T");
    for (triggers.Open(); !triggers.Eof(); triggers.Next())
      table.AddChild<TMetaTrigger>(TMetaTable::kTriggers).LoadFromQuery(triggers);
    triggers.SetParam(0, "V");
    for (triggers.Open(); !triggers.Eof(); triggers.Next())
      view.AddChild<TMetaTrigger>(TMetaView::kTriggers).LoadFromQuery(triggers);
  }
  // Must stay ahead of the two references: they are bound to children of this database while the
  // constructor's initialisers run in declaration order.
  TMetaDatabase database;
  TMetaTable& table;
  TMetaView& view;
};

class TriggerLoadTest : public ::testing::Test {
 protected:
  // The terminator is changed to ^ because the trigger bodies contain semicolons, which would
  // otherwise end the statement early.
  TriggerLoadTest()
      : source_(dir_, "source.fdb",
                std::string(kRelations) +
                    "set term ^;\n"
                    "create trigger \"tr lower\" for T active before insert or update position 5 "
                    "as begin new.A = 1; end^\n"
                    "create trigger TR_AD for T inactive after delete position 3 as\n"
                    "begin\n"
                    "  exit;\n"
                    "end^\n"
                    "create trigger V_BI for V before insert as begin end^\n"
                    "set term ;^\n") {}
  // Declared before the attachment, so the database is let go before its directory is destroyed.
  test::TempDir dir_;
  AttachedDatabase source_;
};

TEST_F(TriggerLoadTest, UserTriggersOfTablesAndViewsInNameOrder) {
  LoadedTriggers loaded(source_.connection);
  ASSERT_EQ(loaded.table.TriggersCount(), 2);  // not the two check triggers
  // TR_AD was created second but comes first, since an upper case T sorts before the lower case t
  // of "tr lower". The body keeps the script's bare line feeds, while the lines in front of it end
  // in CR LF.
  EXPECT_EQ(loaded.table.Triggers(0).AsFullDDL(),
            "CREATE TRIGGER TR_AD FOR T\r\n"
            "INACTIVE AFTER DELETE POSITION 3\r\n"
            "as\nbegin\n  exit;\nend;");
  // The script says "active", but the text leaves it out, as it is the default.
  EXPECT_EQ(loaded.table.Triggers(1).AsFullDDL(),
            "CREATE TRIGGER \"tr lower\" FOR T\r\n"
            "BEFORE INSERT OR UPDATE POSITION 5\r\n"
            "as begin new.A = 1; end;");
  ASSERT_EQ(loaded.view.TriggersCount(), 1);
  // No position was declared for this trigger, and it is written as 0.
  EXPECT_EQ(loaded.view.Triggers(0).AsFullDDL(),
            "CREATE TRIGGER V_BI FOR V\r\nBEFORE INSERT POSITION 0\r\nas begin end;");
}

TEST_F(TriggerLoadTest, CreatedTextsRebuildTheSameTriggers) {
  LoadedTriggers loaded(source_.connection);
  AttachedDatabase target(dir_, "target.fdb", kRelations);
  {
    db::Transaction write(target.connection, db::TransactionOptions::ReadCommittedWrite());
    for (int i = 0; i < loaded.table.TriggersCount(); ++i)
      db::ExecuteImmediate(write, loaded.table.Triggers(i).AsFullDDL());
    for (int i = 0; i < loaded.view.TriggersCount(); ++i)
      db::ExecuteImmediate(write, loaded.view.Triggers(i).AsFullDDL());
    // The commit has to come before the second load: its snapshot would not see triggers that are
    // still uncommitted.
    write.Commit();
  }
  LoadedTriggers copied(target.connection);
  // An assertion that stops the test, because the loop below uses the copied count to index the
  // loaded triggers as well.
  ASSERT_EQ(copied.table.TriggersCount(), loaded.table.TriggersCount());
  for (int i = 0; i < copied.table.TriggersCount(); ++i)
    EXPECT_EQ(copied.table.Triggers(i).AsFullDDL(), loaded.table.Triggers(i).AsFullDDL());
  ASSERT_EQ(copied.view.TriggersCount(), 1);
  EXPECT_EQ(copied.view.Triggers(0).AsFullDDL(), loaded.view.Triggers(0).AsFullDDL());
}

}  // namespace
}  // namespace tandelo
