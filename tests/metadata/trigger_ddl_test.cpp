// Trigger nodes: decoding of the stored trigger type, CREATE TRIGGER and the
// ALTER TRIGGER texts.
#include "metadata/nodes/meta_trigger.h"

#include <gtest/gtest.h>

#include "metadata/nodes/meta_database.h"
#include "metadata/nodes/meta_table.h"

namespace tandelo {
namespace {

// A trigger on a relation node of the given name.
struct TriggerFixture {
  // The owner is a plain node whose name is all the trigger takes from it here: it is the name
  // written after FOR in the expected texts. The default suits the tests that do not care about
  // it.
  explicit TriggerFixture(std::string owner_name = "CUSTOMER") : trigger(&owner) {
    owner.SetName(std::move(owner_name));
    trigger.SetName("TR_CUSTOMER");
    trigger.SetSource("AS BEGIN END");
  }
  // Declared ahead of the trigger, so it is built before its address is handed over and destroyed
  // after the trigger is gone.
  TMetaNode owner{nullptr};
  TMetaTrigger trigger;
};

// The stored number plus one is read in bits: the lowest gives BEFORE (0) or AFTER (1), then each
// pair of bits names an event, 1 for INSERT, 2 for UPDATE and 3 for DELETE. So 17 + 1 = 18 is 10
// 01 0, BEFORE with INSERT then UPDATE, while 11 + 1 = 12 is 01 10 0, the same two events in the
// opposite slots. Both rows expect one text.
TEST(TriggerDDLTest, StoredTypeDecodesToPrefixAndEventsInFixedOrder) {
  const struct {
    int16_t type;
    const char* line;
  } cases[] = {
      {1, "BEFORE INSERT"},
      {2, "AFTER INSERT"},
      {3, "BEFORE UPDATE"},
      {4, "AFTER UPDATE"},
      {5, "BEFORE DELETE"},
      {6, "AFTER DELETE"},
      {17, "BEFORE INSERT OR UPDATE"},
      {18, "AFTER INSERT OR UPDATE"},
      {25, "BEFORE INSERT OR DELETE"},
      {27, "BEFORE UPDATE OR DELETE"},
      {113, "BEFORE INSERT OR UPDATE OR DELETE"},
      {114, "AFTER INSERT OR UPDATE OR DELETE"},
      // Declared as UPDATE OR INSERT: the events still come in fixed order.
      {11, "BEFORE INSERT OR UPDATE"},
  };
  for (const auto& c : cases) {
    TriggerFixture f;
    f.trigger.SetTriggerType(c.type);
    // Neither activity nor position is set, so the text shows the defaults: an active trigger gets
    // no keyword, but POSITION 0 is written out. The semicolon follows the source directly.
    EXPECT_EQ(f.trigger.AsDDL(), std::string("CREATE TRIGGER TR_CUSTOMER FOR CUSTOMER\r\n") +
                                     c.line + " POSITION 0\r\nAS BEGIN END;")
        << "type " << c.type;
  }
}

TEST(TriggerDDLTest, DecodingSetsPrefixAndEventSet) {
  TriggerFixture f;
  f.trigger.SetTriggerType(114);
  EXPECT_EQ(f.trigger.Prefix(), TTriggerPrefix::tpAfter);
  EXPECT_EQ(f.trigger.Suffix(), (TTriggerSuffixes{TTriggerSuffix::tsInsert,
                                                  TTriggerSuffix::tsUpdate,
                                                  TTriggerSuffix::tsDelete}));
  // The same node is decoded a second time: the new type has to replace the three events of 114,
  // not add to them.
  f.trigger.SetTriggerType(5);
  EXPECT_EQ(f.trigger.Prefix(), TTriggerPrefix::tpBefore);
  EXPECT_EQ(f.trigger.Suffix(), TTriggerSuffixes{TTriggerSuffix::tsDelete});
}

TEST(TriggerDDLTest, InactiveTriggerAndNegativePosition) {
  TriggerFixture f;
  f.trigger.SetTriggerType(1);
  f.trigger.SetActive(false);
  f.trigger.SetPosition(-5);
  // INACTIVE stands before the prefix, and the position keeps its sign.
  EXPECT_EQ(f.trigger.AsDDL(),
            "CREATE TRIGGER TR_CUSTOMER FOR CUSTOMER\r\n"
            "INACTIVE BEFORE INSERT POSITION -5\r\n"
            "AS BEGIN END;");
}

TEST(TriggerDDLTest, FullTextEqualsNodeText) {
  TriggerFixture f;
  f.trigger.SetTriggerType(18);
  f.trigger.SetPosition(3);
  // The two pairs are compared crosswise, full text with node text and full node text with plain
  // text. This proves that they agree; the wording itself is pinned by the other tests.
  EXPECT_EQ(f.trigger.AsFullDDL(), f.trigger.AsDDLNode());
  EXPECT_EQ(f.trigger.AsFullDDLNode(), f.trigger.AsDDL());
}

TEST(TriggerDDLTest, QuotedNamesAppearInEveryText) {
  // The quotes are part of the names the nodes hold, so the texts write them as they are and add
  // none.
  TriggerFixture f("\"Order\"");
  f.trigger.SetName("\"trigger\"");
  f.trigger.SetTriggerType(2);
  // This source ends in a line break, which is kept: the closing semicolon of the CREATE text
  // therefore lands on a line of its own.
  f.trigger.SetSource("AS\r\nBEGIN\r\n  NEW.ID = 1;\r\nEND\r\n");
  EXPECT_EQ(f.trigger.AsDDL(),
            "CREATE TRIGGER \"trigger\" FOR \"Order\"\r\n"
            "AFTER INSERT POSITION 0\r\n"
            "AS\r\nBEGIN\r\n  NEW.ID = 1;\r\nEND\r\n;");
  // The ALTER text with the body ends where the source ends, without a semicolon, unlike the two
  // status texts below.
  EXPECT_EQ(f.trigger.AsAlterDDL(),
            "ALTER TRIGGER \"trigger\"\r\nAS\r\nBEGIN\r\n  NEW.ID = 1;\r\nEND\r\n");
  EXPECT_EQ(f.trigger.AsAlterToActiveDDL(), "ALTER TRIGGER \"trigger\" ACTIVE;");
  EXPECT_EQ(f.trigger.AsAlterToInactiveDDL(), "ALTER TRIGGER \"trigger\" INACTIVE;");
}

// Only the compiled form is kept: no text can recreate the trigger.
TEST(TriggerDDLTest, TriggerWithoutSourceIsACommentSayingSo) {
  TriggerFixture f;
  f.trigger.SetTriggerType(3);
  // The type stays set, so the empty source alone is what turns the statement into a comment.
  f.trigger.SetSource("");
  EXPECT_EQ(f.trigger.AsDDL(),
            "/* Trigger TR_CUSTOMER has no stored source, only its compiled form: it cannot "
            "be recreated. */");
}

TEST(TriggerDDLTest, DatabaseFindsTableTriggersOnlyIgnoringCase) {
  TMetaDatabase database;
  auto& customer = database.AddChild<TMetaTable>(TMetaDatabase::kTables);
  customer.SetName("CUSTOMER");
  auto& item = database.AddChild<TMetaTable>(TMetaDatabase::kTables);
  item.SetName("ITEM");
  auto& view = database.AddChild<TMetaView>(TMetaDatabase::kViews);
  view.SetName("V_ITEM");
  item.AddChild<TMetaTrigger>(TMetaTable::kTriggers).SetName("TR_ITEM_BI");
  auto& wanted = item.AddChild<TMetaTrigger>(TMetaTable::kTriggers);
  wanted.SetName("TR_ITEM_AU");
  view.AddChild<TMetaTrigger>(TMetaView::kTriggers).SetName("TR_VIEW");

  // Addresses are compared, so the lookup must return the very node in the tree and not an equal
  // one. The references taken above have to stay valid while more children are added.
  EXPECT_EQ(database.FindTriggerName("tr_item_au"), &wanted);
  EXPECT_EQ(&item.Triggers(1), &wanted);
  EXPECT_EQ(database.FindTriggerName("TR_VIEW"), nullptr);
  // TR_ITEM begins both table trigger names, so this shows that a whole name must match.
  EXPECT_EQ(database.FindTriggerName("TR_ITEM"), nullptr);
}

}  // namespace
}  // namespace tandelo
