#include "clone/pump_sql.h"

#include "metadata/names/identifier_quoting.h"
#include "metadata/nodes/meta_constraint.h"
#include "metadata/nodes/meta_database.h"
#include "metadata/nodes/meta_field.h"
#include "metadata/nodes/meta_table.h"

namespace tandelo {

db::RowQuery PumpSelectQuery(const TMetaTable& table) {
  db::RowQuery query;
  for (int i = 0; i < table.FieldsCount(); ++i) {
    const TMetaTableField& field = table.Fields(i);
    // A computed column can be neither written nor needed: the target
    // computes it again.
    if (!field.ComputedSource().empty()) continue;
    query.columns.push_back(field.Name());
  }
  query.rest = " from " + table.Name();
  if (table.PrimaryCount() > 0) {
    const TMetaPrimary& key = table.Primary(0);
    query.rest += " order by ";
    for (int i = 0; i < key.FieldsCount(); ++i) {
      if (i > 0) query.rest += ", ";
      query.rest += key.Fields(i).Name();
    }
  }
  return query;
}

std::string PumpSelectText(const TMetaTable& table) { return PumpSelectQuery(table).Text(); }

db::RowStatement PumpInsertStatement(std::string_view table_name,
                                     std::span<const std::string> column_names,
                                     bool overriding_identity) {
  db::RowStatement statement;
  statement.table = table_name;
  std::string head = "INSERT INTO " + statement.table + " (";
  for (size_t i = 0; i < column_names.size(); ++i) {
    statement.columns.push_back(MetaQuote(column_names[i]));
    if (i > 0) head += ", ";
    head += statement.columns.back();
  }
  statement.pieces.push_back(head + (overriding_identity ? ") OVERRIDING SYSTEM VALUE VALUES ("
                                                         : ") VALUES ("));
  for (size_t i = 1; i < column_names.size(); ++i) statement.pieces.push_back(",");
  statement.pieces.push_back(");");
  return statement;
}

std::string PumpInsertText(std::string_view table_name,
                           std::span<const std::string> column_names,
                           bool overriding_identity) {
  return PumpInsertStatement(table_name, column_names, overriding_identity).Text();
}

bool IdentityOverridden(const TMetaTable& table) {
  return table.HasAlwaysIdentity() && table.GetDatabase().ReaderMajorVersion() >= 4;
}

db::RowQuery FillInSelectQuery(const TMetaTable& table,
                               std::span<const TMetaTableField* const> fields) {
  const TMetaPrimary& primary = table.Primary(0);
  db::RowQuery query;
  for (const TMetaTableField* field : fields) query.columns.push_back(field->Name());
  for (int i = 0; i < primary.FieldsCount(); ++i) query.columns.push_back(primary.Fields(i).Name());
  query.rest = " from " + table.Name() + " where ";
  for (size_t i = 0; i < fields.size(); ++i)
    query.rest += (i > 0 ? " or " : "") + fields[i]->Name() + " is not null";
  return query;
}

std::string FillInSelectText(const TMetaTable& table,
                             std::span<const TMetaTableField* const> fields) {
  return FillInSelectQuery(table, fields).Text();
}

db::RowStatement FillInUpdateStatement(const TMetaTable& table,
                                       std::span<const TMetaTableField* const> fields) {
  const TMetaPrimary& primary = table.Primary(0);
  db::RowStatement statement;
  statement.table = table.Name();
  std::string piece = "UPDATE " + table.Name() + " SET ";
  for (size_t i = 0; i < fields.size(); ++i) {
    statement.columns.push_back(fields[i]->Name());
    statement.pieces.push_back(piece + (i > 0 ? ", " : "") + fields[i]->Name() + " = ");
    piece.clear();
  }
  piece = " WHERE ";
  for (int i = 0; i < primary.FieldsCount(); ++i) {
    statement.columns.push_back(primary.Fields(i).Name());
    statement.pieces.push_back(piece + (i > 0 ? " AND " : "") + primary.Fields(i).Name() + " = ");
    piece.clear();
  }
  statement.pieces.push_back(";");
  return statement;
}

std::string FillInUpdateText(const TMetaTable& table,
                             std::span<const TMetaTableField* const> fields) {
  return FillInUpdateStatement(table, fields).Text();
}

}  // namespace tandelo
