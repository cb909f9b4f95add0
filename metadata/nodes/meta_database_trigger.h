// TMetaDatabaseTrigger: one trigger that belongs to no table: a database
// trigger (ON CONNECT, ON DISCONNECT, ON TRANSACTION START, COMMIT or
// ROLLBACK) or a DDL trigger (BEFORE or AFTER some DDL statements).
//
// The node hangs in the database's database-trigger list, in name order;
// TMetaDatabase::DatabaseTriggersInCreationOrder gives the order that lets
// every one be created. It keeps the
// stored trigger type as it is and rebuilds the event clause from it (the
// catalogue keeps only the part from AS on as source). Rendering cannot fail;
// a type that names no known event renders a statement the server rejects.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "metadata/nodes/catalogue_query.h"
#include "metadata/nodes/external_code.h"
#include "metadata/nodes/meta_node.h"
#include "metadata/nodes/sql_security.h"
#include "metadata/nodes/trigger_events.h"

namespace tandelo {

namespace db {
class Statement;
}

// The user triggers that belong to no table, in name order. Columns: 0 name,
// 1 source, 2 sequence, 3 type (64 bits), 4 inactive flag, 5 external
// engine, 6 entry point, 7 SQL SECURITY (Firebird 4's catalogue; NULL on
// Firebird 3's).
#define TANDELO_DATABASE_TRIGGER_LIST(SQL_SECURITY)                                  \
  "select   T.RDB$TRIGGER_NAME, T.RDB$TRIGGER_SOURCE, T.RDB$TRIGGER_SEQUENCE, "         \
  "T.RDB$TRIGGER_TYPE, T.RDB$TRIGGER_INACTIVE, T.RDB$ENGINE_NAME, "                     \
  "T.RDB$ENTRYPOINT, " SQL_SECURITY " from   RDB$TRIGGERS T where   "                  \
  "((T.RDB$SYSTEM_FLAG = 0) or (T.RDB$SYSTEM_FLAG is null)) and   "                     \
  "(T.RDB$RELATION_NAME is null) order by   T.RDB$TRIGGER_NAME"
inline constexpr TCatalogueQuery kDatabaseTriggerQuery = {
    TANDELO_DATABASE_TRIGGER_LIST("cast(null as boolean)"),
    TANDELO_DATABASE_TRIGGER_LIST("T.RDB$SQL_SECURITY")};
#undef TANDELO_DATABASE_TRIGGER_LIST

class TMetaDatabaseTrigger : public TMetaNode {
 public:
  explicit TMetaDatabaseTrigger(TMetaNode* owner) : TMetaNode(owner) {}

  std::string_view NodeClass() const override { return "Database Trigger"; }
  // Its SQL SECURITY, which Firebird 3 lacks.
  std::vector<std::string> UnheldBy(int reader) const override;

  // Fills the node from the current row of kDatabaseTriggerQuery.
  void LoadFromQuery(db::Statement& triggers);

  // "CREATE TRIGGER <name>", CR LF, [INACTIVE ]<events> POSITION <n>, CR LF,
  // its SQL SECURITY and CR LF when set, the source and ";". The options
  // change nothing.
  void SaveToDDLNode(std::string& stream, TDDLOptions options) const override;

  // The stored RDB$TRIGGER_TYPE.
  int64_t Type() const { return FType; }
  // True for a DDL trigger, false for a database trigger.
  bool IsDDLTrigger() const { return (FType & kDDLTriggerFlag) != 0; }
  // True for an active DDL trigger that fires on CREATE TRIGGER, and so on
  // the creation of the triggers that come after it.
  bool FiresOnTriggerCreation() const;
  int16_t Position() const { return FPosition; }
  bool Active() const { return FActive; }
  // The source from its AS clause on, as stored (not trimmed).
  const std::string& Source() const { return FSource; }

  void SetType(int64_t type) { FType = type; }
  void SetPosition(int16_t position) { FPosition = position; }
  void SetActive(bool active) { FActive = active; }
  void SetSource(std::string source) { FSource = std::move(source); }
  // The engine and entry point of a trigger of an external engine.
  const TExternalCode& External() const { return FExternal; }
  void SetExternal(TExternalCode external) { FExternal = std::move(external); }
  TSqlSecurity SqlSecurity() const { return FSqlSecurity; }
  void SetSqlSecurity(TSqlSecurity security) { FSqlSecurity = security; }
  // False when the catalogue keeps only the compiled form: no text can
  // recreate the trigger.
  bool HasCode() const;

 private:
  TSqlSecurity FSqlSecurity = TSqlSecurity::kUnset;
  int64_t FType = 0;
  int16_t FPosition = 0;
  bool FActive = true;
  std::string FSource;
  TExternalCode FExternal;
};

}  // namespace tandelo
