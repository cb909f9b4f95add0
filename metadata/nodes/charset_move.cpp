#include "metadata/nodes/charset_move.h"

#include <algorithm>

#include "db/statement.h"
#include "db/transaction.h"
#include "metadata/names/identifier_quoting.h"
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

bool IsText(const TMetaBaseField& field) {
  return IsTextType(field.FieldType()) ||
         (field.FieldType() == uftBlob && field.SubType() == 1);
}

// How a line names the object a field is.
std::string Described(const TMetaBaseField& field) {
  const TMetaNode* owner = field.Parent();
  const std::string owner_name = owner != nullptr ? owner->Name() : std::string();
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

class TMover {
 public:
  TMover(TMetaDatabase& database, const TCharsetMove& move) : database_(database), move_(move) {}

  std::vector<std::string> Run() {
    // Domains first: a column or parameter over a domain follows it.
    for (int i = 0; i < database_.DomainsCount(); ++i) MoveDeclared(database_.Domains(i));
    Walk(database_);
    return std::move(lines_);
  }

 private:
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

  void Move(TMetaBaseField& field) {
    if (auto* column = dynamic_cast<TMetaTableField*>(&field); column && column->Domain()) {
      MoveOverDomain(field, *column->Domain(), field.Collation(),
                     [&](std::string c) { field.SetCollation(std::move(c)); });
      return;
    }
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
    if (!IsText(field) || !field.CharSet().empty()) return;
    const std::string collation = UnquoteIdentifier(field.Collation());
    if (const auto counterpart = move_.Counterpart(collation)) {
      field.SetCollation(counterpart->empty() ? std::string() : MetaQuote(*counterpart));
      return;
    }
    field.SetCharSet(move_.From);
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
    field.SetCharSet(domain.CharSet());
    if (!domain.CharSet().empty() || over.empty()) return;
    const std::string collation = UnquoteIdentifier(over);
    if (const auto counterpart = move_.Counterpart(collation)) {
      set_collation(counterpart->empty() ? std::string() : MetaQuote(*counterpart));
      return;
    }
    set_collation(std::string());
    lines_.push_back(Described(field) + " takes the collation of its domain " + domain.Name() +
                     ": its own collation " + collation + " has no counterpart in " + move_.To +
                     ".");
  }

  TMetaDatabase& database_;
  const TCharsetMove& move_;
  std::vector<std::string> lines_;
};

}  // namespace

std::optional<std::string> TCharsetMove::Counterpart(std::string_view collation) const {
  if (collation.empty() || collation == From || collation == FromDefaultCollation)
    return std::string();
  if (std::ranges::find(ToCollations, collation) != ToCollations.end())
    return std::string(collation);
  return std::nullopt;
}

TCharsetMove ReadCharsetMove(db::Transaction& source, std::string_view from,
                             std::string_view to) {
  TCharsetMove move;
  move.From = std::string(from);
  move.To = std::string(to);
  db::Statement sets(source);
  sets.SetSQL(std::string(kSetsQuery));
  sets.SetParam(0, from);
  sets.SetParam(1, to);
  for (sets.Open(); !sets.Eof(); sets.Next()) {
    const std::string name = sets.AsString(0);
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
  return move;
}

std::vector<std::string> MoveDefaultCharset(TMetaDatabase& database, const TCharsetMove& move) {
  std::vector<std::string> lines = TMover(database, move).Run();
  database.SetDefaultCharset(StrToCharacterSet(move.To));
  return lines;
}

}  // namespace tandelo
