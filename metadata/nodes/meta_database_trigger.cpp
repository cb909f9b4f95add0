#include "metadata/nodes/meta_database_trigger.h"

#include <vector>

#include "db/statement.h"
#include "metadata/names/identifier_quoting.h"
#include "metadata/names/sql_text.h"
#include "metadata/nodes/meta_database.h"
#include "metadata/nodes/meta_field.h"

namespace tandelo {
namespace {

// "ON <event>" of a database trigger; nothing after ON for an unknown event.
void SaveDatabaseEvent(std::string& stream, int64_t type) {
  stream += "ON ";
  const int64_t event = type - kDatabaseTriggerBase;
  if (event >= 0 && event < static_cast<int64_t>(kDatabaseTriggerEvents.size()))
    stream += kDatabaseTriggerEvents[static_cast<size_t>(event)];
}

// "BEFORE|AFTER <events>" of a DDL trigger, the events in bit order joined
// by " OR ", or ANY DDL STATEMENT when every event bit is set.
void SaveDDLEvents(std::string& stream, int64_t type) {
  stream += (type & 1) == 0 ? "BEFORE " : "AFTER ";
  if ((type & ~int64_t{1}) == kAnyDDLEvents) {
    stream += "ANY DDL STATEMENT";
    return;
  }
  bool first = true;
  for (const TDDLTriggerEvent& event : kDDLTriggerEvents) {
    if ((type & (int64_t{1} << event.Bit)) == 0) continue;
    if (!first) stream += " OR ";
    first = false;
    stream += event.Text;
  }
}

}  // namespace

bool TMetaDatabaseTrigger::FiresOnTriggerCreation() const {
  return FActive && IsDDLTrigger() && (FType & (int64_t{1} << kCreateTriggerBit)) != 0;
}

void TMetaDatabaseTrigger::LoadFromQuery(db::Statement& triggers) {
  FName = MetaQuote(TrimCatalogueName(triggers.AsString(0)));
  FSource = triggers.AsBlobText(1);
  FPosition = triggers.AsInt16(2);
  FType = triggers.AsInt64(3);
  FActive = triggers.AsInt16(4) == 0;
  FExternal = ReadExternalCode(triggers, 5);
  FSqlSecurity = ReadSqlSecurity(triggers, 7);
}

std::vector<std::string> TMetaDatabaseTrigger::UnheldBy(int reader) const {
  std::vector<std::string> unheld;
  AddUnheldSqlSecurity(FSqlSecurity, reader, unheld);
  return unheld;
}

bool TMetaDatabaseTrigger::HasCode() const {
  return tandelo::HasCode(FExternal, FSource);
}

void TMetaDatabaseTrigger::SaveToDDLNode(std::string& stream, TDDLOptions) const {
  if (!HasCode()) {
    stream += MissingSourceComment("Trigger", Name());
    return;
  }
  stream += "CREATE TRIGGER ";
  stream += Name();
  stream += "\r\n";
  if (!FActive) stream += "INACTIVE ";
  if (IsDDLTrigger())
    SaveDDLEvents(stream, FType);
  else
    SaveDatabaseEvent(stream, FType);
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

TMetaDatabaseTrigger& TMetaDatabase::DatabaseTriggers(int i) const {
  return Child<TMetaDatabaseTrigger>(kDatabaseTriggers, i);
}

// A DDL trigger fires on the DDL statements after it and may refuse them or
// record them; one that fires on CREATE TRIGGER would do so for the triggers
// created after it. So: database triggers first, then the DDL triggers, and
// last those that fire on CREATE TRIGGER; in name order within each group.
std::vector<const TMetaDatabaseTrigger*> TMetaDatabase::DatabaseTriggersInCreationOrder() const {
  auto rank = [](const TMetaDatabaseTrigger& trigger) {
    if (trigger.FiresOnTriggerCreation()) return 2;
    return trigger.IsDDLTrigger() && trigger.Active() ? 1 : 0;
  };
  std::vector<const TMetaDatabaseTrigger*> order;
  for (int group = 0; group <= 2; ++group)
    for (int i = 0; i < DatabaseTriggersCount(); ++i)
      if (rank(DatabaseTriggers(i)) == group) order.push_back(&DatabaseTriggers(i));
  return order;
}

}  // namespace tandelo
