// TMetaMapping: one mapping of this database (CREATE MAPPING) from an
// authentication source to a user or role.
//
// The node hangs in the database's mapping list, in name order. Mappings of
// the whole server (global ones) live in the security database and are no
// part of a copy. The clone run creates mappings after the grants, once
// every role they name exists. Rendering cannot fail.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "metadata/nodes/meta_node.h"

namespace tandelo {

namespace db {
class Statement;
}

// The mappings of this database, in name order. Columns: 0 name, 1 using
// (P plugin, S any plugin server-wide, M mapping, * any method), 2 plugin,
// 3 database, 4 from type, 5 from name ('*' for any), 6 to type (0 user,
// 1 role), 7 to name.
inline constexpr std::string_view kMappingListQuery =
    "select   RDB$MAP_NAME, RDB$MAP_USING, RDB$MAP_PLUGIN, RDB$MAP_DB, "
    "RDB$MAP_FROM_TYPE, RDB$MAP_FROM, RDB$MAP_TO_TYPE, RDB$MAP_TO from   "
    "RDB$AUTH_MAPPING where   (RDB$SYSTEM_FLAG is null or RDB$SYSTEM_FLAG = 0) "
    "order by   RDB$MAP_NAME";

// One row of that query, texts trimmed; empty for a null.
struct TMappingRow {
  std::string Name, Using, Plugin, Database, FromType, From;
  int32_t ToType = 0;
  std::string To;
};

class TMetaMapping : public TMetaNode {
 public:
  explicit TMetaMapping(TMetaNode* owner) : TMetaNode(owner) {}

  std::string_view NodeClass() const override { return "Mapping"; }

  // Fills the node from the current row of the mapping list.
  void LoadMapping(db::Statement& list);
  void Assign(TMappingRow row);

  // "CREATE MAPPING <name> USING ... FROM ... TO USER|ROLE [<name>];"; the
  // options change nothing.
  void SaveToDDLNode(std::string& stream, TDDLOptions options) const override;

 private:
  TMappingRow FRow;
};

}  // namespace tandelo
