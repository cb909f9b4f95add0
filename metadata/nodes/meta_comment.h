// TMetaComment: the comment (COMMENT ON) of one object of the database, or
// of the database itself.
//
// The node hangs in the database's comment list, one per commented object,
// in the order of kCommentSources and, within a kind, in name order. Its name
// is the kind word and the object's name as the statement writes them
// ("COLUMN T.A", "DATABASE"). The clone run and the script apply comments
// last, once every object they name exists. Rendering cannot fail.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "metadata/nodes/meta_node.h"

namespace tandelo {

class TMetaComment : public TMetaNode {
 public:
  explicit TMetaComment(TMetaNode* owner) : TMetaNode(owner) {}

  std::string_view NodeClass() const override { return "Comment"; }

  // Sets the kind word, the object's name parts in catalogue form (empty
  // parts are skipped; each part is quoted as SQL needs) and the text.
  void Assign(std::string_view kind, std::initializer_list<std::string_view> parts,
              std::string text);

  // "COMMENT ON <kind> <object> IS '<text>';", the text as an SQL string
  // literal. The options change nothing.
  void SaveToDDLNode(std::string& stream, TDDLOptions options) const override;

  const std::string& Kind() const { return FKind; }
  // The object's name as the statement writes it; empty for the database.
  const std::string& ObjectName() const { return FObjectName; }
  // The comment as stored (UTF-8).
  const std::string& Text() const { return FText; }

 private:
  std::string FKind;
  std::string FObjectName;
  std::string FText;
};

}  // namespace tandelo
