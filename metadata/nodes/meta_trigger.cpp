/*
 * Turns a row of the trigger query into a node and the node into CREATE or ALTER TRIGGER text.
 * Loading unpacks the stored type number into a prefix and a set of events, and rendering uses
 * those enum values to pick the words. The Save methods append to the caller's string, while the
 * As methods return the same text on its own.
 */
#include "metadata/nodes/meta_trigger.h"

#include <array>

#include "db/ascii_text.h"
#include "db/statement.h"
#include "metadata/names/identifier_quoting.h"
#include "metadata/names/sql_text.h"
#include "metadata/nodes/meta_database.h"
#include "metadata/nodes/meta_field.h"
#include "metadata/nodes/meta_table.h"

namespace tandelo {
namespace {

// Indexed by the value of TTriggerPrefix, so the order must match the enum.
constexpr std::array<std::string_view, 2> kPrefixWords = {"BEFORE", "AFTER"};
// Indexed by the value of TTriggerSuffix in the same way; its order is also the order of events in
// the text.
constexpr std::array<std::string_view, 3> kSuffixWords = {"INSERT", "UPDATE",
                                                         "DELETE"};

}  // namespace

void TMetaTrigger::LoadFromQuery(db::Statement& triggers) {
  FName = MetaQuote(TrimCatalogueName(triggers.AsString(0)));
  FSource = triggers.AsBlobText(1);
  FPosition = triggers.AsInt16(2);
  SetTriggerType(triggers.AsInt16(3));
  // The catalogue stores an inactive flag, so the sense is turned round: 0 means active.
  FActive = triggers.AsInt16(4) == 0;
  FExternal = ReadExternalCode(triggers, 6);
  FSqlSecurity = ReadSqlSecurity(triggers, 8);
}

std::vector<std::string> TMetaTrigger::UnheldBy(int reader) const {
  std::vector<std::string> unheld;
  AddUnheldSqlSecurity(FSqlSecurity, reader, unheld);
  return unheld;
}

bool TMetaTrigger::HasCode() const {
  return tandelo::HasCode(FExternal, FSource);
}

// The stored type numbers the prefix in its lowest bit (after adding one) and
// up to three events in the two-bit slots above it, in declared order.
void TMetaTrigger::SetTriggerType(int16_t type) {
  // Type 17 gives 18, binary 10010: the low bit 0 is BEFORE, the slots above hold 1, 2 and 0,
  // hence INSERT OR UPDATE. Type 114 gives 115: the low bit 1 is AFTER and the slots hold 1, 2 and
  // 3, all three events.
  const int t = type + 1;
  FPrefix = (t & 1) == 0 ? TTriggerPrefix::tpBefore : TTriggerPrefix::tpAfter;
  // Events are only ever added below, so those of an earlier call must be cleared first.
  FSuffix = TTriggerSuffixes();
  for (int slot = 1; slot <= 3; ++slot) {
    // The shifts are 1, 3 and 5, stepping over the prefix bit. An empty slot reads 0 and adds
    // nothing.
    switch ((t >> (2 * slot - 1)) & 3) {
      case 1: FSuffix.Include(TTriggerSuffix::tsInsert); break;
      case 2: FSuffix.Include(TTriggerSuffix::tsUpdate); break;
      case 3: FSuffix.Include(TTriggerSuffix::tsDelete); break;
      default: break;
    }
  }
}

void TMetaTrigger::SaveToDDLNode(std::string& stream, TDDLOptions) const {
  // Without code there is no statement to write, so a comment naming the trigger takes its place.
  if (!HasCode()) {
    stream += MissingSourceComment("Trigger", Name());
    return;
  }
  stream += "CREATE TRIGGER ";
  stream += Name();
  stream += " FOR ";
  if (Parent() != nullptr) stream += Parent()->Name();
  stream += "\r\n";
  if (!FActive) stream += "INACTIVE ";
  stream += kPrefixWords[static_cast<size_t>(FPrefix)];
  stream += ' ';
  bool first = true;
  // The set does not keep the declared order, so events come out as INSERT, UPDATE, DELETE.
  for (size_t event = 0; event < kSuffixWords.size(); ++event) {
    if (!FSuffix.Contains(static_cast<TTriggerSuffix>(event))) continue;
    if (!first) stream += " OR ";
    first = false;
    stream += kSuffixWords[event];
  }
  stream += " POSITION ";
  stream += std::to_string(FPosition);
  stream += "\r\n";
  if (FSqlSecurity != TSqlSecurity::kUnset) {
    stream += SqlSecurityClause(FSqlSecurity);
    stream += "\r\n";
  }
  stream += FExternal.Present() ? ExternalClause(FExternal, TrimCatalogue(FSource))
                              : SpliceableText(CodeForReader(FSource));
  stream += ';';
}

void TMetaTrigger::SaveToAlterDDL(std::string& stream) const {
  stream += "ALTER TRIGGER ";
  stream += Name();
  stream += "\r\n";
  stream += SpliceableText(CodeForReader(FSource));
}

void TMetaTrigger::SaveToAlterToActiveDDL(std::string& stream) const {
  stream += "ALTER TRIGGER ";
  stream += Name();
  stream += " ACTIVE;";
}

void TMetaTrigger::SaveToAlterToInactiveDDL(std::string& stream) const {
  stream += "ALTER TRIGGER ";
  stream += Name();
  stream += " INACTIVE;";
}

std::string TMetaTrigger::AsAlterDDL() const {
  std::string stream;
  SaveToAlterDDL(stream);
  return stream;
}

std::string TMetaTrigger::AsAlterToActiveDDL() const {
  std::string stream;
  SaveToAlterToActiveDDL(stream);
  return stream;
}

std::string TMetaTrigger::AsAlterToInactiveDDL() const {
  std::string stream;
  SaveToAlterToInactiveDDL(stream);
  return stream;
}

// Only the triggers of tables are searched; view triggers are not.
TMetaTrigger* TMetaDatabase::FindTriggerName(std::string_view name) const {
  for (int t = 0; t < TablesCount(); ++t) {
    const TMetaTable& table = Tables(t);
    for (int i = 0; i < table.TriggersCount(); ++i) {
      TMetaTrigger& trigger = table.Triggers(i);
      // The first match wins, in table order and then trigger order.
      if (SameIgnoringAsciiCase(trigger.Name(), name)) return &trigger;
    }
  }
  return nullptr;
}

}  // namespace tandelo
