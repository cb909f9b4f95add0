#include "metadata/nodes/meta_collation.h"

#include "db/statement.h"
#include "metadata/names/identifier_quoting.h"
#include "metadata/nodes/meta_database.h"
#include "metadata/nodes/meta_field.h"

namespace tandelo {

void TMetaCollation::LoadCollation(db::Statement& list) {
  FName = MetaQuote(TrimCatalogueName(list.AsString(0)));
  FCharacterSet = std::string(TrimCatalogue(list.AsString(1)));
  FBaseCollation = std::string(TrimCatalogue(list.AsString(2)));
  FAttributes = list.AsInt16(3);
  FSpecificAttributes = list.IsNull(4)
                            ? std::string()
                            : std::string(TrimCatalogue(list.AsBlobText(4)));
}

// Derived from a named base, a collation inherits the base's attributes;
// from an external one it starts with none. Naming the base as external
// therefore gives exactly the attributes written here.
void TMetaCollation::SaveToDDLNode(std::string& stream, TDDLOptions) const {
  stream += "CREATE COLLATION " + Name() + " FOR " + FCharacterSet +
            " FROM EXTERNAL (" + SqlLiteral(FBaseCollation) + ")";
  if (FAttributes & kCollationPadSpace) stream += " PAD SPACE";
  if (FAttributes & kCollationCaseInsensitive) stream += " CASE INSENSITIVE";
  if (FAttributes & kCollationAccentInsensitive) stream += " ACCENT INSENSITIVE";
  if (!FSpecificAttributes.empty()) stream += " " + SqlLiteral(FSpecificAttributes);
  stream += ";";
}

TMetaCollation& TMetaDatabase::Collations(int i) const {
  return Child<TMetaCollation>(kCollations, i);
}

}  // namespace tandelo
