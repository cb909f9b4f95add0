#include "metadata/nodes/charset_lookup.h"

#include "db/statement.h"
#include "metadata/nodes/meta_field.h"

namespace tandelo {

std::optional<TCharacterSetInfo> LookUpCharacterSet(db::Statement& charsets,
                                                    int16_t id) {
  // The kept rows are the cache: the catalogue always lists character sets,
  // so an empty statement has not been read yet in this load.
  if (charsets.RecordCount() == 0) {
    charsets.Open();
    charsets.FetchAll();
  }
  for (int row = 0; row < charsets.RecordCount(); ++row) {
    charsets.SetRecNo(row);
    if (charsets.AsInt16(0) == id)
      return TCharacterSetInfo{std::string(TrimCatalogue(charsets.AsString(1))),
                               charsets.AsInt16(2)};
  }
  return std::nullopt;
}

}  // namespace tandelo
