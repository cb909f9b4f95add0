/*
 * Walks two ordered cursors over the same table, one per database, in step, and reports the rows
 * and values in which they differ. CompareRows chooses the tables and their shared columns, and
 * for each table builds one TTableComparison and a TSide per database. The comparison first
 * describes both selects, picks the key that rows meet on, then opens both cursors with hidden key
 * columns appended. The walk depends on one rule: both servers must deliver rows in exactly the
 * order CompareKeys defines, so the order clause, the key images and CompareKeys have to change
 * together.
 */
#include "clone/row_compare.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "clone/console_log.h"
#include "clone/interruption.h"
#include "db/blob_reader.h"
#include "db/connection.h"
#include "db/database_error.h"
#include "db/lost_connection.h"
#include "db/row_reader.h"
#include "db/statement.h"
#include "db/transaction.h"
#include "metadata/census/census.h"
#include "metadata/names/identifier_quoting.h"

namespace tandelo {
namespace {

constexpr std::string_view kPrefix = "Compare: ";
// Longest value a line shows; a longer one is cut, with "..." after it.
constexpr size_t kShownLength = 60;
constexpr int64_t kProgressEvery = 10000;
// Bytes of a blob compared at a time, on each side.
constexpr size_t kBlobPiece = 16384;
// Length of the text a key column that is not a text is cast to: every
// digit of a DECFLOAT(34), a time with its zone's name.
constexpr int kKeyImageLength = 100;
// Upper bound of the length in the key cast: the most a Firebird VARCHAR can declare.
constexpr int kLongestVarchar = 32765;
// Compared with the low byte of a text column's sub type, which holds the character set; the byte
// above it holds the collation.
constexpr int kOctetsCharsetId = 1;

// Computed columns carry a BLR and are left out. The names are trimmed because the two sides'
// lists are matched by plain string equality.
constexpr std::string_view kColumns =
    "select trim(RF.RDB$FIELD_NAME) from RDB$RELATION_FIELDS RF "
    "join RDB$FIELDS F on F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
    "where RF.RDB$RELATION_NAME = ? and F.RDB$COMPUTED_BLR is null "
    "order by RF.RDB$FIELD_POSITION";
// Follows the segments of the key's index, so the names come in key order. A table without a
// primary key gives no rows, and Plan then takes other columns to order by.
constexpr std::string_view kPrimaryKey =
    "select trim(S.RDB$FIELD_NAME) from RDB$RELATION_CONSTRAINTS C "
    "join RDB$INDEX_SEGMENTS S on S.RDB$INDEX_NAME = C.RDB$INDEX_NAME "
    "where C.RDB$RELATION_NAME = ? and C.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' "
    "order by S.RDB$FIELD_POSITION";

// The text columns of character set NONE of a table: name, field type
// (14 CHAR, 37 VARCHAR, 261 BLOB) and length in characters.
constexpr std::string_view kNoneTextColumns =
    "select trim(RF.RDB$FIELD_NAME), F.RDB$FIELD_TYPE, coalesce(F.RDB$CHARACTER_LENGTH, "
    "F.RDB$FIELD_LENGTH) from RDB$RELATION_FIELDS RF "
    "join RDB$FIELDS F on F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
    "where RF.RDB$RELATION_NAME = ? and F.RDB$COMPUTED_BLR is null "
    "and coalesce(F.RDB$CHARACTER_SET_ID, 0) = 0 "
    "and (F.RDB$FIELD_TYPE in (14, 37) or (F.RDB$FIELD_TYPE = 261 and F.RDB$FIELD_SUB_TYPE = 1))";

// What each NONE text column of `table` is read as: its bytes taken as
// `none_text.encoding`, then converted into `none_text.into`, the set the
// copy holds them in.
std::map<std::string, std::string> NoneTextExpressions(db::Transaction& transaction,
                                                       const std::string& table,
                                                       const TNoneText& none_text) {
  std::map<std::string, std::string> expressions;
  db::Statement statement(transaction);
  statement.SetSQL(std::string(kNoneTextColumns));
  statement.SetParam(0, table);
  for (statement.Open(); !statement.Eof(); statement.Next()) {
    const std::string name = statement.AsString(0);
    const int type = statement.AsInt32(1);
    // A length of zero would make the cast invalid, so at least 1 is declared.
    const std::string length = std::to_string(std::max(1, statement.AsInt32(2)));
    // The query lets through only types 14, 37 and 261, so whatever is neither CHAR nor VARCHAR
    // here is a text blob.
    const std::string declared = type == 14   ? "char(" + length + ")"
                                 : type == 37 ? "varchar(" + length + ")"
                                              : "blob sub_type text";
    // The inner cast only labels the bytes, the outer one converts them. A VARCHAR(20) column
    // becomes cast(cast(column as varchar(20) character set encoding) as varchar(20) character set
    // into). The entry's name is the trimmed catalogue name, the same form Expression looks up.
    expressions[name] = "cast(cast(" + QuoteIdentifier(name) + " as " + declared +
                        " character set " + none_text.encoding + ") as " + declared +
                        " character set " + none_text.into + ")";
  }
  return expressions;
}

// Runs one of the two catalogue queries above, whose single parameter is the table's name, and
// keeps the order of its rows. The list is empty when nothing matches.
std::vector<std::string> ListOf(db::Transaction& transaction, std::string_view sql,
                                const std::string& table) {
  std::vector<std::string> names;
  db::Statement statement(transaction);
  statement.SetSQL(std::string(sql));
  statement.SetParam(0, table);
  for (statement.Open(); !statement.Eof(); statement.Next())
    names.push_back(statement.AsString(0));
  return names;
}

// A text on one line, its line ends and tabs as blanks, cut after `length`
// bytes (never inside a UTF-8 character).
std::string Shown(std::string_view text, size_t length = kShownLength) {
  std::string line;
  for (const char c : text) {
    if (c == '\r' || c == '\n' || c == '\t') {
      // A run of breaks leaves one blank and leading ones leave none: "a\r\n\tb" becomes "a b".
      if (!line.empty() && line.back() != ' ') line += ' ';
    } else {
      line += c;
    }
  }
  // With std::string::npos as the length nothing is ever cut.
  if (line.size() <= length) return line;
  // Steps back while the first byte left out continues a character. If a two-byte character
  // occupies bytes 59 and 60, counted from 0, a cut at 60 moves to 59 and the whole character is
  // dropped.
  size_t cut = length;
  while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
  return line.substr(0, cut) + "...";
}

// The characters of `text` before byte `end`.
size_t CharactersBefore(std::string_view text, size_t end) {
  // Counts the bytes that do not continue a UTF-8 character: "aé" is three bytes, and an end of 3
  // gives 2.
  size_t count = 0;
  for (size_t i = 0; i < end && i < text.size(); ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++count;
  return count;
}

// 64-bit FNV-1a, fed piece by piece.
class TDigest {
 public:
  // The state carries over between calls, so adding "ab" gives the same value as adding "a" and
  // then "b". A blob's digest therefore does not depend on how its content is split into pieces.
  void Add(std::string_view bytes) {
    for (const unsigned char byte : bytes) {
      value_ ^= byte;
      value_ *= 0x100000001B3ULL;
    }
  }
  uint64_t Value() const { return value_; }

 private:
  uint64_t value_ = 0xCBF29CE484222325ULL;
};

using TKey = std::vector<std::optional<std::string>>;

// A whole number as bytes that order as the numbers do: big-endian, the
// sign bit flipped.
std::string OrderedBytes(int64_t value) {
  // Without the flip, negative numbers would sort after positive ones. With it, -1 becomes 7F FF
  // .. FF, 0 becomes 80 00 .. 00 and 1 becomes 80 00 .. 01, which compare correctly as unsigned
  // bytes.
  auto bits = static_cast<uint64_t>(value) ^ (uint64_t{1} << 63);
  std::string bytes(8, '\0');
  // Fills from the last byte to the first, taking the lowest eight bits each time.
  for (size_t i = 8; i-- > 0; bits >>= 8) bytes[i] = static_cast<char>(bits & 0xFF);
  return bytes;
}

// Orders two keys as both servers order their images: NULL first, then by
// bytes (a shorter image that begins another comes first).
int CompareKeys(const TKey& a, const TKey& b) {
  // Both keys come from the same list of key columns, so they have the same size. Two empty keys
  // are equal, which puts all rows of a table with nothing to order by into one group.
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (!a[i] || !b[i]) {
      // Exactly one of the two is NULL here, and the side that has a value comes later.
      if (a[i] || b[i]) return a[i] ? 1 : -1;
      continue;
    }
    // std::string compares its characters as unsigned bytes, which is also how the server orders
    // OCTETS.
    if (const int order = a[i]->compare(*b[i]); order != 0) return order;
  }
  return 0;
}

// One side of a table's comparison: its cursor, the current row's key and
// the rows read so far.
class TSide {
 public:
  explicit TSide(db::Transaction& transaction)
      : transaction_(transaction), statement_(transaction), reader_(statement_, transaction) {
    // Arrays are fetched along with each row, because ValueDifference and Digests look for their
    // content in ArrayColumns().
    statement_.SetFetchArrays(true);
  }

