// TMetaDatabase: the computed columns whose expressions read another table or
// a view. A table is created before the relations it reads may exist, so
// such a column starts with a placeholder expression and gets its own once
// every table and view is there.
#include <string>
#include <vector>

#include "db/statement.h"
#include "metadata/names/identifier_quoting.h"
#include "metadata/nodes/meta_database.h"
#include "metadata/nodes/meta_field.h"
#include "metadata/nodes/meta_table.h"

namespace tandelo {
namespace {

// Every column whose computed expression depends on a relation other than
// its own table. The catalogue records such a dependency for the column's
// implicit domain (dependent type 3); a table has depended-on type 0, a view
// type 1.
constexpr std::string_view kComputedDependencyQuery =
    "select distinct   RFR.RDB$RELATION_NAME, RFR.RDB$FIELD_NAME from   "
    "RDB$RELATION_FIELDS RFR join RDB$DEPENDENCIES DEP on "
    "(DEP.RDB$DEPENDENT_NAME = RFR.RDB$FIELD_SOURCE) where   "
    "(DEP.RDB$DEPENDENT_TYPE = 3) and (DEP.RDB$DEPENDED_ON_TYPE in (0, 1)) and "
    "(DEP.RDB$DEPENDED_ON_NAME <> RFR.RDB$RELATION_NAME)";

}  // namespace

void TMetaDatabase::LoadComputedDependencies(db::Statement& list) {
  list.SetSQL(std::string(kComputedDependencyQuery));
  for (list.Open(); !list.Eof(); list.Next()) {
    const std::string table_name = MetaQuote(TrimCatalogueName(list.AsString(0)));
    const std::string field_name = MetaQuote(TrimCatalogueName(list.AsString(1)));
    for (int t = 0; t < TablesCount(); ++t) {
      TMetaTable& table = Tables(t);
      if (table.Name() != table_name) continue;
      for (int i = 0; i < table.FieldsCount(); ++i)
        if (table.Fields(i).Name() == field_name &&
            !table.Fields(i).ComputedSource().empty())
          table.Fields(i).SetComputedAfterTables(true);
    }
  }
}

std::vector<const TMetaTableField*> TMetaDatabase::ComputedFieldsAfterTables() const {
  std::vector<const TMetaTableField*> fields;
  for (int t = 0; t < TablesCount(); ++t)
    for (int i = 0; i < Tables(t).FieldsCount(); ++i)
      if (Tables(t).Fields(i).ComputedAfterTables()) fields.push_back(&Tables(t).Fields(i));
  return fields;
}

}  // namespace tandelo
