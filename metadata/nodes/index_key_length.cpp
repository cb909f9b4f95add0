/*
 * Adds up the key bytes of each table's constraints and indices as they stand after a character
 * set move, and words a line for each one too long for the page. KeysBeyondPage walks the tables
 * in order and hands their keys to Check, which sums SegmentBytes over the columns and compares
 * the total with LongestIndexKey. One moved flag is shared by the columns of a key: a key with no
 * moved text is passed over, however long it is.
 */
#include "metadata/nodes/index_key_length.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "metadata/names/identifier_quoting.h"
#include "metadata/nodes/meta_constraint.h"
#include "metadata/nodes/meta_database.h"
#include "metadata/nodes/meta_field.h"
#include "metadata/nodes/meta_table.h"

namespace tandelo {
namespace {

struct TCollationKeyWidth {
  std::string_view Collation;
  int32_t BytesPerCharacter;
};

// Collations whose keys are wider than their set's characters, as measured.
inline constexpr std::array<TCollationKeyWidth, 4> kCollationKeyWidths = {{
    {"UNICODE", 6}, {"UNICODE_CI", 6}, {"UNICODE_CI_AI", 6}, {"UCS_BASIC", 8},
}};

inline constexpr std::array<int32_t, 4> kPageSizes = {4096, 8192, 16384, 32768};

// The bytes a segment's key takes; `moved` is set for a text the move took
// to the new set.
int32_t SegmentBytes(const TMetaTableField& field, const TCharsetMove& move, bool& moved) {
  switch (field.FieldType()) {
    case uftChar:
    case uftVarchar:
    case uftCstring: {
      // A text that names its own set keeps its byte length, and moved keeps whatever an earlier
      // segment of the key gave it.
      if (!field.CharSet().empty()) return field.Length();
      moved = true;
      // Length is in bytes and is divided back into characters; the floor of 1 keeps a width of 0
      // from dividing by zero.
      const int32_t characters = field.Length() / std::max<int16_t>(field.BytesPerCharacter(), 1);
      const std::string collation = field.Collation().empty()
                                        ? move.ToDefaultCollation
                                        : UnquoteIdentifier(field.Collation());
      // The new set's width stands unless the collation has its own. 200 characters at 4 bytes
      // take 800, but 1200 under UNICODE_CI, more than the 1015 a 4096 page allows.
      int32_t width = move.ToBytesPerCharacter;
      for (const TCollationKeyWidth& entry : kCollationKeyWidths)
        if (entry.Collation == collation) width = entry.BytesPerCharacter;
      // A collation the move creates from UNICODE keys as UNICODE does.
      if (move.CreatedNamed(collation) != nullptr) width = kCollationKeyWidths[0].BytesPerCharacter;
      return characters * width;
    }
    case uftNumeric:
      return field.Precision() <= 9 ? 8 : field.Precision() <= 18 ? 10 : 20;
    case uftDate:
    case uftTime:
    case uftBoolean:
      return 4;
    case uftInt64:
      return 10;
    case uftInt128:
    case uftDecFloat16:
    case uftDecFloat34:
      return 20;
    default:
      return 8;
  }
}

std::string_view KindOf(const TMetaConstraint& key) {
  if (dynamic_cast<const TMetaPrimary*>(&key) != nullptr) return "Primary key";
  if (dynamic_cast<const TMetaUnique*>(&key) != nullptr) return "Unique key";
  if (dynamic_cast<const TMetaForeign*>(&key) != nullptr) return "Foreign key";
  return "Index";
}

void Check(const TMetaConstraint& key, int32_t page_size, const TCharsetMove& move,
           std::vector<std::string>& lines) {
  // An index on an expression has no column to measure, so it gets no line.
  if (const auto* index = dynamic_cast<const TMetaIndex*>(&key);
      index != nullptr && !index->Expression().empty())
    return;
  bool moved = false;
  int32_t bytes = 0;
  const int count = key.FieldsCount();
  for (int i = 0; i < count; ++i) {
    const int32_t segment = SegmentBytes(key.Fields(i), move, moved);
    // A lone segment counts as it is. In a compound key 10 bytes round up to 12 and count as 15,
    // or 20 when descending.
    bytes += count == 1 ? segment
                        : (segment + 3) / 4 * 5 + (key.Order() == ioDescending ? 5 : 0);
  }
  if (!moved || bytes <= LongestIndexKey(page_size)) return;
  std::string holds = "no page size holds it";
  // The sizes must stay in ascending order, since the first that fits is reported as the smallest.
  for (int32_t size : kPageSizes)
    if (bytes <= LongestIndexKey(size)) {
      holds = "-ps " + std::to_string(size) + " holds it";
      break;
    }
  lines.push_back(std::string(KindOf(key)) + " " + key.Name() + " of table " +
                  key.Table().Name() + ": its key would take " + std::to_string(bytes) +
                  " bytes in " + move.To + ", more than the " +
                  std::to_string(LongestIndexKey(page_size)) + " a page of " +
                  std::to_string(page_size) + " bytes holds (" + holds + ").");
}

}  // namespace

// 8192 gives 2039 and 32768 gives 8183.
int32_t LongestIndexKey(int32_t page_size) { return page_size / 4 - 9; }

std::vector<std::string> KeysBeyondPage(const TMetaDatabase& database, int32_t page_size,
                                        const TCharsetMove& move) {
  std::vector<std::string> lines;
  for (int t = 0; t < database.TablesCount(); ++t) {
    const TMetaTable& table = database.Tables(t);
    for (int i = 0; i < table.PrimaryCount(); ++i) Check(table.Primary(i), page_size, move, lines);
    for (int i = 0; i < table.UniquesCount(); ++i) Check(table.Uniques(i), page_size, move, lines);
    for (int i = 0; i < table.ForeignCount(); ++i) Check(table.Foreign(i), page_size, move, lines);
    for (int i = 0; i < table.IndicesCount(); ++i) Check(table.Indices(i), page_size, move, lines);
  }
  return lines;
}

}  // namespace tandelo
