// Test-only helpers: schema trees built by hand, with tables, columns and
// foreign keys, for the rendering and ordering tests.
#pragma once

#include <initializer_list>
#include <string>

#include "metadata/nodes/meta_constraint.h"
#include "metadata/nodes/meta_database.h"
#include "metadata/nodes/meta_field.h"
#include "metadata/nodes/meta_table.h"

namespace tandelo::test {

// A column of `type` (node-form name) at the end of the table's columns.
inline TMetaTableField& AddColumn(TMetaTable& table, const std::string& name,
                                  TFieldType type = uftInteger) {
  auto& column = table.AddChild<TMetaTableField>(TMetaTable::kFields);
  column.SetName(name);
  column.SetFieldType(type);
  return column;
}

// A table named `name` (node form) with INTEGER columns.
inline TMetaTable& AddTable(TMetaDatabase& database, const std::string& name,
                            std::initializer_list<std::string> columns = {}) {
  auto& table = database.AddChild<TMetaTable>(TMetaDatabase::kTables);
  table.SetName(name);
  for (const std::string& column : columns) AddColumn(table, column);
  return table;
}

// A foreign key of `table` on its first column referencing the first column
// of the table at `referenced` in the database's list.
inline TMetaForeign& AddForeignKey(TMetaTable& table, const std::string& name,
                                   int referenced) {
  auto& key = table.AddChild<TMetaForeign>(TMetaTable::kForeign);
  key.SetName(name);
  key.SetForTable(referenced);
  key.AddField(0);
  key.AddForField(0);
  return key;
}

}  // namespace tandelo::test
