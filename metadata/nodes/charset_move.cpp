/*
 * Moves a loaded schema from one default character set to another, deciding per text field whether
 * its collation can follow. ReadCharsetMove first gathers both sets' data from the source
 * catalogue into a TCharsetMove, and for UTF8 may also settle which collations to create.
 * MoveDefaultCharset then hands that plan to a TMover, which edits the node tree and returns one
 * line per field that could not keep both its move and its collation. The hinge is
 * TCharsetMove::Counterpart: no value means the collation cannot follow, while an empty string
 * means the field moves and names no collation.
 */
#include "metadata/nodes/charset_move.h"

#include <algorithm>
#include <set>

#include "db/statement.h"
#include "db/transaction.h"
#include "metadata/names/identifier_quoting.h"
#include "metadata/nodes/collation_counterparts.h"
#include "metadata/nodes/meta_collation.h"
#include "metadata/nodes/meta_comment.h"
#include "metadata/nodes/meta_database.h"
#include "metadata/nodes/meta_field.h"
#include "metadata/nodes/meta_function.h"
#include "metadata/nodes/meta_table.h"

namespace tandelo {
namespace {

// Parameters 0 and 1: two set names. Per set: its name, default collation
// and bytes per character.
constexpr std::string_view kSetsQuery =
    "select trim(RDB$CHARACTER_SET_NAME), trim(RDB$DEFAULT_COLLATE_NAME), "
    "coalesce(RDB$BYTES_PER_CHARACTER, 1) from RDB$CHARACTER_SETS "
    "where RDB$CHARACTER_SET_NAME in (?, ?)";

// Parameter 0: a set name. Its collations, built in and the user's.
constexpr std::string_view kCollationsQuery =
    "select trim(CO.RDB$COLLATION_NAME) from RDB$COLLATIONS CO "
    "join RDB$CHARACTER_SETS CS on CS.RDB$CHARACTER_SET_ID = CO.RDB$CHARACTER_SET_ID "
    "where CS.RDB$CHARACTER_SET_NAME = ?";

// Every collation: its name, set, base, attribute bits and specific
// attributes (a text blob).
constexpr std::string_view kEveryCollationQuery =
    "select trim(CO.RDB$COLLATION_NAME), trim(CS.RDB$CHARACTER_SET_NAME), "
    "trim(CO.RDB$BASE_COLLATION_NAME), coalesce(CO.RDB$COLLATION_ATTRIBUTES, 0), "
    "CO.RDB$SPECIFIC_ATTRIBUTES from RDB$COLLATIONS CO join RDB$CHARACTER_SETS CS "
    "on CS.RDB$CHARACTER_SET_ID = CO.RDB$CHARACTER_SET_ID";

// Columns of the set given as parameter 0 declared without a collation while
// the set's default was another than its own: their table, name and the
// collation their implicit domain took.
constexpr std::string_view kImpliedCollationsQuery =
    "select trim(RF.RDB$RELATION_NAME), trim(RF.RDB$FIELD_NAME), trim(CO.RDB$COLLATION_NAME) "
    "from RDB$RELATION_FIELDS RF join RDB$FIELDS F on F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
    "join RDB$CHARACTER_SETS CS on CS.RDB$CHARACTER_SET_ID = F.RDB$CHARACTER_SET_ID "
    "join RDB$COLLATIONS CO on CO.RDB$CHARACTER_SET_ID = F.RDB$CHARACTER_SET_ID "
    "and CO.RDB$COLLATION_ID = F.RDB$COLLATION_ID "
    "where CS.RDB$CHARACTER_SET_NAME = ? and RF.RDB$COLLATION_ID is null "
    "and F.RDB$COLLATION_ID > 0 and F.RDB$COMPUTED_BLR is null "
    "and F.RDB$FIELD_NAME starting with 'RDB$' and coalesce(F.RDB$SYSTEM_FLAG, 0) = 0 "
    "and coalesce(RF.RDB$SYSTEM_FLAG, 0) = 0";

// Specific attributes without the ICU version, which is the server's own.
std::string WithoutVersion(std::string_view attributes) {
  // Splits at semicolons and joins the kept items again, so
  // "LOCALE=de_DE;COLL-VERSION=1.2;NUMERIC-SORT=1" becomes "LOCALE=de_DE;NUMERIC-SORT=1". Empty
  // items, as from a trailing semicolon, are dropped. The order of the rest is kept, and it
  // counts, since the results are compared as plain strings.
  std::string kept;
  for (size_t start = 0; start <= attributes.size();) {
    size_t end = attributes.find(';', start);
    if (end == std::string_view::npos) end = attributes.size();
    const std::string_view item = attributes.substr(start, end - start);
    if (!item.empty() && !item.starts_with("COLL-VERSION=")) {
      if (!kept.empty()) kept += ';';
      kept += item;
    }
    start = end + 1;
  }
  return kept;
}

// What a collation already in the source is, as far as it decides whether it can stand in for one
// the move would create.
struct TExistingCollation {
  std::string Set, Base;
  int16_t Attributes = 0;
  std::string SpecificAttributes;  // without the ICU version
};

// Settles the counterparts of From's collations into UTF8, and the names of
// the collations the move creates.
void SettleCounterparts(db::Transaction& source, TCharsetMove& move) {
  // Keyed by the name alone, across all sets: a name held by a collation of another set is taken
  // just the same.
  std::map<std::string, TExistingCollation, std::less<>> existing;
  db::Statement every(source);
  every.SetSQL(std::string(kEveryCollationQuery));
  // A null base or null attributes become empty strings, so a collation without a base never
  // matches the "UNICODE" test below.
  for (every.Open(); !every.Eof(); every.Next())
    existing[every.AsString(0)] = {every.AsString(1), every.IsNull(2) ? "" : every.AsString(2),
                                   every.AsInt16(3),
                                   every.IsNull(4) ? "" : WithoutVersion(every.AsBlobText(4))};
  db::Statement implied(source);
  implied.SetSQL(std::string(kImpliedCollationsQuery));
  implied.SetParam(0, move.From);
  for (implied.Open(); !implied.Eof(); implied.Next())
    move.ImpliedCollations[TCharsetMove::ColumnKey(implied.AsString(0), implied.AsString(1))] =
        implied.AsString(2);
  for (const TCollationCounterpart& row : CollationCounterparts()) {
    // A kKept row leaves no entry in OrderedAlike, so Counterpart goes on to look for a collation
    // of the same name in the target set.
    if (row.Set != move.From || row.Order == TCounterpartOrder::kKept) continue;
    const std::string collation(row.Collation);
    if (row.Order == TCounterpartOrder::kCodePoint) {
      // The empty entry is not the same as a missing one: it tells Counterpart that the field
      // moves and names no collation.
      move.OrderedAlike[collation] = "";
      continue;
    }
    const std::string name = CounterpartCollationName(row);
    // A row without a locale needs nothing created: its counterpart is taken by name as it stands.
    if (row.Locale.empty()) {
      move.OrderedAlike[collation] = name;
      continue;
    }
    const TCreatedCollation wanted{name, collation, CounterpartAttributes(row),
                                   CounterpartSpecificAttributes(row)};
    // Looks for a name to use: the plain one, then with _2, _3 and so on. A free name is noted for
    // creation; a taken one is reused if it is a UTF8 collation over UNICODE with equal
    // attributes, otherwise the next number is tried. If X exists with other attributes and X_2 is
    // free, X_2 is created. The loop ends because the existing names are finite.
    for (int n = 1;; ++n) {
      const std::string candidate = n == 1 ? name : name + "_" + std::to_string(n);
      const auto found = existing.find(candidate);
      if (found == existing.end()) {
        move.Created.push_back(wanted);
        // The entry must carry the name finally chosen, because CreatedNamed finds it by the same
        // string that OrderedAlike holds.
        move.Created.back().Name = candidate;
        move.OrderedAlike[collation] = candidate;
        break;
      }
      const TExistingCollation& other = found->second;
      if (other.Set == "UTF8" && other.Base == "UNICODE" && other.Attributes == wanted.Attributes &&
          other.SpecificAttributes == wanted.SpecificAttributes) {
        move.OrderedAlike[collation] = candidate;
        break;
      }
    }
  }
}

// Blob subtype 1 is text; blobs of other subtypes have no character set to move.
bool IsText(const TMetaBaseField& field) {
  return IsTextType(field.FieldType()) ||
         (field.FieldType() == uftBlob && field.SubType() == 1);
}

// How a line names the object a field is.
std::string Described(const TMetaBaseField& field) {
  const TMetaNode* owner = field.Parent();
  const std::string owner_name = owner != nullptr ? owner->Name() : std::string();
  // The domain test stands first, so that a domain is never described by one of the later, more
  // general tests.
  if (dynamic_cast<const TMetaDomain*>(&field) != nullptr) return "Domain " + field.Name();
  if (const auto* argument = dynamic_cast<const TMetaFunctionArgument*>(&field))
    return argument->Position() == 0
               ? "Result of function " + owner_name
               : "Argument " + field.Name() + " of function " + owner_name;
  if (dynamic_cast<const TMetaRoutineParameter*>(&field) != nullptr)
    return "Parameter " + field.Name() + " of procedure " + owner_name;
  if (dynamic_cast<const TMetaTableField*>(&field) != nullptr)
    return "Column " + owner_name + "." + field.Name();
  if (const auto* argument = dynamic_cast<const TMetaUDFField*>(&field))
    return "Argument " + std::to_string(argument->Position()) + " of function " + owner_name;
  return field.Name();
}

// Applies a settled move to the node tree. It keeps only a reference to the move, which must
// outlive it, and is meant for a single Run, which gives its lines away.
class TMover {
 public:
  TMover(TMetaDatabase& database, const TCharsetMove& move) : database_(database), move_(move) {}

