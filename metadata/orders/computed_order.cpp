// TMetaDatabase: the computed columns whose expressions read another table or
// a view. A table is created before the relations it reads may exist, so
// such a column starts with a placeholder expression and gets its own once
// what it reads is there: with the tables and the views created with them
// for most, after the rows for one that reads a view created after them.
#include <algorithm>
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
// its own table, with that relation. The catalogue records such a
// dependency for the column's implicit domain (dependent type 3); a table
// has depended-on type 0, a view type 1.
constexpr std::string_view kComputedDependencyQuery =
    "select distinct   RFR.RDB$RELATION_NAME, RFR.RDB$FIELD_NAME, "
    "DEP.RDB$DEPENDED_ON_NAME from   "
    "RDB$RELATION_FIELDS RFR join RDB$DEPENDENCIES DEP on "
    "(DEP.RDB$DEPENDENT_NAME = RFR.RDB$FIELD_SOURCE) where   "
    "(DEP.RDB$DEPENDENT_TYPE = 3) and (DEP.RDB$DEPENDED_ON_TYPE in (0, 1)) and "
    "(DEP.RDB$DEPENDED_ON_NAME <> RFR.RDB$RELATION_NAME)";

// Whether the expression of `field` reads one of `views` (node form).
bool Reads(const TMetaTableField& field, const std::vector<std::string>& views) {
  const std::vector<std::string>& reads = field.ComputedReads();
  return std::any_of(reads.begin(), reads.end(), [&views](const std::string& relation) {
    return std::find(views.begin(), views.end(), relation) != views.end();
  });
}

// The columns set after the tables: those that read no view created after
// the rows, or (`late_ones`) those that do.
std::vector<const TMetaTableField*> ComputedFields(const TMetaDatabase& database,
                                                   bool late_ones) {
  std::vector<std::string> late;
  for (const TMetaView* view : database.ViewsAfterIndices()) late.push_back(view->Name());
  for (const TMetaNode* node : database.ViewsAfterCode())
    if (dynamic_cast<const TMetaView*>(node) != nullptr) late.push_back(node->Name());
  std::vector<const TMetaTableField*> fields;
  for (int t = 0; t < database.TablesCount(); ++t)
    for (int i = 0; i < database.Tables(t).FieldsCount(); ++i) {
      const TMetaTableField& field = database.Tables(t).Fields(i);
      if (field.ComputedAfterTables() && Reads(field, late) == late_ones)
        fields.push_back(&field);
    }
  return fields;
}

}  // namespace

void TMetaDatabase::LoadComputedDependencies(db::Statement& list) {
  list.SetSQL(std::string(kComputedDependencyQuery));
  for (list.Open(); !list.Eof(); list.Next()) {
    const std::string table_name = MetaQuote(TrimCatalogueName(list.AsString(0)));
    const std::string field_name = MetaQuote(TrimCatalogueName(list.AsString(1)));
    const std::string relation = MetaQuote(TrimCatalogueName(list.AsString(2)));
    for (int t = 0; t < TablesCount(); ++t) {
      TMetaTable& table = Tables(t);
      if (table.Name() != table_name) continue;
      for (int i = 0; i < table.FieldsCount(); ++i)
        if (table.Fields(i).Name() == field_name &&
            !table.Fields(i).ComputedSource().empty())
          table.Fields(i).AddComputedRead(relation);
    }
  }
}

std::vector<const TMetaTableField*> TMetaDatabase::ComputedFieldsAfterTables() const {
  return ComputedFields(*this, false);
}

std::vector<const TMetaTableField*> TMetaDatabase::ComputedFieldsAfterViews() const {
  return ComputedFields(*this, true);
}

}  // namespace tandelo
