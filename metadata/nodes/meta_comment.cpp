/*
 * Composes a comment's target once, in Assign, and renders the statement from it; SaveToDDLNode
 * relies on the name that Assign left in FName.
 */
#include "metadata/nodes/meta_comment.h"

#include "metadata/names/identifier_quoting.h"
#include "metadata/nodes/meta_database.h"

namespace tandelo {

void TMetaComment::Assign(std::string_view kind,
                          std::initializer_list<std::string_view> parts,
                          std::string text) {
  FKind = kind;
  FObjectName.clear();
  for (std::string_view part : parts) {
    // Skipping an empty part before the dot is added keeps a stray dot out of the name.
    if (part.empty()) continue;
    if (!FObjectName.empty()) FObjectName += '.';
    FObjectName += MetaQuote(part);
  }
  FText = std::move(text);
  FName = FObjectName.empty() ? FKind : FKind + " " + FObjectName;
}

void TMetaComment::SaveToDDLNode(std::string& stream, TDDLOptions) const {
  stream += "COMMENT ON ";
  stream += FName;
  stream += " IS ";
  stream += SqlLiteral(FText);
  stream += ";";
}

TMetaComment& TMetaDatabase::Comments(int i) const {
  return Child<TMetaComment>(kComments, i);
}

}  // namespace tandelo