  std::vector<std::string> Run() {
    // Domains first: a column or parameter over a domain follows it.
    for (int i = 0; i < database_.DomainsCount(); ++i) MoveDeclared(database_.Domains(i));
    Walk(database_);
    // Comes after both passes, because used_ is complete only once each field has been through
    // Named. A collation that no field took is not created.
    for (const TCreatedCollation& created : move_.Created) {
      if (!used_.contains(created.Name)) continue;
      auto& collation = database_.AddChild<TMetaCollation>(TMetaDatabase::kCollations);
      // The node takes the name in node form, while the comment below is given the catalogue name.
      collation.SetName(MetaQuote(created.Name));
      collation.SetCharacterSet(move_.To);
      collation.SetBaseCollation("UNICODE");
      collation.SetAttributes(created.Attributes);
      collation.SetSpecificAttributes(created.SpecificAttributes);
      database_.AddChild<TMetaComment>(TMetaDatabase::kComments)
          .Assign("COLLATION", {created.Name}, created.Comment(move_.From));
    }
    return std::move(lines_);
  }

 private:
  // Depth first through each child list of a node, so columns, parameters and function arguments
  // are reached at whatever level they hang. A skipped view is not descended into either.
  void Walk(TMetaNode& node) {
    for (int list = 0; list < node.NodeCount(); ++list) {
      for (int i = 0; i < node.ChildCount(list); ++i) {
        TMetaNode& child = node.GetChild(list, i);
        // A view's columns are typed by its query; domains are done.
        if (dynamic_cast<TMetaView*>(&child) != nullptr ||
            dynamic_cast<TMetaDomain*>(&child) != nullptr)
          continue;
        if (auto* field = dynamic_cast<TMetaBaseField*>(&child)) Move(*field);
        Walk(child);
      }
    }
  }