  db::Statement& Statement() { return statement_; }
  db::Transaction& Transaction() { return transaction_; }
  const db::RowReader& Reader() const { return reader_; }

  // `first_image`: the position of the first hidden column of the key;
  // `whole`: per hidden column, whether it holds a whole number.
  void Open(const db::RowQuery& query, int first_image, const std::vector<bool>& whole) {
    // Both settings must be in place before ReadKey, which uses them to find and decode the hidden
    // columns. The first row's key is ready when Open returns, unless there are no rows.
    first_image_ = first_image;
    whole_ = whole;
    reader_.Open(query);
    ReadKey();
  }
  bool Eof() const { return reader_.Eof(); }
  // Rows() counts the rows already left behind, so it is the full total only once the cursor has
  // reached its end.
  void Next() {
    reader_.Next();
    ++rows_;
    ReadKey();
  }
  const TKey& Key() const { return key_; }
  int64_t Rows() const { return rows_; }

 private:
  void ReadKey() {
    // At the end the last row's key stays in place, so callers test Eof() before they trust Key().
    if (reader_.Eof()) return;
    const int count = statement_.ColumnCount();
    // The key is every column from the first hidden one on: with 3 table columns and a key of 2,
    // the result has 5 columns and columns 3 and 4, counted from 0, form the key.
    key_.resize(static_cast<size_t>(count - first_image_));
    for (int i = first_image_; i < count; ++i) {
      auto& value = key_[static_cast<size_t>(i - first_image_)];
      if (statement_.IsNull(i))
        value.reset();
      else if (whole_[static_cast<size_t>(i - first_image_)])
        value = OrderedBytes(statement_.AsInt64(i));
      else
        value = statement_.AsBytes(i);
    }
  }

