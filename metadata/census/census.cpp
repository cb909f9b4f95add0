#include "metadata/census/census.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <map>
#include <set>
#include <stdexcept>
#include <string_view>

#include "db/connection.h"
#include "db/server_version.h"
#include "db/statement.h"
#include "db/stored_settings.h"
#include "db/transaction.h"
#include "metadata/kinds/census_kinds.h"
#include "metadata/kinds/object_kinds.h"
#include "metadata/names/sql_text.h"

namespace tandelo {
namespace {

constexpr std::string_view kPrefix = "Census: ";
// Longest value a line shows; a longer one is cut, with "..." after it.
constexpr size_t kShownLength = 60;
// Tables or generators read by one statement, well within the engine's
// limit on the streams of a union or the values of a select list.
constexpr size_t kBatch = 50;

constexpr char kKeySeparator = '\x1E';
// An expected value the copy may hold any of.
constexpr std::string_view kAnyValue = "\x1F*";

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return std::string(text);
}

bool StartsWithWord(std::string_view text, std::string_view word) {
  if (text.size() <= word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i)
    if ((text[i] & ~0x20) != word[i]) return false;
  return IsBlank(text[word.size()]);
}

// The value of a default, without the keyword in front of it: the catalogue
// keeps a default as it was written ("default 0", "= 0" for a parameter).
std::string DefaultValue(const std::string& text) {
  std::string value = Trimmed(text);
  if (StartsWithWord(value, "DEFAULT"))
    value = Trimmed(std::string_view(value).substr(7));
  else if (!value.empty() && value.front() == '=')
    value = Trimmed(std::string_view(value).substr(1));
  return value;
}

// A list column in position order, without the positions.
std::string OrderedList(const std::string& text) {
  std::vector<std::string> items;
  if (text.empty()) return text;
  for (size_t start = 0;;) {
    const size_t end = text.find(kCensusListSeparator, start);
    items.push_back(text.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  std::sort(items.begin(), items.end());
  std::string list;
  for (const std::string& item : items) {
    const size_t colon = item.find(':');
    if (!list.empty()) list += ", ";
    list += colon == std::string::npos ? item : item.substr(colon + 1);
  }
  return list;
}

std::string Delimited(std::string_view name) {
  std::string quoted = "\"";
  for (char c : name) {
    quoted += c;
    if (c == '"') quoted += '"';
  }
  return quoted + "\"";
}

// One object: its key columns and every column, in comparable form.
struct TObject {
  std::vector<std::string> values;
  // By column: what the source holds where the census expects what a copy
  // onto another version makes of it (a body with the words that version
  // reserves delimited, a type of that version's system columns). A copy
  // that kept all of the source's own instead (gbak's restore) is as good.
  std::map<size_t, std::string> also;
  // The key of the source's own values, when an expected value stands in a
  // key column; empty otherwise.
  std::string own_key;
};
using TObjects = std::map<std::string, TObject>;

// The copy is expected to hold `value` in `column`, or what it held.
void Expect(TObject& object, size_t column, std::string value) {
  if (object.values[column] == value) return;
  object.also.try_emplace(column, object.values[column]);
  object.values[column] = std::move(value);
}

// A copy onto a server of another major version: the versions of both
// sides, and the dialect the code is written in.
struct TVersions {
  int source = 0;
  int target = 0;
  int dialect = 3;
  bool Differ() const { return source != target; }
};

std::string ColumnValue(db::Statement& statement, int column, TCensusForm form) {
  if (statement.IsNull(column)) return "";
  const std::string text = statement.AsString(column);
  switch (form) {
    case TCensusForm::kDefault:
      return DefaultValue(text);
    case TCensusForm::kOrderedList:
      return OrderedList(text);
    case TCensusForm::kText:
    case TCensusForm::kGeneratorValue:
    case TCensusForm::kContext:
      break;
  }
  return Trimmed(text);
}

// Replaces the generator names of a kGeneratorValue column by the
// generators' current values, a batch of generators per statement.
void ReadGeneratorValues(db::Transaction& transaction, TObjects& objects, size_t column) {
  std::vector<std::string*> pending;
  for (auto& [key, object] : objects) pending.push_back(&object.values[column]);
  for (size_t first = 0; first < pending.size(); first += kBatch) {
    const size_t last = std::min(pending.size(), first + kBatch);
    std::string sql = "select ";
    for (size_t i = first; i < last; ++i)
      sql += (i > first ? ", " : "") + std::string("gen_id(") + Delimited(*pending[i]) + ", 0)";
    sql += " from RDB$DATABASE";
    db::Statement statement(transaction);
    statement.SetSQL(sql);
    statement.Open();
    for (size_t i = first; i < last; ++i)
      *pending[i] = statement.AsString(static_cast<int>(i - first));
  }
}

// The header settings in the order of the Database kind's last columns.
std::vector<std::string> StoredSettingValues(db::Connection& connection) {
  const db::StoredSettings settings = db::ReadStoredSettings(connection);
  std::vector<std::string> values;
  for (int32_t value : {settings.sql_dialect, settings.page_size, settings.sweep_interval,
                        settings.page_buffers})
    values.push_back(std::to_string(value));
  return values;
}

// The major version of the server behind a connection.
int ServerMajorVersion(db::Connection& connection) {
  return db::MajorVersion(connection.Info().firebird_version);
}

std::string KeyOf(const TCensusKind& kind, const std::vector<std::string>& values) {
  std::string key;
  for (int i = 0; i < kind.KeyColumns; ++i) {
    key += values[static_cast<size_t>(i)];
    key += kKeySeparator;
  }
  return key;
}

// `major`: the major version of the connection's server, which chooses the
// kind's query; `oldest`: that of the older side's server. With `code_for`,
// the source of a copy onto another version is read: its stored code is
// expected as that version takes it (CodeForReader), its own as well.
TObjects ReadKind(db::Connection& connection, db::Transaction& transaction, int major,
                  const TCensusKind& kind, int oldest, const TVersions* code_for = nullptr) {
  TObjects objects;
  std::vector<std::string> stored;
  if (kind.StoredSettings) stored = StoredSettingValues(connection);
  db::Statement statement(transaction);
  statement.SetSQL(std::string(major >= 4 && !kind.Query4.empty() ? kind.Query4 : kind.Query));
  statement.Open();
  const auto read = static_cast<size_t>(statement.ColumnCount());
  if (read + stored.size() != kind.Columns.size())
    throw std::logic_error("The census query of " + std::string(kind.Kind) +
                           " does not match its columns");
  for (; !statement.Eof(); statement.Next()) {
    TObject object;
    for (size_t i = 0; i < read; ++i) {
      const TCensusColumn& column = kind.Columns[i];
      object.values.push_back(column.Since > oldest
                                  ? std::string(column.Older)
                                  : ColumnValue(statement, static_cast<int>(i), column.Form));
    }
    object.values.insert(object.values.end(), stored.begin(), stored.end());
    if (code_for != nullptr)
      for (size_t i = 0; i < read; ++i)
        if (kind.Columns[i].Code)
          Expect(object, i, CodeForReader(object.values[i], code_for->source, code_for->target));
    std::string key = KeyOf(kind, object.values);
    if (!object.also.empty() && object.also.begin()->first < static_cast<size_t>(kind.KeyColumns)) {
      std::vector<std::string> own = object.values;
      for (const auto& [column, value] : object.also) own[column] = value;
      object.own_key = KeyOf(kind, own);
    }
    // Objects a user cannot tell apart (two unnamed checks of the same
    // text) are counted.
    std::string unique = key;
    for (int n = 2; objects.contains(unique); ++n) unique = key + "#" + std::to_string(n);
    objects.emplace(std::move(unique), std::move(object));
  }
  for (size_t i = 0; i < kind.Columns.size(); ++i)
    if (kind.Columns[i].Form == TCensusForm::kGeneratorValue)
      ReadGeneratorValues(transaction, objects, i);
  return objects;
}

// A value as a line shows it: on one line, cut when long, "(none)" when
// empty.
std::string Shown(const std::string& value) {
  if (value.empty()) return "(none)";
  std::string line;
  for (char c : value) {
    if (IsBlank(c)) {
      if (!line.empty() && line.back() != ' ') line += ' ';
    } else {
      line += c;
    }
  }
  if (line.size() > kShownLength) {
    size_t cut = kShownLength;
    // Never in the middle of a UTF-8 character.
    while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
    line = line.substr(0, cut) + "...";
  }
  return line;
}

std::string ObjectName(const TCensusKind& kind, const TObject& object) {
  std::string name;
  const std::string_view format = kind.NameFormat;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size() && format[i + 1] >= '1' &&
        format[i + 1] <= '9') {
      const size_t column = static_cast<size_t>(format[i + 1] - '1');
      if (column < object.values.size() && !object.values[column].empty())
        name += Shown(object.values[column]);
      ++i;
    } else {
      name += format[i];
    }
  }
  return std::string(kind.Kind) + " " + name;
}

std::string Difference(const std::string& subject, std::string_view label,
                       const std::string& source, const std::string& copy) {
  std::string line = std::string(kPrefix) + subject + ": " + std::string(label) + ": ";
  const std::string shown_source = Shown(source), shown_copy = Shown(copy);
  if (shown_source != shown_copy)
    return line + "source " + shown_source + ", copy " + shown_copy;
  const auto mismatch = std::mismatch(source.begin(), source.end(), copy.begin(), copy.end());
  return line + "source and copy differ from character " +
         std::to_string(mismatch.first - source.begin() + 1);
}

// The copy's object of a source's object: by the expected key, or by the
// source's own.
TObjects::const_iterator CopyOf(const TObjects& copy, const std::string& key,
                                const TObject& object) {
  const auto found = copy.find(key);
  if (found != copy.end() || object.own_key.empty()) return found;
  return copy.find(object.own_key);
}

// A line for each property the copy holds otherwise than `expected`.
std::vector<std::string> PropertyLines(const TCensusKind& kind, const std::string& subject,
                                       const std::vector<std::string>& expected,
                                       const std::vector<std::string>& held) {
  std::vector<std::string> lines;
  const size_t count = std::min(expected.size(), held.size());
  for (size_t i = static_cast<size_t>(kind.KeyColumns); i < count; ++i)
    if (expected[i] != held[i] && expected[i] != kAnyValue &&
        kind.Columns[i].Form != TCensusForm::kContext)
      lines.push_back(Difference(subject, kind.Columns[i].Label, expected[i], held[i]));
  return lines;
}

void CompareKind(const TCensusKind& kind, const TObjects& source, const TObjects& copy,
                 std::vector<std::string>& lines) {
  std::set<std::string> matched;
  for (const auto& [key, object] : source) {
    const auto found = CopyOf(copy, key, object);
    const std::string subject = ObjectName(kind, object);
    if (found == copy.end()) {
      lines.push_back(std::string(kPrefix) + subject + " is missing in the copy");
      continue;
    }
    matched.insert(found->first);
    const std::vector<std::string>& held = found->second.values;
    std::vector<std::string> differences = PropertyLines(kind, subject, object.values, held);
    if (!differences.empty() && !object.also.empty()) {
      std::vector<std::string> own = object.values;
      for (const auto& [column, value] : object.also) own[column] = value;
      if (PropertyLines(kind, subject, own, held).empty()) differences.clear();
    }
    lines.insert(lines.end(), differences.begin(), differences.end());
  }
  for (const auto& [key, object] : copy)
    if (!matched.contains(key))
      lines.push_back(std::string(kPrefix) + ObjectName(kind, object) +
                      " is in the copy only");
}

// The position of the column labelled `label`, or -1.
int ColumnOf(const TCensusKind& kind, std::string_view label) {
  for (size_t i = 0; i < kind.Columns.size(); ++i)
    if (kind.Columns[i].Label == label) return static_cast<int>(i);
  return -1;
}

// CHAR, VARCHAR or CSTRING, by its catalogue type code.
bool IsTextType(const std::string& code) { return code == "14" || code == "37" || code == "40"; }

// A text of the old default set, as the move makes it (charset_move.h).
// `views`: the source's views, whose columns of the source's encoding (a
// NONE source's -se) move too.
void ExpectMovedText(const TCensusKind& kind, TObjects& source, const TCharsetMove& move,
                     const std::set<std::string>& views) {
  const int charset = ColumnOf(kind, "character set");
  const int collation = ColumnOf(kind, "collation");
  const int type = ColumnOf(kind, "field type");
  const int length = ColumnOf(kind, "length");
  const int characters = ColumnOf(kind, "character length");
  // A parameter names its collation over its type's, which decides.
  const int type_collation = ColumnOf(kind, "type collation");
  if (charset < 0 || collation < 0 || type < 0 || length < 0) return;
  for (auto& [key, object] : source) {
    std::vector<std::string>& values = object.values;
    const bool view_column = kind.Kind == "Column" && views.contains(values[0]);
    // A view's text column is as long as the server derives it from what
    // it reads, and a concatenation of text of two sets comes out another
    // length when one of them moved (Firebird counts its bytes): its
    // length is not compared in a move; its type, set and collation are.
    if (view_column && IsTextType(values[type])) {
      values[length] = kAnyValue;
      if (characters >= 0) values[characters] = kAnyValue;
    }
    const bool view_text = view_column && !move.SourceEncoding.empty() &&
                           values[charset] == move.SourceEncoding;
    if (values[charset] != move.From && !view_text) continue;
    std::string& named = values[collation];
    const std::string& deciding = type_collation >= 0 ? values[type_collation] : named;
    const auto counterpart = move.Counterpart(view_text ? std::string() : deciding);
    if (!counterpart) continue;
    values[charset] = move.To;
    if (!named.empty()) named = counterpart->empty() ? move.ToDefaultCollation : *counterpart;
    // CHAR, VARCHAR and CSTRING hold their characters at the set's width.
    if (view_column || !IsTextType(values[type])) continue;
    const int32_t count = characters >= 0 && values[characters] != "0"
                              ? std::stoi(values[characters])
                              : std::stoi(values[length]) / std::max<int16_t>(move.FromBytesPerCharacter, 1);
    values[length] = std::to_string(count * move.ToBytesPerCharacter);
  }
}

// The character set of the names in the catalogue of a major version.
std::string_view NamesCharset(int major) { return major >= 4 ? "UTF8" : "UNICODE_FSS"; }

// The types the target's server gives its own system domains and columns.
struct TSystemTypes {
  TObjects domains;
  TObjects columns;
};

const TObject* Found(const TObjects& objects, const std::string& name) {
  const auto found = objects.find(name + kKeySeparator);
  return found == objects.end() ? nullptr : &found->second;
}

// A field typed by the target's system: a column, parameter or argument of
// a system domain (TYPE OF COLUMN RDB$RELATIONS.RDB$RELATION_NAME names
// RDB$RELATION_NAME), a view's column that selects a system table's column.
// Its type is the one the target's server gives its own, which its version
// may have changed (Firebird 4 widened its names and gave MON$TIMESTAMP a
// time zone); the column's domain and collation come with it. A parameter
// or argument names its own collation over its type's.
void ExpectSystemType(const TCensusKind& kind, TObject& object, const TSystemTypes& system) {
  const int domain = ColumnOf(kind, "domain");
  const int system_column = ColumnOf(kind, "system column");
  const TObject* type = nullptr;
  if (system_column >= 0 && !object.values[system_column].empty())
    type = Found(system.columns, object.values[system_column]);
  if (type == nullptr && domain >= 0 && !object.values[domain].empty())
    type = Found(system.domains, object.values[domain]);
  if (type == nullptr) return;
  const bool names_collation = ColumnOf(kind, "type collation") >= 0;
  const auto& labels = census_detail::kSystemType;
  for (size_t t = 1; t < std::size(labels); ++t) {
    std::string_view label = labels[t].Label;
    if (label == "collation" && names_collation) label = "type collation";
    const int column = ColumnOf(kind, label);
    if (column >= 0) Expect(object, static_cast<size_t>(column), type->values[t]);
  }
}

// A view's column whose type the server derives from names
// (trim(RDB$RELATION_NAME)): the source's version made it in its set of
// names, the target's makes it in its own, as long as its names are. A
// text of any other set, or of another type, is the user's and stays
// compared.
void ExpectDerivedNames(const TCensusKind& kind, TObject& object, const TObject& copy,
                        const TVersions& versions) {
  const int view = ColumnOf(kind, "view"), domain = ColumnOf(kind, "domain");
  const int type = ColumnOf(kind, "field type"), charset = ColumnOf(kind, "character set");
  const int length = ColumnOf(kind, "length"), characters = ColumnOf(kind, "character length");
  const int collation = ColumnOf(kind, "collation");
  if (view < 0 || domain < 0 || type < 0 || charset < 0 || length < 0 || characters < 0 ||
      collation < 0)
    return;
  const std::vector<std::string>& held = copy.values;
  std::vector<std::string>& values = object.values;
  if (values[view].empty() || !values[domain].empty() || values[type] != held[type] ||
      values[charset] != NamesCharset(versions.source) ||
      held[charset] != NamesCharset(versions.target) || values[charset] == held[charset])
    return;
  const int64_t source_characters = std::stoll(values[characters]);
  const int64_t copy_characters = std::stoll(held[characters]);
  if (versions.target > versions.source ? copy_characters < source_characters
                                        : copy_characters > source_characters)
    return;
  for (int column : {charset, length, characters})
    Expect(object, static_cast<size_t>(column), held[column]);
  if (values[collation] == NamesCharset(versions.source) &&
      held[collation] == NamesCharset(versions.target))
    Expect(object, static_cast<size_t>(collation), held[collation]);
}

// A computed column of a scaled number that never declared NUMERIC or
// DECIMAL (sub-type 0): a copy onto another version declares its stored
// type, as NUMERIC (TMetaTableField::DeclaresComputedType), so that the
// target does not derive another.
void ExpectDeclaredNumeric(const TCensusKind& kind, TObject& object) {
  const int computed = ColumnOf(kind, "computed by"), sub_type = ColumnOf(kind, "sub type");
  const int type = ColumnOf(kind, "field type"), scale = ColumnOf(kind, "scale");
  if (computed < 0 || sub_type < 0 || type < 0 || scale < 0) return;
  const std::vector<std::string>& values = object.values;
  const std::string& code = values[type];
  if (!values[computed].empty() && values[sub_type] == "0" && values[scale] != "0" &&
      (code == "7" || code == "8" || code == "16"))
    Expect(object, static_cast<size_t>(sub_type), "1");
}

// What a copy onto another major version holds by right.
void ExpectTargetVersion(const TCensusKind& kind, TObjects& source, const TObjects& copy,
                         const TVersions& versions, const TSystemTypes& system) {
  for (auto& [key, object] : source) {
    ExpectSystemType(kind, object, system);
    if (const auto found = CopyOf(copy, key, object); found != copy.end())
      ExpectDerivedNames(kind, object, found->second, versions);
    ExpectDeclaredNumeric(kind, object);
  }
}

// The collations a move into UTF8 creates (charset_move.h), those the copy
// holds: the source has none of them, the copy each as the move makes it.
// One the copy lacks shows where a text names it.
void ExpectCreatedCollations(const TCensusKind& kind, TObjects& source, const TObjects& copy,
                             const TCharsetMove& move) {
  if (kind.Kind != "Collation" || kind.Columns.size() != 6) return;
  for (const TCreatedCollation& created : move.Created) {
    const std::string key = created.Name + kKeySeparator;
    if (!copy.contains(key) || source.contains(key)) continue;
    source[key].values = {created.Name, move.To, "UNICODE", std::to_string(created.Attributes),
                          created.SpecificAttributes, created.Comment(move.From)};
  }
}

// What the run asked to be different stands in for the source's value.
void ApplyExpectations(const TCensusKind& kind, TObjects& source, const TObjects& copy,
                       const TCensusExpectations& expectations,
                       const std::set<std::string>& views) {
  for (size_t i = 0; i < kind.Columns.size(); ++i) {
    if (kind.Columns[i].Form != TCensusForm::kGeneratorValue) continue;
    for (auto& [key, object] : source) {
      const auto expected = expectations.GeneratorValues.find(object.values[0]);
      if (expected != expectations.GeneratorValues.end()) object.values[i] = expected->second;
    }
  }
  if (expectations.CharsetMove) {
    ExpectMovedText(kind, source, *expectations.CharsetMove, views);
    ExpectCreatedCollations(kind, source, copy, *expectations.CharsetMove);
  }
  if (!kind.StoredSettings) return;
  for (auto& [key, object] : source) {
    for (size_t i = 0; i < kind.Columns.size() && i < object.values.size(); ++i) {
      if (kind.Columns[i].Label == "page size" && expectations.PageSize != 0)
        object.values[i] = std::to_string(expectations.PageSize);
      if (kind.Columns[i].Label == "default character set" &&
          !expectations.DefaultCharset.empty())
        object.values[i] = expectations.DefaultCharset;
    }
  }
}

// Every census kind once, in the order the kind table first names it
// (every kind is named: object_kinds.cpp checks it as it compiles).
std::vector<const TCensusKind*> KindsInCreationOrder() {
  std::vector<const TCensusKind*> kinds;
  for (const TKindStep& step : KindSteps())
    for (std::string_view name : step.census.Kinds())
      for (const TCensusKind& kind : kCensusKinds)
        if (kind.Kind == name && std::find(kinds.begin(), kinds.end(), &kind) == kinds.end())
          kinds.push_back(&kind);
  return kinds;
}

// Row counts of the tables, a batch of tables per statement.
std::map<std::string, std::string> RowCounts(db::Transaction& transaction,
                                             const std::vector<std::string>& tables) {
  std::map<std::string, std::string> counts;
  for (size_t first = 0; first < tables.size(); first += kBatch) {
    const size_t last = std::min(tables.size(), first + kBatch);
    std::string sql;
    for (size_t i = first; i < last; ++i)
      sql += (i > first ? " union all " : "") + std::string("select ") +
             std::to_string(i) + ", count(*) from " + Delimited(tables[i]);
    db::Statement statement(transaction);
    statement.SetSQL(sql);
    for (statement.Open(); !statement.Eof(); statement.Next())
      counts[tables[static_cast<size_t>(statement.AsInt32(0))]] = statement.AsString(1);
  }
  return counts;
}

}  // namespace

