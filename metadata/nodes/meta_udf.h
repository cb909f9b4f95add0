// TMetaUDF: one external function, declared from a module, with its
// arguments.
//
// The node hangs in the database's list 6; its arguments are TMetaUDFField
// nodes in its list 0, in position order. Unlike other nodes its name is held
// as the catalogue stores it (trimmed, never quoted): the functions of the
// classic UDF libraries carry names such as ABS or LOWER, which must be
// declared bare. The node renders its DECLARE EXTERNAL FUNCTION statement;
// rendering cannot fail.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "db/character_set.h"
#include "metadata/nodes/loading_options.h"
#include "metadata/nodes/meta_node.h"

namespace tandelo {

namespace db {
class Statement;
}

class TMetaUDFField;

// The user's external functions, in name order: those declared from a module.
// PSQL functions (no module) and the functions of packages are listed with
// their own kinds. Columns: 0 name, 1 module, 2 entry point, 3 return
// argument.
inline constexpr std::string_view kUDFListQuery =
    "select   RDB$FUNCTION_NAME, RDB$MODULE_NAME, RDB$ENTRYPOINT, "
    "RDB$RETURN_ARGUMENT from   RDB$FUNCTIONS where   ((RDB$SYSTEM_FLAG is "
    "null) or (RDB$SYSTEM_FLAG = 0)) and   (RDB$MODULE_NAME is not null) and "
    "(RDB$PACKAGE_NAME is null) order by   RDB$FUNCTION_NAME";

class TMetaUDF : public TMetaNode {
 public:
  // Child list index.
  static constexpr int kFields = 0;

  explicit TMetaUDF(TMetaNode* owner);

  std::string_view NodeClass() const override { return "UDF"; }
  TMetaNodeType NodeType() const override { return TMetaNodeType::MetaUDF; }

  // Fills the node from the current row of the function list and, when the
  // options select them, its arguments through `arguments` (the argument
  // query). The node must already hang in the database.
  void LoadUDF(db::Statement& list, db::Statement& arguments,
               db::Statement& charsets, db::Statement& dimensions,
               TOIDUDFs options, TCharacterSet default_charset);

  // DECLARE EXTERNAL FUNCTION with arguments, RETURNS clause, entry point and
  // module.
  void SaveToDDLNode(std::string& stream, TDDLOptions options) const override;

  // The module name as stored.
  const std::string& Module() const { return FModule; }
  // The entry point, trimmed.
  const std::string& Entry() const { return FEntry; }
  // The position of the argument that carries the result: 0 when the
  // function returns a value of its own (described by argument 0), n when
  // it returns its n-th parameter.
  int16_t Return() const { return FReturn; }
  void SetModule(std::string module) { FModule = std::move(module); }
  void SetEntry(std::string entry) { FEntry = std::move(entry); }
  void SetReturn(int16_t position) { FReturn = position; }

  int FieldsCount() const { return ChildCount(kFields); }
  TMetaUDFField& Fields(int i) const;

 private:
  std::string FModule;
  std::string FEntry;
  int16_t FReturn = 0;
};

}  // namespace tandelo