  db::Transaction& transaction_;
  // Declared before the reader, which is constructed from it.
  db::Statement statement_;
  db::RowReader reader_;
  int first_image_ = 0;
  std::vector<bool> whole_;
  TKey key_;
  int64_t rows_ = 0;
};

// How the rows of a table meet: one by one on a unique key (the primary
// key, or every column), or in groups of rows whose ordered columns are
// equal, compared as multisets by the digests of their other columns.
enum class TMatch { kRowByRow, kGroups };

// Compares one table once: Plan and Describe append to the vectors below and the difference count
// is not reset, so each table needs a fresh object.
class TTableComparison {
 public:
  // `source_expressions`: what some columns are read as on the source, by
  // catalogue name (the others as themselves).
  TTableComparison(std::string table, std::vector<std::string> columns,
                   std::vector<std::string> primary_key, int32_t shown,
                   const std::function<void(const std::string&)>& report,
                   std::map<std::string, std::string> source_expressions = {})
      : table_(std::move(table)),
        columns_(std::move(columns)),
        primary_key_(std::move(primary_key)),
        shown_limit_(shown),
        report_(report),
        source_expressions_(std::move(source_expressions)) {}

  // Returns the number of differences.
  int64_t Run(TSide& source, TSide& copy, TRunLog& log);