constexpr std::string_view kTablesWithRows =
    "select trim(RDB$RELATION_NAME) from RDB$RELATIONS "
    "where coalesce(RDB$SYSTEM_FLAG, 0) = 0 and RDB$VIEW_BLR is null "
    "and coalesce(RDB$RELATION_TYPE, 0) = 0 and RDB$EXTERNAL_FILE is null "
    "order by RDB$RELATION_NAME";

std::vector<std::string> TablesWithRows(db::Transaction& transaction) {
  std::vector<std::string> tables;
  db::Statement statement(transaction);
  statement.SetSQL(std::string(kTablesWithRows));
  for (statement.Open(); !statement.Eof(); statement.Next())
    tables.push_back(Trimmed(statement.AsString(0)));
  return tables;
}

std::vector<std::string> CompareCatalogues(db::Connection& source, db::Connection& target,
                                           const TCensusExpectations& expectations) {
  db::Transaction source_transaction(source, db::TransactionOptions::ReadOnlySnapshot());
  db::Transaction target_transaction(target, db::TransactionOptions::ReadOnlySnapshot());
  const int source_major = ServerMajorVersion(source);
  const int target_major = ServerMajorVersion(target);
  const int oldest = std::min(source_major, target_major);
  const TVersions versions{source_major, target_major, db::ReadStoredSettings(source).sql_dialect};
  TSystemTypes system;
  if (versions.Differ()) {
    system.domains = ReadKind(target, target_transaction, target_major, kSystemDomains, oldest);
    system.columns = ReadKind(target, target_transaction, target_major, kSystemColumns, oldest);
  }
  // Dialect 1 cannot delimit a name: its code is copied as it is.
  const TVersions* code_for = versions.Differ() && versions.dialect != 1 ? &versions : nullptr;
  std::vector<std::string> lines;
  std::set<std::string> views;
  if (expectations.CharsetMove) {
    db::Statement statement(source_transaction);
    statement.SetSQL(
        "select trim(RDB$RELATION_NAME) from RDB$RELATIONS where RDB$VIEW_BLR is not null");
    for (statement.Open(); !statement.Eof(); statement.Next()) views.insert(statement.AsString(0));
  }
  for (const TCensusKind* kind : KindsInCreationOrder()) {
    TObjects source_objects =
        ReadKind(source, source_transaction, source_major, *kind, oldest, code_for);
    const TObjects copy_objects = ReadKind(target, target_transaction, target_major, *kind, oldest);
    if (versions.Differ())
      ExpectTargetVersion(*kind, source_objects, copy_objects, versions, system);
    ApplyExpectations(*kind, source_objects, copy_objects, expectations, views);
    CompareKind(*kind, source_objects, copy_objects, lines);
  }
  return lines;
}

std::vector<std::string> CompareRowCounts(db::Connection& source, db::Connection& target) {
  db::Transaction source_transaction(source, db::TransactionOptions::ReadOnlySnapshot());
  db::Transaction target_transaction(target, db::TransactionOptions::ReadOnlySnapshot());
  const std::vector<std::string> tables = TablesWithRows(source_transaction);
  const std::vector<std::string> listed = TablesWithRows(target_transaction);
  const std::set<std::string> target_tables(listed.begin(), listed.end());
  std::vector<std::string> present, lines;
  for (const std::string& table : tables) {
    if (target_tables.contains(table))
      present.push_back(table);
    else
      lines.push_back(std::string(kPrefix) + "Table " + table + " is missing in the copy");
  }
  const auto source_counts = RowCounts(source_transaction, present);
  const auto copy_counts = RowCounts(target_transaction, present);
  for (const std::string& table : present)
    if (source_counts.at(table) != copy_counts.at(table))
      lines.push_back(Difference("Table " + table, "rows", source_counts.at(table),
                                 copy_counts.at(table)));
  return lines;
}

}  // namespace tandelo
