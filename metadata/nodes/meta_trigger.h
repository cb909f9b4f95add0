// TMetaTrigger: one trigger of a table or a view.
//
// The node hangs in its owner's trigger list (list 3 of a table, list 1 of a
// view). It is filled from one row of the trigger query, which leaves out
// system triggers and the triggers that back check constraints (those come
// back with the checks), and renders its CREATE TRIGGER statement and three
// ALTER TRIGGER texts. Rendering cannot fail.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "metadata/nodes/catalogue_query.h"
#include "metadata/nodes/external_code.h"
#include "metadata/nodes/loading_options.h"
#include "metadata/nodes/meta_node.h"
#include "metadata/nodes/sql_security.h"

namespace tandelo {

namespace db {
class Statement;
}

// When the trigger fires.
enum class TTriggerPrefix : uint8_t { tpBefore = 0, tpAfter = 1 };
// The events a trigger fires on.
enum class TTriggerSuffix : uint8_t { tsInsert = 0, tsUpdate = 1, tsDelete = 2 };
using TTriggerSuffixes = TOptionSet<TTriggerSuffix, 3>;

// The user triggers of one relation, in name order. Parameter 0: the
// relation's catalogue name. Columns: 0 name, 1 source, 2 sequence, 3 type,
// 4 inactive flag, 5 system flag (not read), 6 external engine, 7 entry
// point, 8 SQL SECURITY (Firebird 4's catalogue; NULL on Firebird 3's). The
// triggers behind check
// constraints are left out; RDB$CHECK_CONSTRAINTS also lists the NOT NULL
// constraints, with a column's name where a trigger's stands, so only its
// CHECK rows count: a trigger named like a NOT NULL column stays. The rows
// are sorted on a copy of the name: ordered by the name itself, the engine
// walked the index of every trigger name of the database for each relation.
#define TANDELO_TRIGGER_LIST(SQL_SECURITY)                                            \
  "select   T.RDB$TRIGGER_NAME, T.RDB$TRIGGER_SOURCE, T.RDB$TRIGGER_SEQUENCE, "          \
  "T.RDB$TRIGGER_TYPE, T.RDB$TRIGGER_INACTIVE, T.RDB$SYSTEM_FLAG, "                      \
  "T.RDB$ENGINE_NAME, T.RDB$ENTRYPOINT, " SQL_SECURITY " from   "                       \
  "RDB$TRIGGERS T left join RDB$CHECK_CONSTRAINTS C ON (C.RDB$TRIGGER_NAME = "           \
  "T.RDB$TRIGGER_NAME and exists (select 1 from RDB$RELATION_CONSTRAINTS RC "            \
  "where RC.RDB$CONSTRAINT_NAME = C.RDB$CONSTRAINT_NAME and "                            \
  "RC.RDB$CONSTRAINT_TYPE = 'CHECK')) where   ((T.RDB$SYSTEM_FLAG = 0) or "              \
  "(T.RDB$SYSTEM_FLAG is null)) and   (C.RDB$TRIGGER_NAME is null) and "                 \
  "(T.RDB$RELATION_NAME = ?) order by   T.RDB$TRIGGER_NAME || ''"
inline constexpr TCatalogueQuery kTriggerQuery = {
    TANDELO_TRIGGER_LIST("cast(null as boolean)"), TANDELO_TRIGGER_LIST("T.RDB$SQL_SECURITY")};
#undef TANDELO_TRIGGER_LIST

class TMetaTrigger : public TMetaNode {
 public:
  explicit TMetaTrigger(TMetaNode* owner) : TMetaNode(owner) {}

  std::string_view NodeClass() const override { return "Trigger"; }
  TMetaNodeType NodeType() const override { return TMetaNodeType::MetaTrigger; }
  // Its SQL SECURITY, which Firebird 3 lacks.
  std::vector<std::string> UnheldBy(int reader) const override;

  // Fills the node from the current row of the trigger query.
  void LoadFromQuery(db::Statement& triggers);

  // CREATE TRIGGER ... FOR <owner>, events, position, SQL SECURITY when
  // set, and source; the options change nothing.
  void SaveToDDLNode(std::string& stream, TDDLOptions options) const override;
  // "ALTER TRIGGER <name>", CR LF, the source (no semicolon added).
  void SaveToAlterDDL(std::string& stream) const;
  void SaveToAlterToActiveDDL(std::string& stream) const;
  void SaveToAlterToInactiveDDL(std::string& stream) const;
  std::string AsAlterDDL() const;
  std::string AsAlterToActiveDDL() const;
  std::string AsAlterToInactiveDDL() const;

  TTriggerPrefix Prefix() const { return FPrefix; }
  TTriggerSuffixes Suffix() const { return FSuffix; }
  int16_t Position() const { return FPosition; }
  bool Active() const { return FActive; }
  // The source from its AS clause on, as stored (not trimmed).
  const std::string& Source() const { return FSource; }

  // Sets prefix and events from a stored trigger type (RDB$TRIGGER_TYPE).
  void SetTriggerType(int16_t type);
  void SetPrefix(TTriggerPrefix prefix) { FPrefix = prefix; }
  void SetSuffix(TTriggerSuffixes suffix) { FSuffix = suffix; }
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
  TTriggerPrefix FPrefix = TTriggerPrefix::tpBefore;
  TTriggerSuffixes FSuffix;
  int16_t FPosition = 0;
  bool FActive = true;
  std::string FSource;
  TExternalCode FExternal;
};

}  // namespace tandelo