 private:
  void Describe(TSide& side, std::vector<db::ColumnKind>& kinds,
                std::vector<db::ColumnShape>& shapes);
  void Plan(TSide& source, TSide& copy);
  // The query of the source side (`source`) or of the copy's.
  db::RowQuery Query(bool with_images, bool source) const;
  std::string Expression(size_t column, bool source) const;
  // Both sides have to agree, since one list of flags serves both cursors: a key part held as
  // eight ordered bytes on one side could never equal a text image on the other.
  bool Whole(size_t column) const {
    return shapes_[column].whole && copy_shapes_[column].whole &&
           shapes_[column].scale == copy_shapes_[column].scale;
  }
  std::string Literal(TSide& side, size_t column) const;
  std::string RowName(TSide& side) const;
  void Difference(const std::string& line);
  void CompareRow(TSide& source, TSide& copy);
  void CompareGroups(TSide& source, TSide& copy);
  std::vector<uint64_t> Digests(TSide& side);
  // Returns nothing when the two values are equal, otherwise the text that ends the report line.
  // Both sides must be positioned on the rows to compare.
  std::optional<std::string> ValueDifference(TSide& source, TSide& copy, size_t column);

  std::string table_;
  std::vector<std::string> columns_;      // catalogue names, the source's order
  std::vector<std::string> primary_key_;  // catalogue names
  int32_t shown_limit_;
  // Held by reference, so the caller's function must outlive this object.
  const std::function<void(const std::string&)>& report_;
  std::map<std::string, std::string> source_expressions_;

