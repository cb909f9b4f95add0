// TMetaCharacterSet: a character set whose default collation is not its own
// binary one (ALTER CHARACTER SET ... SET DEFAULT COLLATION).
//
// The node hangs in the database's character-set list, in name order, only
// for the sets whose default was changed. The clone run sets the defaults
// after the domains, tables and views, which name their collations, and
// before the code is compiled. Rendering cannot fail.
#pragma once

#include <string>
#include <string_view>

#include "metadata/nodes/meta_node.h"

namespace tandelo {

namespace db {
class Statement;
}

// The sets whose default collation is another than the set's own. Columns:
// 0 character set, 1 default collation.
inline constexpr std::string_view kCharacterSetDefaultQuery =
    "select   RDB$CHARACTER_SET_NAME, RDB$DEFAULT_COLLATE_NAME from   "
    "RDB$CHARACTER_SETS where   RDB$DEFAULT_COLLATE_NAME <> "
    "RDB$CHARACTER_SET_NAME order by   RDB$CHARACTER_SET_NAME";

class TMetaCharacterSet : public TMetaNode {
 public:
  explicit TMetaCharacterSet(TMetaNode* owner) : TMetaNode(owner) {}

  std::string_view NodeClass() const override { return "Character Set"; }

  // Fills the node from the current row of the query above.
  void LoadCharacterSet(db::Statement& list);
  void SetDefaultCollation(std::string collation) { FDefaultCollation = std::move(collation); }

  // "ALTER CHARACTER SET <set> SET DEFAULT COLLATION <collation>;"
  void SaveToDDLNode(std::string& stream, TDDLOptions options) const override;

 private:
  std::string FDefaultCollation;  // node form
};

}  // namespace tandelo