  // Sorts a field by where its type comes from. A column over a domain, or a parameter typed by a
  // domain and not by a column, follows the domain; the rest are treated as declaring their own
  // type.
  void Move(TMetaBaseField& field) {
    if (auto* column = dynamic_cast<TMetaTableField*>(&field); column && column->Domain()) {
      MoveOverDomain(field, *column->Domain(), field.Collation(),
                     [&](std::string c) { field.SetCollation(std::move(c)); });
      return;
    }
    // A parameter keeps the collation it names over its domain in ArgumentCollation, not in
    // Collation, hence the separate setter. If no domain has the name, the parameter is left
    // untouched.
    if (auto* parameter = dynamic_cast<TMetaRoutineParameter*>(&field);
        parameter && !parameter->DomainName().empty() && parameter->ColumnName().empty()) {
      for (int i = 0; i < database_.DomainsCount(); ++i)
        if (database_.Domains(i).Name() == parameter->DomainName())
          MoveOverDomain(field, database_.Domains(i), parameter->ArgumentCollation(),
                         [&](std::string c) { parameter->SetArgumentCollation(std::move(c)); });
      return;
    }
    MoveDeclared(field);
  }

  // A field that declares its own type: it moves with its collation, or
  // keeps the old set with it written out.
  void MoveDeclared(TMetaBaseField& field) {
    // An empty CharSet means the field follows the database default. One that names its set does
    // not depend on the default and stays as it is.
    if (!IsText(field) || !field.CharSet().empty()) return;
    std::string collation = UnquoteIdentifier(field.Collation());
    // A column without a written collation may still have taken one from an earlier default of the
    // set. The key is built from catalogue names, as the query returned them, so both node names
    // are unquoted first.
    if (collation.empty() && dynamic_cast<TMetaTableField*>(&field) != nullptr &&
        dynamic_cast<TMetaDomain*>(&field) == nullptr && field.Parent() != nullptr) {
      const auto implied = move_.ImpliedCollations.find(TCharsetMove::ColumnKey(
          UnquoteIdentifier(field.Parent()->Name()), UnquoteIdentifier(field.Name())));
      if (implied != move_.ImpliedCollations.end()) collation = implied->second;
    }
    // The set is left empty here, and that is what moves the field: it follows the new default. An
    // empty counterpart also clears the old collation.
    if (const auto counterpart = move_.Counterpart(collation)) {
      field.SetCollation(Named(*counterpart));
      return;
    }
    // Naming the old set pins the field before the default changes. Only a collation that is not
    // empty gets this far, since Counterpart always has an answer for an empty one.
    field.SetCharSet(move_.From);
    // Written out: the copy's default collation is set after its tables.
    if (field.Collation().empty() && !collation.empty()) field.SetCollation(MetaQuote(collation));
    lines_.push_back(Described(field) + " keeps character set " + move_.From +
                     ": its collation " + collation + " has no counterpart in " + move_.To +
                     ".");
  }