  std::vector<db::ColumnKind> kinds_, copy_kinds_;
  std::vector<db::ColumnShape> shapes_, copy_shapes_;
  // Indexes into columns_. After Plan, this list and the next one together hold each column
  // exactly once.
  std::vector<size_t> key_;     // positions of the key's columns
  std::vector<size_t> others_;  // positions of the other columns
  TMatch match_ = TMatch::kRowByRow;
  int64_t differences_ = 0;
};

void TTableComparison::Describe(TSide& side, std::vector<db::ColumnKind>& kinds,
                                std::vector<db::ColumnShape>& shapes) {
  db::Statement& statement = side.Statement();
  // The address of the vector tells which side is being described. The hidden columns are left out
  // because choosing them needs the shapes that are only now being gathered.
  statement.SetSQL(Query(false, &kinds == &kinds_).Text());
  statement.Describe();
  // The select lists exactly columns_, in order, so entry i describes columns_[i].
  for (int i = 0; i < statement.ColumnCount(); ++i) {
    kinds.push_back(statement.Kind(i));
    shapes.push_back(statement.Shape(i));
  }
}

void TTableComparison::Plan(TSide& source, TSide& copy) {
  Describe(source, kinds_, shapes_);
  Describe(copy, copy_kinds_, copy_shapes_);
  // A column can order rows only if it is a plain value on both sides; blobs and arrays cannot.
  auto orderable = [this](size_t i) {
    return kinds_[i] == db::ColumnKind::kValue && copy_kinds_[i] == db::ColumnKind::kValue;
  };
  for (const std::string& name : primary_key_) {
    const auto found = std::find(columns_.begin(), columns_.end(), name);
    const auto position = static_cast<size_t>(found - columns_.begin());
    if (found == columns_.end() || !orderable(position)) {
      // One unusable column drops the whole key, since the remaining ones need not be unique. A
      // key column can be missing here because columns_ holds only those both databases have.
      key_.clear();
      break;
    }
    key_.push_back(position);
  }
  const bool unique = !key_.empty();
  if (!unique)
    for (size_t i = 0; i < columns_.size(); ++i)
      if (orderable(i)) key_.push_back(i);
  for (size_t i = 0; i < columns_.size(); ++i)
    if (std::find(key_.begin(), key_.end(), i) == key_.end()) others_.push_back(i);
  // If every column is part of the order, equal rows are interchangeable and may meet one by one,
  // duplicates included: two equal rows against one give a match and one missing row. Only columns
  // outside a non-unique key call for groups.
  match_ = unique || others_.empty() ? TMatch::kRowByRow : TMatch::kGroups;
}

// The columns, then with `with_images` the key's columns cast to OCTETS,
// which order the rows.
std::string TTableComparison::Expression(size_t column, bool source) const {
  if (source)
    if (const auto found = source_expressions_.find(columns_[column]);
        found != source_expressions_.end())
      return found->second;
  return QuoteIdentifier(columns_[column]);
}

db::RowQuery TTableComparison::Query(bool with_images, bool source) const {
  db::RowQuery query;
  // The table's columns come first, so result column i is always columns_[i]; the hidden ones
  // follow from position columns_.size(), which Run passes on as the first image.
  for (size_t i = 0; i < columns_.size(); ++i) query.columns.push_back(Expression(i, source));
  query.rest = " from " + QuoteIdentifier(table_);
  if (!with_images) return query;
  std::string order;
  for (const size_t i : key_) {
    // A whole number of the same scale on both sides orders as itself, so
    // that a key of whole numbers is read through its index, unsorted.
    if (Whole(i)) {
      query.columns.push_back(Expression(i, source));
      // Orders by position, counted from 1: with three table columns the first key column is the
      // fourth, giving "order by 4". Firebird puts NULL first in an ascending order by default, as
      // CompareKeys expects.
      order += (order.empty() ? " order by " : ", ") + std::to_string(query.columns.size());
      continue;
    }
    const bool text = shapes_[i].text || copy_shapes_[i].text;
    // Both sides cast to the same length, the longer of the two: 20 on the source and 80 on the
    // copy give 80 for both. A length of 0 is raised to 1.
    const int length =
        text ? std::clamp(std::max(shapes_[i].length, copy_shapes_[i].length), 1, kLongestVarchar)
             : kKeyImageLength;
    // As OCTETS the values sort by their bytes, whatever collation the column has on either side.
    // A collation's own order would put the cursors out of step with CompareKeys.
    query.columns.push_back("cast(" + Expression(i, source) + " as varchar(" +
                            std::to_string(length) + ") character set octets)");
    order += (order.empty() ? " order by " : ", ") + std::to_string(query.columns.size()) +
             " nulls first";
  }
  query.rest += order;
  return query;
}

// A value as SQL writes it: text between quotes, OCTETS in hexadecimal.
std::string TTableComparison::Literal(TSide& side, size_t column) const {
  const int position = static_cast<int>(column);
  db::Statement& statement = side.Statement();
  if (statement.IsNull(position)) return "null";
  switch (statement.Kind(position)) {
    case db::ColumnKind::kBlob: return "a blob";
    case db::ColumnKind::kArray: return "an array";
    case db::ColumnKind::kValue: break;
  }
  const db::ColumnShape shape = statement.Shape(position);
  const std::string value = side.Reader().ValueText(position);
  if (!shape.text) return Shown(value);
  if ((shape.sub_type & 0xFF) == kOctetsCharsetId) return Shown("x'" + value + "'");
  std::string quoted = "'";
  // Doubles each quote inside the value, so O'Brien is shown as 'O''Brien'.
  for (const char c : value) {
    quoted += c;
    if (c == '\'') quoted += '\'';
  }
  // The closing quote is added before the cut, so a shortened literal ends in "..." without one.
  return Shown(quoted + "'");
}

// Reads the key's values from the current row, so it has to be called before the cursor moves on.
// For a key column ID the result looks like "Compare: Table T, row ID=17".
std::string TTableComparison::RowName(TSide& side) const {
  std::string name = std::string(kPrefix) + "Table " + table_ + ", row ";
  for (size_t i = 0; i < key_.size(); ++i)
    name += (i > 0 ? ", " : "") + columns_[key_[i]] + "=" + Literal(side, key_[i]);
  return name;
}

void TTableComparison::Difference(const std::string& line) {
  // Counts every difference but reports only the first ones: with a limit of 3, the fourth is
  // counted and not shown. Run reports how many were held back.
  if (differences_++ < shown_limit_) report_(line);
}

std::optional<std::string> TTableComparison::ValueDifference(TSide& source, TSide& copy,
                                                             size_t column) {
  const int i = static_cast<int>(column);
  db::Statement& a = source.Statement();
  db::Statement& b = copy.Statement();
  const bool null_a = a.IsNull(i), null_b = b.IsNull(i);
  if (null_a && null_b) return std::nullopt;
  const std::string both_shown = "source " + Literal(source, column) + ", copy " +
                                 Literal(copy, column);
  if (null_a || null_b) return both_shown;
  const db::ColumnKind kind = kinds_[column];
  // A blob's id has meaning only in its own database, so the contents are read and compared piece
  // by piece.
  if (kind == db::ColumnKind::kBlob && copy_kinds_[column] == kind) {
    db::BlobReader blob_a(source.Transaction(), a.AsQuadId(i));
    db::BlobReader blob_b(copy.Transaction(), b.AsQuadId(i));
    std::array<char, kBlobPiece> piece_a, piece_b;
    for (int64_t offset = 0;;) {
      const size_t read_a = blob_a.Read(piece_a.data(), piece_a.size());
      const size_t read_b = blob_b.Read(piece_b.data(), piece_b.size());
      const size_t common = std::min(read_a, read_b);
      const auto mismatch = std::mismatch(piece_a.begin(), piece_a.begin() + common,
                                          piece_b.begin());
      const auto at = static_cast<int64_t>(mismatch.first - piece_a.begin());
      // When one piece is shorter but otherwise equal, the mismatch lies just past its end. The
      // count starts at 1: a mismatch at index 9 of the second piece is byte 16384 + 9 + 1 =
      // 16394. Unequal read sizes count as a difference, so equal blobs must arrive in equal
      // pieces.
      if (at < static_cast<int64_t>(common) || read_a != read_b)
        return "source and copy differ from byte " + std::to_string(offset + at + 1);
      // Both sides returned nothing, so both ended together without a mismatch.
      if (read_a == 0) return std::nullopt;
      offset += static_cast<int64_t>(read_a);
      CheckInterruption();
    }
  }
  if (kind == db::ColumnKind::kArray && copy_kinds_[column] == kind) {
    auto content = [i](db::Statement& statement) -> const db::ArrayColumn& {
      for (const db::ArrayColumn& array : statement.ArrayColumns())
        if (array.position == i) return array;
      // Caught in CompareRows, where it ends the comparison of this table only, unless the error
      // counts as fatal or an interruption was requested.
      throw EDatabaseError("The array of column " + std::to_string(i) + " was not read.");
    };
    const db::ArrayColumn& array_a = content(a);
    const db::ArrayColumn& array_b = content(b);
    if (array_a.content == array_b.content) return std::nullopt;
    const auto mismatch = std::mismatch(array_a.content.begin(), array_a.content.end(),
                                        array_b.content.begin(), array_b.content.end());
    const size_t at = static_cast<size_t>(mismatch.first - array_a.content.begin());
    // The content is a run of elements of equal size: 40 bytes for 10 elements give a stride of 4,
    // and a mismatch at byte 9 lies in element 9 / 4 + 1 = 3. The lower bounds of 1 keep both
    // divisions from dividing by zero.
    const size_t count = std::max<size_t>(1, array_a.element_count);
    const size_t stride = std::max<size_t>(1, array_a.content.size() / count);
    return "source and copy differ from element " + std::to_string(at / stride + 1);
  }
  // Raw bytes are comparable only when both columns have the same shape. Otherwise, and also when
  // the kinds differ, the values are compared as text.
  if (kind == db::ColumnKind::kValue && copy_kinds_[column] == kind &&
      shapes_[column] == copy_shapes_[column]) {
    if (a.AsBytes(i) == b.AsBytes(i)) return std::nullopt;
  } else if (a.AsString(i) == b.AsString(i)) {
    return std::nullopt;
  }
  // Different values can look the same once cut or with line breaks shown as blanks. In that case
  // the position of the first difference is given: texts that agree for 70 ASCII characters differ
  // from character 71.
  const std::string shown_a = Literal(source, column), shown_b = Literal(copy, column);
  if (shown_a != shown_b) return both_shown;
  const std::string text_a = source.Reader().ValueText(i), text_b = copy.Reader().ValueText(i);
  const auto mismatch =
      std::mismatch(text_a.begin(), text_a.end(), text_b.begin(), text_b.end());
  const auto at = static_cast<size_t>(mismatch.first - text_a.begin());
  return "source and copy differ from character " +
         std::to_string(CharactersBefore(text_a, at) + 1);
}

void TTableComparison::CompareRow(TSide& source, TSide& copy) {
  std::string name;
  for (size_t column = 0; column < columns_.size(); ++column) {
    const std::optional<std::string> difference = ValueDifference(source, copy, column);
    if (!difference) continue;
    // Built at the first difference only, so that equal rows cost no formatting, and then reused
    // for the row's other columns.
    if (name.empty()) name = RowName(source);
    Difference(name + ": column " + columns_[column] + ": " + *difference);
  }
}

// One digest per column that is not in the key.
std::vector<uint64_t> TTableComparison::Digests(TSide& side) {
  // Entry i belongs to column others_[i], which CompareGroups relies on to name the column that
  // differs.
  std::vector<uint64_t> digests;
  db::Statement& statement = side.Statement();
  for (const size_t column : others_) {
    const int i = static_cast<int>(column);
    TDigest digest;
    if (statement.IsNull(i)) {
      // The leading letter keeps the cases apart: without it, a NULL and an empty blob would have
      // the same digest.
      digest.Add("N");
    } else if (statement.Kind(i) == db::ColumnKind::kBlob) {
      digest.Add("B");
      db::BlobReader blob(side.Transaction(), statement.AsQuadId(i));
      std::array<char, kBlobPiece> piece;
      while (const size_t read = blob.Read(piece.data(), piece.size()))
        digest.Add(std::string_view(piece.data(), read));
    } else if (statement.Kind(i) == db::ColumnKind::kArray) {
      digest.Add("A");
      for (const db::ArrayColumn& array : statement.ArrayColumns())
        if (array.position == i) digest.Add(array.content);
    } else {
      digest.Add("V");
      digest.Add(statement.AsString(i));
    }
    digests.push_back(digest.Value());
  }
  return digests;
}

// The rows of both sides whose ordered columns equal the current ones, as
// multisets of their other columns' digests.
void TTableComparison::CompareGroups(TSide& source, TSide& copy) {
  // A copy, because the side overwrites its key as it advances. The row's name is also taken now,
  // while the cursor still stands on the group's first row.
  const TKey key = source.Key();
  const std::string name = RowName(source);
  // Maps a row's digests to the number of rows that have them. Source rows d1, d1, d2 and copy
  // rows d2, d1, d1 both give {d1: 2, d2: 1}, so the order within a group does not matter.
  std::map<std::vector<uint64_t>, int64_t> rows_a, rows_b;
  int64_t count_a = 0, count_b = 0;
  // This loop and the next leave their cursors on the first row after the group, which is why Run
  // does not advance them after a group.
  for (; !source.Eof() && CompareKeys(source.Key(), key) == 0; source.Next(), ++count_a) {
    CheckInterruption();
    ++rows_a[Digests(source)];
  }
  for (; !copy.Eof() && CompareKeys(copy.Key(), key) == 0; copy.Next(), ++count_b) {
    CheckInterruption();
    ++rows_b[Digests(copy)];
  }
  if (rows_a == rows_b) return;
  if (count_a != count_b) {
    Difference(name + ": source " + std::to_string(count_a) + " row(s), copy " +
               std::to_string(count_b) + " row(s)");
    return;
  }
  // With several rows on each side nothing tells which belong together, so the group is reported
  // as a single difference.
  if (count_a > 1) {
    Difference(name + ": the blobs or arrays of its " + std::to_string(count_a) +
               " rows differ");
    return;
  }
  // Each side has exactly one row here, so each map has one entry and the digests can be matched
  // column by column.
  const std::vector<uint64_t>& digests_a = rows_a.begin()->first;
  const std::vector<uint64_t>& digests_b = rows_b.begin()->first;
  for (size_t i = 0; i < others_.size(); ++i)
    if (digests_a[i] != digests_b[i])
      Difference(name + ": column " + columns_[others_[i]] + ": source and copy differ");
}

int64_t TTableComparison::Run(TSide& source, TSide& copy, TRunLog& log) {
  // Has to come first: Whole and the queries with images use the shapes and the key it finds.
  Plan(source, copy);
  const int first_image = static_cast<int>(columns_.size());
  std::vector<bool> whole;
  for (const size_t i : key_) whole.push_back(Whole(i));
  source.Open(Query(true, true), first_image, whole);
  copy.Open(Query(true, false), first_image, whole);
  while (!source.Eof() || !copy.Eof()) {
    CheckInterruption();
    // A side that has ended counts as the larger one, so the other side's remaining rows are all
    // reported. With source keys 1, 2, 4 and copy keys 1, 3, 4, row 2 is missing in the copy, row
    // 3 is in the copy only, and 1 and 4 meet.
    const int order = source.Eof() ? 1 : copy.Eof() ? -1 : CompareKeys(source.Key(), copy.Key());
    const int64_t before = source.Rows();
    if (order < 0) {
      Difference(RowName(source) + " is missing in the copy");
      source.Next();
    } else if (order > 0) {
      Difference(RowName(copy) + " is in the copy only");
      copy.Next();
    } else if (match_ == TMatch::kGroups) {
      CompareGroups(source, copy);
    } else {
      CompareRow(source, copy);
      source.Next();
      copy.Next();
    }
    // Compares quotients instead of testing for a multiple, because a group can move the count by
    // many rows at once: going from 9998 to 10003 changes the quotient from 0 to 1.
    if (log.Verbose() && source.Rows() / kProgressEvery != before / kProgressEvery)
      log.WriteProgress(source.Rows());
  }
  if (differences_ > shown_limit_)
    report_(std::string(kPrefix) + "Table " + table_ + ": " +
            std::to_string(differences_ - shown_limit_) + " more difference(s)");
  if (log.Verbose()) {
    log.WriteProgress(source.Rows());
    log.Out() << "\r\n";
    log.Out().flush();
  }
  return differences_;
}

}  // namespace

int64_t CompareRows(db::Connection& source, db::Connection& target, int32_t shown_per_table,
                    TRunLog& log, const std::function<void(const std::string&)>& report,
                    const TNoneText* none_text) {
  // Each snapshot lasts for the whole run, so all tables of a database are read as of one moment,
  // whatever others commit meanwhile.
  db::Transaction source_transaction(source, db::TransactionOptions::ReadOnlySnapshot());
  db::Transaction target_transaction(target, db::TransactionOptions::ReadOnlySnapshot());
  const std::vector<std::string> listed = TablesWithRows(target_transaction);
  const std::set<std::string> target_tables(listed.begin(), listed.end());
  int64_t differences = 0;
  for (const std::string& table : TablesWithRows(source_transaction)) {
    // A table that is not listed on both sides is passed over and adds nothing to the count.
    if (!target_tables.contains(table)) continue;
    CheckInterruption();
    log.LogFmt("  Table %s", {table}, TLogLevel::llInfo);
    try {
      const std::vector<std::string> listed_columns =
          ListOf(target_transaction, kColumns, table);
      std::vector<std::string> columns;
      // Keeps the columns both databases have, in the source's order. A column found on one side
      // only is not compared and not reported.
      for (const std::string& column : ListOf(source_transaction, kColumns, table))
        if (std::find(listed_columns.begin(), listed_columns.end(), column) !=
            listed_columns.end())
          columns.push_back(column);
      if (columns.empty()) continue;
      // Without a NONE text setting the map is empty and every column is read as itself on both
      // sides.
      TTableComparison comparison(table, columns,
                                  ListOf(source_transaction, kPrimaryKey, table),
                                  shown_per_table, report,
                                  none_text ? NoneTextExpressions(source_transaction, table,
                                                                  *none_text)
                                            : std::map<std::string, std::string>{});
      // New sides for each table, so that cursor, key and row count start afresh; the transactions
      // are shared by all tables.
      TSide source_side(source_transaction), copy_side(target_transaction);
      differences += comparison.Run(source_side, copy_side, log);
    } catch (const EDatabaseError& error) {
      // A fatal error or a requested interruption ends the whole run. After any other error the
      // table counts as one difference, so the result cannot be zero, and the next table follows.
      if (db::IsFatal(error) || InterruptionRequested()) throw;
      report(std::string(kPrefix) + "Table " + table + ": its rows could not be compared: " +
             Shown(error.what(), std::string::npos));
      ++differences;
    }
  }
  return differences;
}

}  // namespace tandelo
