// TMetaCollation: one user-defined collation, a named variant of a
// character set's sorting and comparing rules.
//
// The node hangs in the database's collation list, in name order. It is
// filled from one row of the collation list query and renders the CREATE
// COLLATION statement that gives a target the same collation: the base is
// always named as an external one, so that the attributes written are
// exactly the ones the collation has, none inherited from its base. The
// collation's name is in node form; the character set, the base and the
// specific attributes are held as the catalogue stores them (trimmed).
// Rendering cannot fail.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "metadata/nodes/meta_node.h"

namespace tandelo {

namespace db {
class Statement;
}

// The user collations, in name order. Columns: 0 the name, 1 its character
// set's name, 2 the base collation, 3 the attribute bits, 4 the specific
// attributes (a text blob).
inline constexpr std::string_view kCollationListQuery =
    "select   COL.RDB$COLLATION_NAME, CS.RDB$CHARACTER_SET_NAME, "
    "COL.RDB$BASE_COLLATION_NAME, COL.RDB$COLLATION_ATTRIBUTES, "
    "COL.RDB$SPECIFIC_ATTRIBUTES from   RDB$COLLATIONS COL join "
    "RDB$CHARACTER_SETS CS on (CS.RDB$CHARACTER_SET_ID = "
    "COL.RDB$CHARACTER_SET_ID) where   (COL.RDB$SYSTEM_FLAG is null or "
    "COL.RDB$SYSTEM_FLAG = 0) order by   COL.RDB$COLLATION_NAME";

// RDB$COLLATION_ATTRIBUTES bits.
inline constexpr int16_t kCollationPadSpace = 1;
inline constexpr int16_t kCollationCaseInsensitive = 2;
inline constexpr int16_t kCollationAccentInsensitive = 4;

class TMetaCollation : public TMetaNode {
 public:
  explicit TMetaCollation(TMetaNode* owner) : TMetaNode(owner) {}

  std::string_view NodeClass() const override { return "Collation"; }
  // "CREATE COLLATION <name> FOR <charset> FROM EXTERNAL ('<base>')", then
  // " PAD SPACE", " CASE INSENSITIVE", " ACCENT INSENSITIVE" for the bits
  // set, then the specific attributes as a string literal when there are
  // any, then ";".
  void SaveToDDLNode(std::string& stream, TDDLOptions options) const override;

  // Fills the node from the current row of the collation list query.
  void LoadCollation(db::Statement& list);

  const std::string& CharacterSet() const { return FCharacterSet; }
  const std::string& BaseCollation() const { return FBaseCollation; }
  int16_t Attributes() const { return FAttributes; }
  const std::string& SpecificAttributes() const { return FSpecificAttributes; }

  // Plain setters, for tests.
  void SetCharacterSet(std::string name) { FCharacterSet = std::move(name); }
  void SetBaseCollation(std::string name) { FBaseCollation = std::move(name); }
  void SetAttributes(int16_t attributes) { FAttributes = attributes; }
  void SetSpecificAttributes(std::string text) {
    FSpecificAttributes = std::move(text);
  }

 private:
  std::string FCharacterSet;        // its character set's name
  std::string FBaseCollation;       // the collation it derives from
  int16_t FAttributes = 0;          // kCollation* bits
  std::string FSpecificAttributes;  // "KEY=value;..." of the base's library
};

}  // namespace tandelo
