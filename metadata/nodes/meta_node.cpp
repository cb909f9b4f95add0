/*
 * Gives every schema node its checked access to child lists, its way up to the database at the
 * root, and the default rendering into a text stream. The AsDDL family starts an empty string and
 * calls the virtual SaveToDDL or SaveToDDLNode, so a subclass changes the result by overriding
 * those two. Lookups that need the database climb the owner pointers; GetDatabase raises when
 * there is none, while the version and code lookups fall back to a default.
 */
#include "metadata/nodes/meta_node.h"

#include <stdexcept>

#include "db/database_error.h"
#include "metadata/names/sql_text.h"
#include "metadata/nodes/meta_database.h"

namespace tandelo {

void TMetaNode::SaveToDDLNode(std::string&, TDDLOptions) const {}

void TMetaNode::SaveToDDL(std::string& stream, TDDLOptions options) const {
  SaveToDDLNode(stream, options);
}

// A wrong list number is a programming error and raises std::logic_error, unlike a wrong position
// in GetChild, which raises EDatabaseError.
TMetaNode::ChildList& TMetaNode::Items(int list) {
  if (list < 0 || list >= NodeCount())
    throw std::logic_error("child list " + std::to_string(list) +
                           " out of range in " + std::string(NodeClass()));
  return FNodeItems[static_cast<size_t>(list)];
}

const TMetaNode::ChildList& TMetaNode::Items(int list) const {
  // Casting const away lets both overloads share one range check; the list is handed back as
  // const.
  return const_cast<TMetaNode*>(this)->Items(list);
}

int TMetaNode::ChildCount(int list) const {
  return static_cast<int>(Items(list).size());
}

TMetaNode& TMetaNode::GetChild(int list, int position) const {
  const ChildList& items = Items(list);
  if (position < 0 || position >= static_cast<int>(items.size()))
    throw EDatabaseError("Indice de liste hors limites (" +
                         std::to_string(position) + ")");
  return *items[static_cast<size_t>(position)];
}

TMetaDatabase& TMetaNode::GetDatabase() const {
  const TMetaNode* node = this;
  // The test runs before the first step up, so a database node returns itself.
  while (node->NodeType() != TMetaNodeType::MetaDatabase) {
    node = node->FOwner;
    if (node == nullptr)
      throw std::logic_error("node outside a database tree");
  }
  // The downcast relies on NodeType alone, so no class but TMetaDatabase may report MetaDatabase.
  return static_cast<TMetaDatabase&>(const_cast<TMetaNode&>(*node));
}

int TMetaNode::ReaderMajorVersion() const {
  const TMetaNode* root = this;
  while (root->FOwner != nullptr) root = root->FOwner;
  if (root->NodeType() != TMetaNodeType::MetaDatabase) return 3;
  return static_cast<const TMetaDatabase*>(root)->ReaderMajorVersion();
}

int TMetaNode::CatalogueMajorVersion() const {
  const TMetaNode* root = this;
  while (root->FOwner != nullptr) root = root->FOwner;
  if (root->NodeType() != TMetaNodeType::MetaDatabase) return 3;
  return static_cast<const TMetaDatabase*>(root)->CatalogueMajorVersion();
}

std::string TMetaNode::CodeForReader(std::string_view code) const {
  const TMetaNode* root = this;
  while (root->FOwner != nullptr) root = root->FOwner;
  if (root->NodeType() != TMetaNodeType::MetaDatabase) return std::string(code);
  const auto& database = static_cast<const TMetaDatabase&>(*root);
  if (database.SqlDialect() == 1) return std::string(code);
  // The namespace qualifier is needed: inside the class, the plain name finds this one-argument
  // member and hides the free function.
  return tandelo::CodeForReader(code, database.CatalogueMajorVersion(),
                                database.ReaderMajorVersion());
}

void TMetaNode::SaveChildrenToDDL(int list, std::string& stream,
                                  std::string_view separator,
                                  TDDLOptions options) const {
  bool first = true;
  for (const auto& child : Items(list)) {
    // With separator "," and three children the stream gets CR LF, first, ",", second, ",", third;
    // an empty list writes nothing, not even the line break.
    stream += first ? std::string_view("\r\n") : separator;
    first = false;
    child->SaveToDDL(stream, options);
  }
}

std::string TMetaNode::AsDDL() const {
  std::string stream;
  SaveToDDL(stream, ddlNone);
  return stream;
}

std::string TMetaNode::AsDDLNode() const {
  std::string stream;
  SaveToDDLNode(stream, ddlNone);
  return stream;
}

std::string TMetaNode::AsFullDDL() const {
  std::string stream;
  SaveToDDL(stream, ddlFull);
  return stream;
}

std::string TMetaNode::AsFullDDLNode() const {
  std::string stream;
  SaveToDDLNode(stream, ddlFull);
  return stream;
}

std::string MissingSourceMessage(std::string_view kind, std::string_view name) {
  return std::string(kind) + " " + std::string(name) +
         " has no stored source, only its compiled form: it cannot be recreated.";
}

std::string MissingSourceComment(std::string_view kind, std::string_view name) {
  return "/* " + MissingSourceMessage(kind, name) + " */";
}

}  // namespace tandelo
