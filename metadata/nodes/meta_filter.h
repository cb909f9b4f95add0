// TMetaFilter: one BLOB filter declared from an external module.
//
// The node hangs in the database's filter list, in name order, and renders
// its DECLARE FILTER statement; the clone run declares filters with the
// external functions, before any domain or table. Rendering cannot fail.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "metadata/nodes/meta_node.h"

namespace tandelo {

namespace db {
class Statement;
}

// Every filter, in name order. Columns: 0 name, 1 module, 2 entry point,
// 3 input subtype, 4 output subtype.
inline constexpr std::string_view kFilterListQuery =
    "select   RDB$FUNCTION_NAME, RDB$MODULE_NAME, RDB$ENTRYPOINT, "
    "RDB$INPUT_SUB_TYPE, RDB$OUTPUT_SUB_TYPE from   RDB$FILTERS where   "
    "(RDB$SYSTEM_FLAG is null or RDB$SYSTEM_FLAG = 0) order by   "
    "RDB$FUNCTION_NAME";

class TMetaFilter : public TMetaNode {
 public:
  explicit TMetaFilter(TMetaNode* owner) : TMetaNode(owner) {}

  std::string_view NodeClass() const override { return "Filter"; }

  // Fills the node from the current row of the filter list.
  void LoadFilter(db::Statement& list);

  // "DECLARE FILTER <name> INPUT_TYPE <n> OUTPUT_TYPE <m> ENTRY_POINT
  // '<entry>' MODULE_NAME '<module>';" on two lines; the options change
  // nothing.
  void SaveToDDLNode(std::string& stream, TDDLOptions options) const override;

  void Assign(std::string module, std::string entry, int32_t input_type, int32_t output_type);

 private:
  std::string FModule;  // as stored
  std::string FEntry;   // trimmed
  int32_t FInputType = 0;
  int32_t FOutputType = 0;
};

}  // namespace tandelo
