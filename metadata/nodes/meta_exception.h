// TMetaException: one named exception and its message.
//
// The node hangs in the database's list 5 and renders its CREATE EXCEPTION
// statement, the message written as an SQL string literal. Rendering cannot
// fail.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "metadata/nodes/meta_node.h"

namespace tandelo {

namespace db {
class Statement;
}

// Every exception, in name order. Columns: 0 name, 1 message, 2 number.
inline constexpr std::string_view kExceptionListQuery =
    "select   RDB$EXCEPTION_NAME, RDB$MESSAGE, RDB$EXCEPTION_NUMBER from   "
    "RDB$EXCEPTIONS order by   RDB$EXCEPTION_NAME";

class TMetaException : public TMetaNode {
 public:
  explicit TMetaException(TMetaNode* owner) : TMetaNode(owner) {}

  std::string_view NodeClass() const override { return "Exception"; }
  TMetaNodeType NodeType() const override { return TMetaNodeType::MetaException; }

  // Fills the node from the current row of the exception list.
  void LoadException(db::Statement& list);

  // "CREATE EXCEPTION <name> '<message>';"; the options change nothing.
  void SaveToDDLNode(std::string& stream, TDDLOptions options) const override;

  // The message exactly as stored (UTF-8, not trimmed).
  const std::string& Message() const { return FMessage; }
  // The exception number; read, never rendered.
  int32_t Number() const { return FNumber; }
  void SetMessage(std::string message) { FMessage = std::move(message); }
  void SetNumber(int32_t number) { FNumber = number; }

 private:
  std::string FMessage;
  int32_t FNumber = 0;
};

}  // namespace tandelo
