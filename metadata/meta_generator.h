// TMetaGenerator: one generator (sequence) and its value when the schema was
// loaded.
//
// The node hangs in the database's list 4. Its value is held in 64 bits, as
// Firebird keeps it, so that the target's generator continues exactly where
// the source's stood; a value cut short would hand out keys already in use.
// The node renders CREATE GENERATOR and SET GENERATOR, separately or as two
// lines; rendering cannot fail.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "metadata/meta_node.h"

namespace tandelo {

namespace db {
class Transaction;
}

// The user generators, in name order. Column 0: the name.
inline constexpr std::string_view kGeneratorListQuery =
    "select   RDB$GENERATOR_NAME from   RDB$GENERATORS GEN where   (not "
    "GEN.RDB$GENERATOR_NAME starting with 'RDB$') and   (not "
    "GEN.RDB$GENERATOR_NAME starting with 'SQL$') and   "
    "((GEN.RDB$SYSTEM_FLAG is null) or (GEN.RDB$SYSTEM_FLAG <> 1)) order by   "
    "GEN.RDB$GENERATOR_NAME";

class TMetaGenerator : public TMetaNode {
 public:
  explicit TMetaGenerator(TMetaNode* owner) : TMetaNode(owner) {}

  std::string_view NodeClass() const override { return "Generator"; }
  TMetaNodeType NodeType() const override { return TMetaNodeType::MetaGenerator; }

  // Takes `name` (catalogue form, trimmed) into node form and reads the
  // generator's current value with a statement of its own in `transaction`.
  // A value query without a row raises std::runtime_error
  // "Generator %s not found.".
  void LoadGenerator(db::Transaction& transaction, std::string_view name);

  // "CREATE GENERATOR <name>;"
  void SaveToCreateDDLNode(std::string& stream) const;
  // "SET GENERATOR <name> TO <value>;"
  void SaveToAlterDDLNode(std::string& stream) const;
  // Both statements, separated by CR LF; the options change nothing.
  void SaveToDDLNode(std::string& stream, TDDLOptions options) const override;
  std::string AsCreateDLL() const;
  std::string AsAlterDDL() const;

  int64_t Value() const { return FValue; }
  void SetValue(int64_t value) { FValue = value; }

 private:
  int64_t FValue = 0;
};

}  // namespace tandelo
