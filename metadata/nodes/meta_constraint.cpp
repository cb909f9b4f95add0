/*
 * Reads key, index, foreign key and check rows from the catalogue, hangs them as nodes under their
 * table, and renders them as DDL. The Read functions drain a statement into plain rows, and the
 * table's Load methods group consecutive rows of one name into one node. Columns are kept as
 * positions in a table's field list, so the fields must be loaded before the constraints, and
 * names are looked up again when the text is written. Foreign keys also hold the position of the
 * table they refer to, so that table and its fields must be there first.
 */
#include "metadata/nodes/meta_constraint.h"

#include <array>
#include <stdexcept>

#include "db/statement.h"
#include "metadata/names/identifier_quoting.h"
#include "metadata/names/sql_text.h"
#include "metadata/nodes/meta_database.h"
#include "metadata/nodes/meta_field.h"
#include "metadata/nodes/meta_table.h"

namespace tandelo {

namespace {

struct TRuleText {
  std::string_view Rule;  // as the catalogue stores it
  TUpdateRule Value;
};
// SET DEFAULT has no entry because StrToUpdateRule falls back to it.
constexpr std::array<TRuleText, 4> kRuleTexts = {{
    {"RESTRICT", urRestrict},
    {"CASCADE", urCascade},
    {"SET NULL", urSetNull},
    {"NO ACTION", urNoAction},
}};

// The clause of each rule after "ON DELETE" / "ON UPDATE"; RESTRICT is the
// server's default and is not written.
constexpr std::array<std::string_view, 5> kRuleClauses = {
    "", " CASCADE", " SET NULL", " NO ACTION", " SET DEFAULT",
};

// Any type other than 0 counts as descending.
TIndexOrder OrderOf(int16_t index_type) {
  return index_type == 0 ? ioAscending : ioDescending;
}

// A name the server generated for a constraint declared without one.
bool IsUnnamed(const std::string& name) {
  // A name shorter than the prefix simply compares unequal, so an empty one counts as named.
  return name.compare(0, 6, "INTEG_") == 0;
}

// Names the backing index when it is known and either a full text is asked
// for or the index has a name of its own (the server names the others).
std::string UsingClause(const std::string& index_name, TIndexOrder order,
                        TDDLOptions options) {
  if (index_name.empty()) return "";
  // An index called RDB$PRIMARY5 is left out of a normal text and written only under ddlFull.
  if (!(options & ddlFull) && index_name.compare(0, 4, "RDB$") == 0) return "";
  return std::string(" USING") + (order == ioDescending ? " DESC" : "") +
         " INDEX " + index_name;
}

// "ALTER TABLE t ADD [CONSTRAINT n] <kind> (columns)" of a key.
std::string KeyHead(const TMetaConstraint& key, std::string_view kind) {
  // The text ends with an open bracket; the caller adds the columns and closes it.
  std::string text = "ALTER TABLE " + key.Table().Name() + " ADD ";
  if (!IsUnnamed(key.Name())) text += "CONSTRAINT " + key.Name() + " ";
  return text + std::string(kind) + " (";
}

std::string Trimmed(const db::Statement& row, int column) {
  return std::string(TrimCatalogueName(row.AsString(column)));
}

}  // namespace

// Text that matches no entry, an empty one included, gives urSetDefault.
TUpdateRule StrToUpdateRule(std::string_view rule) {
  rule = TrimCatalogue(rule);
  for (const TRuleText& entry : kRuleTexts)
    if (entry.Rule == rule) return entry.Value;
  return urSetDefault;
}

// --- reading the queries ----------------------------------------------------

std::vector<TKeyRow> ReadKeyRows(db::Statement& keys) {
  // Reading starts at the cursor's current row and leaves the statement at its end, so it can't be
  // read again without reopening.
  std::vector<TKeyRow> rows;
  for (; !keys.Eof(); keys.Next())
    rows.push_back({Trimmed(keys, 0), Trimmed(keys, 1), Trimmed(keys, 2),
                    keys.AsInt16(3)});
  return rows;
}

std::vector<TIndexRow> ReadIndexRows(db::Statement& indices) {
  std::vector<TIndexRow> rows;
  for (; !indices.Eof(); indices.Next()) {
    std::string expression;
    // A null expression stays an empty string, which later marks an index on columns.
    if (!indices.IsNull(5))
      expression = std::string(TrimCatalogue(indices.AsBlobText(5)));
    rows.push_back({Trimmed(indices, 0), Trimmed(indices, 1),
                    indices.AsInt16(2), indices.AsInt16(3), indices.AsInt16(4),
                    std::move(expression)});
  }
  return rows;
}

std::vector<TForeignKeyRow> ReadForeignKeyRows(db::Statement& foreign) {
  std::vector<TForeignKeyRow> rows;
  for (; !foreign.Eof(); foreign.Next())
    rows.push_back({Trimmed(foreign, 0), Trimmed(foreign, 1),
                    Trimmed(foreign, 2), Trimmed(foreign, 3),
                    Trimmed(foreign, 4), Trimmed(foreign, 5),
                    Trimmed(foreign, 6), foreign.AsInt16(7)});
  return rows;
}

std::vector<TCheckRow> ReadCheckRows(db::Statement& checks) {
  std::vector<TCheckRow> rows;
  // A null source becomes empty text; the source is kept untrimmed, unlike the name.
  for (; !checks.Eof(); checks.Next())
    rows.push_back({Trimmed(checks, 0),
                    checks.IsNull(1) ? std::string() : checks.AsBlobText(1)});
  return rows;
}

// --- TMetaConstraint --------------------------------------------------------

TMetaTable& TMetaConstraint::Table() const {
  // The parent's type is tested before the cast, since a static_cast of another node kind would be
  // undefined behaviour.
  if (Parent() == nullptr || Parent()->NodeType() != TMetaNodeType::MetaTable)
    throw std::logic_error(std::string(NodeClass()) + " outside a table");
  return static_cast<TMetaTable&>(*Parent());
}

TMetaTableField& TMetaConstraint::Fields(int i) const {
  if (i < 0 || i >= FieldsCount())
    throw std::logic_error(std::to_string(i) + " " + std::string(NodeClass()));
  // FFields holds positions, not references: a renamed field shows its new name here, but
  // reordering the table's fields would make the key point at other columns.
  return Table().Fields(FFields[static_cast<size_t>(i)]);
}

std::string TMetaConstraint::FieldList() const {
  std::string list;
  for (int i = 0; i < FieldsCount(); ++i) {
    if (i > 0) list += ", ";
    list += Fields(i).Name();
  }
  return list;
}

// --- TMetaPrimary -----------------------------------------------------------

void TMetaPrimary::LoadPrimary(db::Statement& keys) {
  const std::vector<TKeyRow> rows = ReadKeyRows(keys);
  LoadPrimary(rows);
}

void TMetaPrimary::LoadPrimary(std::span<const TKeyRow> rows) {
  // A table without a primary key gives no rows; the node then keeps its state, and front() and
  // back() below are never called on an empty span.
  if (rows.empty()) return;
  TMetaTable& table = Table();
  FName = MetaQuote(rows.front().Constraint);
  for (const TKeyRow& row : rows) {
    const int position = table.FindFieldIndex(row.Column);
    // Columns are added in row order, which becomes the order of the key's segments.
    AddField(position);
    table.Fields(position).AddFieldInfo(fiPrimary);
  }
  // Every segment row carries the same index; the last one is taken.
  FIndexName = MetaQuote(rows.back().Index);
  FOrder = OrderOf(rows.back().IndexType);
}

void TMetaPrimary::SaveToDDLNode(std::string& stream,
                                 TDDLOptions options) const {
  stream += KeyHead(*this, "PRIMARY KEY") + FieldList() + ")" +
            UsingClause(FIndexName, FOrder, options) + ";";
}

// --- TMetaUnique ------------------------------------------------------------

void TMetaUnique::SaveToDDL(std::string& stream, TDDLOptions options) const {
  stream += KeyHead(*this, "UNIQUE") + FieldList() + ")" +
            UsingClause(FIndexName, FOrder, options) + ";";
}

// --- TMetaForeign -----------------------------------------------------------

TMetaTable& TMetaForeign::ForTable() const {
  // FForTable is a position in the database's table list, so it holds only while that list keeps
  // its order.
  return GetDatabase().Tables(FForTable);
}

TMetaTableField& TMetaForeign::ForFields(int i) const {
  if (i < 0 || i >= ForFieldsCount())
    throw std::logic_error("Assertion failed: ForFields index out of range");
  return ForTable().Fields(FForFields[static_cast<size_t>(i)]);
}

void TMetaForeign::SaveToDDLNode(std::string& stream,
                                 TDDLOptions options) const {
  stream += KeyHead(*this, "FOREIGN KEY") + FieldList() + ") REFERENCES " +
            ForTable().Name() + " (";
  for (int i = 0; i < ForFieldsCount(); ++i) {
    if (i > 0) stream += ", ";
    stream += ForFields(i).Name();
  }
  stream += ")";
  // The rule's ordinal picks the clause, so kRuleClauses must follow the order of TUpdateRule. SET
  // NULL on deletion gives " ON DELETE SET NULL".
  if (FOnDelete != urRestrict)
    stream += std::string(" ON DELETE") + std::string(kRuleClauses[FOnDelete]);
  if (FOnUpdate != urRestrict)
    stream += std::string(" ON UPDATE") + std::string(kRuleClauses[FOnUpdate]);
  stream += UsingClause(FIndexName, FOrder, options) + ";";
}

// --- TMetaIndex -------------------------------------------------------------

void TMetaIndex::SaveToDDLNode(std::string& stream, TDDLOptions) const {
  // Such an index leaves only an SQL comment in the script, so the script still runs and the
  // reader sees what was dropped.
  if (IsUnrecreatable()) {
    stream += "/* " + UnrecreatableMessage() + " */";
    return;
  }
  stream += "CREATE";
  if (FUnique) stream += " UNIQUE";
  if (FOrder == ioDescending) stream += " DESCENDING";
  stream += " INDEX " + Name() + " ON " + Table().Name() + " ";
  // An expression takes precedence over columns: when there is one, the field list is not written.
  if (!FExpression.empty())
    stream += "COMPUTED BY " + CodeForReader(FExpression) + ";";
  else
    stream += "(" + FieldList() + ");";
  // The server creates indices active; an inactive one is switched off after.
  if (!FActive) stream += "\r\nALTER INDEX " + Name() + " INACTIVE;";
}

bool TMetaIndex::IsUnrecreatable() const {
  // An expression that trims to nothing counts as none, so it can't lead to an empty COMPUTED BY.
  return FieldsCount() == 0 && TrimCatalogue(FExpression).empty();
}

std::string TMetaIndex::UnrecreatableMessage() const {
  return "Index " + Name() + " has neither columns nor an expression: it cannot be recreated.";
}

// --- TMetaCheck -------------------------------------------------------------

void TMetaCheck::SaveToDDLNode(std::string& stream, TDDLOptions) const {
  // Only the parent's name is needed, so its node type is not tested as Table() would.
  if (Parent() == nullptr)
    throw std::logic_error("Check outside a table");
  stream += "ALTER TABLE " + Parent()->Name() + " ADD ";
  if (!IsUnnamed(FName)) stream += "CONSTRAINT " + FName + " ";
  // No CHECK keyword is added here: the stored source has to bring it along.
  stream += SpliceableText(CodeForReader(FConstraint)) + ";";
}

// --- row processing of TMetaTable -------------------------------------------

void TMetaTable::LoadIndexRows(std::span<const TIndexRow> rows) {
  // The previous name is compared through a pointer into rows, so the rows of one index must be
  // adjacent. Rows named A, A, B make two indices, the first with two columns; A, B, A would make
  // three.
  const std::string* previous = nullptr;
  for (const TIndexRow& row : rows) {
    if (previous == nullptr || row.Index != *previous) {
      TMetaIndex& index = AddChild<TMetaIndex>(kIndices);
      index.SetName(MetaQuote(row.Index));
      index.SetUnique(row.Unique == 1);
      index.SetActive(row.Inactive == 0);
      index.SetOrder(OrderOf(row.IndexType));
      // An index on an expression has no segment and so no column.
      index.SetExpression(row.Expression);
      previous = &row.Index;
    }
    // The node already exists at this point, so an expression index is kept, only without columns.
    if (row.Column.empty()) continue;
    const int position = FindFieldIndex(row.Column);
    // The index opened last is the one being filled, for later segments as well as for the first.
    Indices(IndicesCount() - 1).AddField(position);
    Fields(position).AddFieldInfo(fiIndice);
  }
}

void TMetaTable::LoadUniqueRows(std::span<const TKeyRow> rows) {
  // Grouping works as in LoadIndexRows, by constraint name; the index name and order are taken
  // from the first row of each group.
  const std::string* previous = nullptr;
  for (const TKeyRow& row : rows) {
    if (previous == nullptr || row.Constraint != *previous) {
      TMetaUnique& unique = AddChild<TMetaUnique>(kUniques);
      unique.SetName(MetaQuote(row.Constraint));
      unique.SetIndexName(MetaQuote(row.Index));
      unique.SetOrder(OrderOf(row.IndexType));
      previous = &row.Constraint;
    }
    const int position = FindFieldIndex(row.Column);
    Uniques(UniquesCount() - 1).AddField(position);
    Fields(position).AddFieldInfo(fiUnique);
  }
}

void TMetaTable::LoadCheckRows(std::span<const TCheckRow> rows) {
  // There is no grouping here: two rows with the same name would give two checks.
  for (const TCheckRow& row : rows) {
    TMetaCheck& check = AddChild<TMetaCheck>(kChecks);
    check.SetName(MetaQuote(row.Constraint));
    check.SetConstraint(row.Source);
  }
}

void TMetaTable::LoadForeignKeys(db::Statement& foreign) {
  const std::vector<TForeignKeyRow> rows = ReadForeignKeyRows(foreign);
  LoadForeignKeys(rows);
}

void TMetaTable::LoadForeignKeys(std::span<const TForeignKeyRow> rows) {
  const std::string* previous = nullptr;
  for (const TForeignKeyRow& row : rows) {
    if (previous == nullptr || row.Constraint != *previous) {
      TMetaForeign& key = AddChild<TMetaForeign>(kForeign);
      key.SetName(MetaQuote(row.Constraint));
      previous = &row.Constraint;
      // The position is looked up at once, so the referenced table must already be in the
      // database's list, even if it comes later in name order.
      key.SetForTable(GetDatabase().FindTableIndex(row.ForTable));
      key.SetOnUpdate(StrToUpdateRule(row.UpdateRule));
      key.SetOnDelete(StrToUpdateRule(row.DeleteRule));
      key.SetIndexName(MetaQuote(row.Index));
      key.SetOrder(OrderOf(row.IndexType));
    }
    // Fetched anew because the key created above is out of scope, and further columns of the same
    // constraint skip that block.
    TMetaForeign& key = Foreign(ForeignCount() - 1);
    const int position = FindFieldIndex(row.Column);
    key.AddField(position);
    Fields(position).AddFieldInfo(fiForeign);
    // Both sides get one column per row, so column i of the key pairs with column i of ForFields.
    // Only the referring field is marked fiForeign.
    key.AddForField(key.ForTable().FindFieldIndex(row.ForColumn));
  }
}

}  // namespace tandelo