  // A field typed by a domain takes the domain's set; the collation it
  // names over the domain's goes along where it has a counterpart.
  template <class SetCollation>
  void MoveOverDomain(TMetaBaseField& field, const TMetaDomain& domain,
                      const std::string& over, SetCollation set_collation) {
    if (!IsText(field) || !field.CharSet().empty()) return;
    // Relies on Run having moved the domains first: the domain's set is empty if it moved and the
    // old set's name if it was kept.
    field.SetCharSet(domain.CharSet());
    // Where the domain names a set, the field stays in that set and its own collation remains
    // valid, so nothing more changes.
    if (!domain.CharSet().empty() || over.empty()) return;
    const std::string collation = UnquoteIdentifier(over);
    if (const auto counterpart = move_.Counterpart(collation)) {
      set_collation(Named(*counterpart));
      return;
    }
    // The field cannot stay behind in the old set while its domain moves, so it gives up its
    // collation instead.
    set_collation(std::string());
    lines_.push_back(Described(field) + " takes the collation of its domain " + domain.Name() +
                     ": its own collation " + collation + " has no counterpart in " + move_.To +
                     ".");
  }

  // A counterpart in node form, noting the created collations named.
  std::string Named(const std::string& counterpart) {
    // Empty means no collation is to be named, so there is nothing to quote or to note.
    if (counterpart.empty()) return counterpart;
    if (move_.CreatedNamed(counterpart) != nullptr) used_.insert(counterpart);
    return MetaQuote(counterpart);
  }

