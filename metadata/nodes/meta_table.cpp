/*
 * Builds table and view nodes from the system catalogue and writes them back as SQL. A loader
 * takes the name from the current list row, derives the catalogue form from the node form, and
 * binds it to each detail query the options ask for; the rows become children in numbered lists.
 * The same statements are bound and opened again for each relation, so nothing may rely on a
 * cursor left from the one before. Rendering writes the relation first, then walks child lists in
 * a fixed order. The database lookups at the end differ in quoting, case and what they do on a
 * miss.
 */
#include "metadata/nodes/meta_table.h"

#include <stdexcept>

#include "db/ascii_text.h"
#include "db/database_error.h"
#include "db/statement.h"
#include "metadata/names/identifier_quoting.h"
#include "metadata/nodes/meta_constraint.h"
#include "metadata/nodes/meta_database.h"
#include "metadata/nodes/meta_field.h"
#include "metadata/nodes/meta_grant.h"
#include "metadata/nodes/meta_trigger.h"

namespace tandelo {

namespace {

// The object type of tables and views in RDB$USER_PRIVILEGES.
constexpr int16_t kRelationObject = 0;

// RDB$RELATION_TYPE of global temporary tables.
constexpr int16_t kTemporaryPreserveRows = 4;
constexpr int16_t kTemporaryDeleteRows = 5;

// The rows of a trigger query, each into a new trigger of `list`.
void LoadTriggers(TMetaNode& owner, int list, db::Statement& triggers,
                  const std::string& catalogue_name) {
  // The parameter must be bound before Open, since it selects the relation. Each row gets its own
  // child, and LoadFromQuery reads only the current row.
  triggers.SetParam(0, catalogue_name);
  for (triggers.Open(); !triggers.Eof(); triggers.Next())
    owner.AddChild<TMetaTrigger>(list).LoadFromQuery(triggers);
}

// Binds both parameters and leaves the statement open for the loader that follows.
// RDB$USER_PRIVILEGES also holds grants on other kinds of object, so the name is not enough and
// the object type goes in as parameter 0.
void OpenGrants(db::Statement& grants, const std::string& catalogue_name) {
  grants.SetParam(0, kRelationObject);
  grants.SetParam(1, catalogue_name);
  grants.Open();
}

}  // namespace

// --- TMetaBaseTable ---------------------------------------------------------

int TMetaBaseTable::GrantsCount() const {
  // The list number comes from the derived constructor, 7 for a table and 2 for a view. The base
  // default of -1 is no list.
  return ChildCount(FGrantsClassIndex);
}

TMetaTableGrant& TMetaBaseTable::Grants(int i) const {
  return Child<TMetaTableGrant>(FGrantsClassIndex, i);
}

int TMetaBaseTable::FieldsGrantsCount() const {
  return ChildCount(FFieldsGrantsClassIndex);
}

TMetaFieldGrant& TMetaBaseTable::FieldsGrants(int i) const {
  return Child<TMetaFieldGrant>(FFieldsGrantsClassIndex, i);
}

// --- TMetaTable -------------------------------------------------------------

TMetaTable::TMetaTable(TMetaNode* owner) : TMetaBaseTable(owner) {
  // AddChildList takes no number, so lists are numbered by the order of the calls. The loop makes
  // 0 to 8, which holds only while the constants run without gaps from kFields to kFieldsGrants.
  for (int list = kFields; list <= kFieldsGrants; ++list) AddChildList();
  FGrantsClassIndex = kGrants;
  FFieldsGrantsClassIndex = kFieldsGrants;
}

TMetaTableField& TMetaTable::Fields(int i) const {
  return Child<TMetaTableField>(kFields, i);
}
TMetaPrimary& TMetaTable::Primary(int i) const {
  return Child<TMetaPrimary>(kPrimary, i);
}
TMetaForeign& TMetaTable::Foreign(int i) const {
  return Child<TMetaForeign>(kForeign, i);
}
TMetaTrigger& TMetaTable::Triggers(int i) const {
  return Child<TMetaTrigger>(kTriggers, i);
}
TMetaUnique& TMetaTable::Uniques(int i) const {
  return Child<TMetaUnique>(kUniques, i);
}
TMetaIndex& TMetaTable::Indices(int i) const {
  return Child<TMetaIndex>(kIndices, i);
}
TMetaCheck& TMetaTable::Checks(int i) const {
  return Child<TMetaCheck>(kChecks, i);
}

// Takes the plain name and quotes it once before comparing exactly. A name already in node form
// belongs in FindFieldName, which compares it as given.
int TMetaTable::FindFieldIndex(std::string_view name) const {
  const std::string quoted = MetaQuote(name);
  for (int i = 0; i < FieldsCount(); ++i)
    if (Fields(i).Name() == quoted) return i;
  throw EDatabaseError("Le champ \"" + std::string(name) + "\" n'existe pas.");
}

TMetaTableField& TMetaTable::FindFieldName(std::string_view name) const {
  for (int i = 0; i < FieldsCount(); ++i)
    if (Fields(i).Name() == name) return Fields(i);
  throw EDatabaseError("Field not found.");
}

void TMetaTable::LoadTable(db::Statement& list, db::Statement& columns,
                           db::Statement& charsets, db::Statement& keys,
                           db::Statement& indices, db::Statement& checks,
                           db::Statement& triggers, db::Statement& dimensions,
                           db::Statement& grants, db::Statement& field_grants,
                           TOIDTables options, TCharacterSet default_charset) {
  FName = MetaQuote(TrimCatalogueName(list.AsString(0)));
  // The detail queries compare with the name as the catalogue stores it, so the quotes that node
  // form may carry have to come off first.
  const std::string catalogue_name = UnquoteIdentifier(FName);
  FRelationType = list.AsInt16(1);
  // Null becomes the empty string, which HoldsData and SaveToDDLNode take to mean that the table
  // is not external.
  FExternalFile = list.IsNull(2) ? std::string() : list.AsString(2);
  FSqlSecurity = ReadSqlSecurity(list, 3);

  // Keys and indices name their columns by position: they need the columns.
  if (options.Contains(OIDTableField)) {
    columns.SetParam(0, catalogue_name);
    for (columns.Open(); !columns.Eof(); columns.Next())
      AddChild<TMetaTableField>(kFields).LoadFieldRow(columns, charsets,
                                                      dimensions,
                                                      default_charset);
    // This stands inside the column branch, so a primary key, index or unique asked for without
    // OIDTableField is not loaded.
    if (options.Contains(OIDPrimary)) {
      // One statement serves primary and unique keys, told apart by parameter 0. The rows are
      // copied into a vector first, so binding it again for the uniques loses nothing.
      keys.SetParam(0, "PRIMARY KEY");
      keys.SetParam(1, catalogue_name);
      keys.Open();
      const std::vector<TKeyRow> rows = ReadKeyRows(keys);
      // A table has at most one primary key, so all rows go into a single node, one row per key
      // column. Without rows no child is made and PrimaryCount stays 0.
      if (!rows.empty()) AddChild<TMetaPrimary>(kPrimary).LoadPrimary(rows);
    }
    if (options.Contains(OIDIndex)) {
      indices.SetParam(0, catalogue_name);
      indices.Open();
      LoadIndexRows(ReadIndexRows(indices));
    }
    if (options.Contains(OIDUnique)) {
      keys.SetParam(0, "UNIQUE");
      keys.SetParam(1, catalogue_name);
      keys.Open();
      LoadUniqueRows(ReadKeyRows(keys));
    }
  }
  // Checks, triggers and grants do not look up columns here, so they load even when the columns
  // were not asked for.
  if (options.Contains(OIDCheck)) {
    checks.SetParam(0, catalogue_name);
    checks.Open();
    LoadCheckRows(ReadCheckRows(checks));
  }
  if (options.Contains(OIDTableTrigger))
    LoadTriggers(*this, kTriggers, triggers, catalogue_name);
  if (options.Contains(OIDTableGrant)) {
    OpenGrants(grants, catalogue_name);
    LoadTableGrants(*this, grants);
  }
  if (options.Contains(OIDTableFieldGrant)) {
    OpenGrants(field_grants, catalogue_name);
    LoadFieldGrants(*this, field_grants);
  }
}

void TMetaTable::LoadIdentityValues(db::Transaction& transaction) {
  for (int i = 0; i < FieldsCount(); ++i)
    Fields(i).LoadIdentityValue(transaction);
}

bool TMetaTable::IsTemporary() const {
  return FRelationType == kTemporaryPreserveRows ||
         FRelationType == kTemporaryDeleteRows;
}

bool TMetaTable::HoldsData() const {
  return !IsTemporary() && FExternalFile.empty();
}

void TMetaTable::SaveToDDLNode(std::string& stream, TDDLOptions options) const {
  stream += IsTemporary() ? "CREATE GLOBAL TEMPORARY TABLE " : "CREATE TABLE ";
  stream += Name();
  if (!FExternalFile.empty())
    stream += " EXTERNAL FILE " + SqlLiteral(FExternalFile);
  stream += " (";
  for (int i = 0; i < FieldsCount(); ++i) {
    stream += "\r\n   ";
    Fields(i).SaveToDDL(stream, options);
    // The comma follows every column but the last: with three columns, those at 0 and 1 get one.
    if (i + 1 < FieldsCount()) stream += ",";
  }
  stream += "\r\n)";
  // The table's options, separated by commas.
  if (FRelationType == kTemporaryPreserveRows)
    stream += " ON COMMIT PRESERVE ROWS";
  else if (FRelationType == kTemporaryDeleteRows)
    stream += " ON COMMIT DELETE ROWS";
  if (FSqlSecurity != TSqlSecurity::kUnset) {
    // A temporary table has already written its ON COMMIT clause, so a comma must part the two
    // options. Type 5 gives "ON COMMIT DELETE ROWS, " and then the security clause, while an
    // ordinary table gets only the space. IsTemporary has to accept exactly the types that write a
    // clause above.
    if (IsTemporary()) stream += ",";
    stream += " ";
    stream += SqlSecurityClause(FSqlSecurity);
  }
  stream += ";";
}

std::vector<std::string> TMetaTable::UnheldBy(int reader) const {
  std::vector<std::string> unheld;
  AddUnheldSqlSecurity(FSqlSecurity, reader, unheld);
  return unheld;
}

bool TMetaTable::HasAlwaysIdentity() const {
  // Both tests are needed: the identity type is looked at only for identity columns, and 0 stands
  // for ALWAYS.
  for (int i = 0; i < FieldsCount(); ++i)
    if (Fields(i).IsIdentity() && Fields(i).IdentityType() == 0) return true;
  return false;
}

void TMetaTable::SaveToDDL(std::string& stream, TDDLOptions options) const {
  SaveToDDLNode(stream, options);
  // The order is spelled out because it differs from the list numbers. Foreign keys come after the
  // primary key and uniques, since one that refers to this same table needs the key it points at
  // to exist already.
  for (int list : {kPrimary, kUniques, kIndices, kForeign, kChecks, kTriggers,
                   kGrants, kFieldsGrants})
    SaveChildrenToDDL(list, stream, "\r\n", options);
}

// --- TMetaView --------------------------------------------------------------

TMetaView::TMetaView(TMetaNode* owner) : TMetaBaseTable(owner) {
  // Makes lists 0 to 3. The numbers are the view's own: kTriggers is 1 here but 3 in a table, so a
  // list number means nothing without the kind of relation.
  for (int list = kFields; list <= kFieldsGrants; ++list) AddChildList();
  FGrantsClassIndex = kGrants;
  FFieldsGrantsClassIndex = kFieldsGrants;
}

TMetaField& TMetaView::Fields(int i) const {
  return Child<TMetaField>(kFields, i);
}
TMetaTrigger& TMetaView::Triggers(int i) const {
  return Child<TMetaTrigger>(kTriggers, i);
}

void TMetaView::LoadView(db::Statement& list, db::Statement& columns,
                         db::Statement& charsets, db::Statement& triggers,
                         db::Statement& dimensions, db::Statement& grants,
                         db::Statement& field_grants, TOIDViews options,
                         TCharacterSet default_charset) {
  FName = MetaQuote(TrimCatalogueName(list.AsString(0)));
  // A null source is kept as an empty string, so AsBlobText is called only when there is a text to
  // read.
  FSource = list.IsNull(1) ? std::string()
                           : std::string(TrimCatalogue(list.AsBlobText(1)));
  const std::string catalogue_name = UnquoteIdentifier(FName);
  if (options.Contains(OIDViewField)) {
    columns.SetParam(0, catalogue_name);
    for (columns.Open(); !columns.Eof(); columns.Next())
      AddChild<TMetaField>(kFields).LoadFieldRow(columns, charsets, dimensions,
                                                 default_charset);
  }
  if (options.Contains(OIDViewTrigers))
    LoadTriggers(*this, kTriggers, triggers, catalogue_name);
  if (options.Contains(OIDViewGrant)) {
    OpenGrants(grants, catalogue_name);
    LoadTableGrants(*this, grants);
  }
  if (options.Contains(OIDViewFieldGrant)) {
    OpenGrants(field_grants, catalogue_name);
    LoadFieldGrants(*this, field_grants);
  }
}

// Only column names are written, as their types follow from the select. The closing semicolon has
// a line to itself, so a source that ends in a "--" comment cannot swallow it.
void TMetaView::SaveToDDLNode(std::string& stream, TDDLOptions) const {
  stream += "RECREATE VIEW " + Name() + " (";
  for (int i = 0; i < FieldsCount(); ++i) {
    stream += "\r\n   " + Fields(i).Name();
    if (i + 1 < FieldsCount()) stream += ",";
  }
  stream += "\r\n)\r\nAS\r\n" + CodeForReader(FSource) + "\r\n;";
}

// Unlike a table's, this text leaves out the grants; they remain reachable through Grants and
// FieldsGrants.
void TMetaView::SaveToDDL(std::string& stream, TDDLOptions options) const {
  SaveToDDLNode(stream, options);
  SaveChildrenToDDL(kTriggers, stream, "\r\n", options);
}

// --- TMetaDatabase: tables and views ----------------------------------------

TMetaTable& TMetaDatabase::Tables(int i) const {
  return Child<TMetaTable>(kTables, i);
}

TMetaView& TMetaDatabase::Views(int i) const {
  return Child<TMetaView>(kViews, i);
}

// Quotes the plain name, compares it exactly and throws on a miss, so the result is always a valid
// index for Tables.
int TMetaDatabase::FindTableIndex(std::string_view name) const {
  const std::string quoted = MetaQuote(name);
  for (int i = 0; i < TablesCount(); ++i)
    if (Tables(i).Name() == quoted) return i;
  throw std::runtime_error("Table \"" + std::string(name) + "\" not found.");
}

// Expects node form, ignores ASCII case and returns the first match in list order. A miss gives
// nullptr, which the caller must test for.
TMetaTable* TMetaDatabase::FindTableName(std::string_view name) const {
  for (int i = 0; i < TablesCount(); ++i)
    if (SameIgnoringAsciiCase(Tables(i).Name(), name)) return &Tables(i);
  return nullptr;
}

TMetaView* TMetaDatabase::FindViewName(std::string_view name) const {
  for (int i = 0; i < ViewsCount(); ++i)
    if (SameIgnoringAsciiCase(Views(i).Name(), name)) return &Views(i);
  return nullptr;
}

}  // namespace tandelo
