// TMetaNode: the base of every node of the schema tree.
//
// A node has a name in node form (quoted where SQL needs it), an owner (the
// node whose child list holds it; none for the root) and a fixed sequence of
// typed child lists, registered by the node's constructor. A node owns its
// child lists and the nodes in them; destroying the root destroys the tree.
//
// DDL is rendered into a text stream, a std::string holding UTF-8: SaveToDDLNode
// writes the node's own statement, SaveToDDL the node with what belongs to it.
// Lines in DDL end in CR LF.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tandelo {

class TMetaDatabase;

// The node kinds; the ordinal values are fixed.
enum class TMetaNodeType {
  MetaNode = 0, MetaDatabase, MetaException, MetaGenerator, MetaCheck,
  MetaTrigger, MetaUDF, MetaView, MetaProcedure, MetaRole, MetaTable,
  MetaBaseField, MetaUDFField, MetaField, MetaProcInField, MetaProcOutField,
  MetaTableField, MetaDomain, MetaConstraint, MetaForeign, MetaIndex,
  MetaPrimary, MetaUnique, MetaGrant, MetaRoleGrant, MetaTableGrant,
  MetaFieldGrant, MetaProcedureGrant, MetaGrantee, MetaUserGrantee,
  MetaRoleGrantee, MetaProcedureGrantee, MetaTriggerGrantee, MetaViewGrantee,
};

// Options of every DDL operation. ddlFull makes keys always name their
// backing index.
enum TDDLOptions : unsigned { ddlNone = 0, ddlFull = 1 };

// The report for an object whose source the catalogue does not keep (only
// its compiled form), so that no text can recreate it: "<kind> <name> has no
// stored source, only its compiled form: it cannot be recreated.". The
// script writes it as a comment where the object's statement would stand.
std::string MissingSourceMessage(std::string_view kind, std::string_view name);
std::string MissingSourceComment(std::string_view kind, std::string_view name);

class TMetaNode {
 public:
  explicit TMetaNode(TMetaNode* owner) : FOwner(owner) {}
  virtual ~TMetaNode() = default;
  TMetaNode(const TMetaNode&) = delete;
  TMetaNode& operator=(const TMetaNode&) = delete;

  // The name in node form; grant nodes return a display name instead.
  virtual std::string Name() const { return FName; }
  // Writes the node's own statement; the base writes nothing.
  virtual void SaveToDDLNode(std::string& stream, TDDLOptions options) const;
  // Writes the node with what belongs to it; the base calls SaveToDDLNode.
  virtual void SaveToDDL(std::string& stream, TDDLOptions options) const;
  // The display name of the node's kind ("Table", "Indice", ...).
  virtual std::string_view NodeClass() const { return "Node"; }
  // What this object holds that a server of major version `reader` cannot
  // (a type or a property that came with a later version), one phrase
  // each, as a line naming the object shows it; nothing by default.
  virtual std::vector<std::string> UnheldBy(int reader) const {
    (void)reader;
    return {};
  }
  virtual TMetaNodeType NodeType() const { return TMetaNodeType::MetaNode; }

  // The node whose child list holds this node; nullptr for a root.
  TMetaNode* Parent() const { return FOwner; }
  int NodeCount() const { return static_cast<int>(FNodeItems.size()); }
  int ChildCount(int list) const;
  // The child at `position` of child list `list`. A position outside the list
  // raises EDatabaseError "Indice de liste hors limites (%d)".
  TMetaNode& GetChild(int list, int position) const;
  template <class T>
  T& Child(int list, int position) const {
    return static_cast<T&>(GetChild(list, position));
  }
  // Creates a node of class T at the end of child list `list`.
  template <class T>
  T& AddChild(int list) {
    auto child = std::make_unique<T>(this);
    T& node = *child;
    Items(list).push_back(std::move(child));
    return node;
  }
  // Destroys the nodes of child list `list`.
  void ClearChildren(int list) { Items(list).clear(); }

  // The database at the root of this node's tree; raises std::logic_error
  // for a node outside a database tree.
  TMetaDatabase& GetDatabase() const;
  // The major version of the server that reads the tree's statements
  // (TMetaDatabase::ReaderMajorVersion); 3 for a node outside a database
  // tree.
  int ReaderMajorVersion() const;
  // The major version of the Firebird whose catalogue the tree was read
  // from (TMetaDatabase::CatalogueMajorVersion); 3 for a node outside a
  // database tree.
  int CatalogueMajorVersion() const;
  // Stored code of this object (a body, a condition, a default, an
  // expression) as the server that reads the tree's statements takes it:
  // the words it reserves that the source's version did not are delimited
  // (CodeForReader of sql_text.h, from TMetaDatabase::CatalogueMajorVersion
  // to ReaderMajorVersion). Unchanged in SQL dialect 1, which delimits
  // nothing, and for a node outside a database tree.
  std::string CodeForReader(std::string_view code) const;

  // For each child of list `list`: CR LF before the first, `separator`
  // before every later one, then the child's SaveToDDL.
  void SaveChildrenToDDL(int list, std::string& stream,
                         std::string_view separator, TDDLOptions options) const;

  std::string AsDDL() const;          // SaveToDDL, no options
  std::string AsDDLNode() const;      // SaveToDDLNode, no options
  std::string AsFullDDL() const;      // SaveToDDL with ddlFull
  std::string AsFullDDLNode() const;  // SaveToDDLNode with ddlFull

  // Test and loader access to the name in node form.
  void SetName(std::string name) { FName = std::move(name); }

 protected:
  // Registers the next child list; constructors call it once per list, in
  // list order.
  void AddChildList() { FNodeItems.emplace_back(); }

  std::string FName;

 private:
  using ChildList = std::vector<std::unique_ptr<TMetaNode>>;
  ChildList& Items(int list);
  const ChildList& Items(int list) const;

  TMetaNode* FOwner;
  std::vector<ChildList> FNodeItems;
};

}  // namespace tandelo