  TMetaDatabase& database_;
  const TCharsetMove& move_;
  std::vector<std::string> lines_;
  // Catalogue names, not node form, of the created collations that some field now names; Run
  // creates just these.
  std::set<std::string> used_;
};

}  // namespace

std::string TCharsetMove::ColumnKey(std::string_view table, std::string_view column) {
  // The separator keeps pairs apart that would otherwise join to the same text, such as AB with C
  // and A with BC.
  return std::string(table) + '\x1E' + std::string(column);
}

std::string TCreatedCollation::Comment(std::string_view from) const {
  return "Orders as " + Replaces + " of " + std::string(from) +
         " did; created in its place by the move to UTF8.";
}

std::optional<std::string> TCharsetMove::Counterpart(std::string_view collation) const {
  // A collation named like its set is the set's plain one, so it needs no named counterpart, and
  // neither does a field without a collation.
  if (collation.empty() || collation == From) return std::string();
  // With new collations the old default gets no shortcut: it is looked up like any other, so that
  // its order can be preserved. Without them it simply gives way to the new set's default.
  if (NewCollations) {
    if (const auto found = OrderedAlike.find(collation); found != OrderedAlike.end())
      return found->second;
  } else if (collation == FromDefaultCollation) {
    return std::string();
  }
  // Last resort in both modes: a collation of the same name in the target set.
  if (std::ranges::find(ToCollations, collation) != ToCollations.end())
    return std::string(collation);
  return std::nullopt;
}

const TCreatedCollation* TCharsetMove::CreatedNamed(std::string_view name) const {
  for (const TCreatedCollation& created : Created)
    if (created.Name == name) return &created;
  return nullptr;
}

TCharsetMove ReadCharsetMove(db::Transaction& source, std::string_view from,
                             std::string_view to, bool new_collations) {
  TCharsetMove move;
  move.From = std::string(from);
  move.To = std::string(to);
  db::Statement sets(source);
  sets.SetSQL(std::string(kSetsQuery));
  sets.SetParam(0, from);
  sets.SetParam(1, to);
  // The rows come in no fixed order, so each is matched by name. The two tests are independent, so
  // a move from a set to itself fills both halves.
  for (sets.Open(); !sets.Eof(); sets.Next()) {
    const std::string name = sets.AsString(0);
    // A set without a recorded default collation uses the one that bears its own name.
    const std::string collation = sets.IsNull(1) ? name : sets.AsString(1);
    const auto width = sets.AsInt16(2);
    if (name == move.From) {
      move.FromDefaultCollation = collation;
      move.FromBytesPerCharacter = width;
    }
    if (name == move.To) {
      move.ToDefaultCollation = collation;
      move.ToBytesPerCharacter = width;
    }
  }
  db::Statement collations(source);
  collations.SetSQL(std::string(kCollationsQuery));
  collations.SetParam(0, to);
  for (collations.Open(); !collations.Eof(); collations.Next())
    move.ToCollations.push_back(collations.AsString(0));
  // New collations are settled for UTF8 only; for another target the request has no effect and
  // NewCollations keeps its initial value.
  if (new_collations && move.To == "UTF8") {
    move.NewCollations = true;
    SettleCounterparts(source, move);
  }
  return move;
}

std::vector<std::string> MoveDefaultCharset(TMetaDatabase& database, const TCharsetMove& move) {
  // Runs before the default is changed, so that the fields that cannot follow already name their
  // old set when the new default takes hold.
  std::vector<std::string> lines = TMover(database, move).Run();
  database.SetDefaultCharset(StrToCharacterSet(move.To));
  return lines;
}

}  // namespace tandelo
