/*
 * Turns a catalogue row into a node and the node into its ALTER statement; both names are quoted
 * on loading, so rendering appends them as they are.
 */
#include "metadata/nodes/meta_character_set.h"

#include "db/statement.h"
#include "metadata/names/identifier_quoting.h"
#include "metadata/nodes/meta_database.h"
#include "metadata/nodes/meta_field.h"

namespace tandelo {

// Reads the current row only; moving the cursor is left to the caller.
void TMetaCharacterSet::LoadCharacterSet(db::Statement& list) {
  FName = MetaQuote(TrimCatalogueName(list.AsString(0)));
  FDefaultCollation = MetaQuote(TrimCatalogueName(list.AsString(1)));
}

void TMetaCharacterSet::SaveToDDLNode(std::string& stream, TDDLOptions) const {
  stream += "ALTER CHARACTER SET ";
  stream += FName;
  stream += " SET DEFAULT COLLATION ";
  stream += FDefaultCollation;
  stream += ';';
}

TMetaCharacterSet& TMetaDatabase::CharacterSets(int i) const {
  return Child<TMetaCharacterSet>(kCharacterSets, i);
}

}  // namespace tandelo
