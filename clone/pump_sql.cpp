#include "clone/pump_sql.h"

#include "metadata/identifier_quoting.h"
#include "metadata/meta_constraint.h"
#include "metadata/meta_field.h"
#include "metadata/meta_table.h"

namespace tandelo {

std::string PumpSelectText(const TMetaTable& table) {
  std::string sql = "select ";
  bool first = true;
  for (int i = 0; i < table.FieldsCount(); ++i) {
    const TMetaTableField& field = table.Fields(i);
    // A computed column can be neither written nor needed: the target
    // computes it again.
    if (!field.ComputedSource().empty()) continue;
    if (!first) sql += ", ";
    sql += field.Name();
    first = false;
  }
  sql += " from ";
  sql += table.Name();
  if (table.PrimaryCount() > 0) {
    const TMetaPrimary& key = table.Primary(0);
    sql += " order by ";
    for (int i = 0; i < key.FieldsCount(); ++i) {
      if (i > 0) sql += ", ";
      sql += key.Fields(i).Name();
    }
  }
  return sql;
}

std::string PumpInsertText(std::string_view table_name,
                           std::span<const std::string> column_names) {
  std::string sql = "INSERT INTO ";
  sql += table_name;
  sql += " (";
  for (size_t i = 0; i < column_names.size(); ++i) {
    if (i > 0) sql += ", ";
    sql += MetaQuote(column_names[i]);
  }
  sql += ") VALUES (?";
  for (size_t i = 1; i < column_names.size(); ++i) sql += ",?";
  sql += ");";
  return sql;
}

}  // namespace tandelo
