/*
 * Runs one catalogue query for the columns that CHECK constraints read outside their own table,
 * then resolves each row to a field object of the loaded tree. The query is distinct because
 * Firebird backs one check with several triggers, and several checks may read the same column.
 */
#include "metadata/nodes/check_reads.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "db/statement.h"
#include "metadata/names/identifier_quoting.h"
#include "metadata/nodes/meta_database.h"
#include "metadata/nodes/meta_field.h"
#include "metadata/nodes/meta_table.h"

namespace tandelo {
namespace {

// Columns 0 the table, 1 the column a check trigger of another table
// depends on.
constexpr std::string_view kCheckReadsQuery =
    "select distinct DEP.RDB$DEPENDED_ON_NAME, DEP.RDB$FIELD_NAME from RDB$DEPENDENCIES DEP "
    "join RDB$CHECK_CONSTRAINTS CHK on CHK.RDB$TRIGGER_NAME = DEP.RDB$DEPENDENT_NAME "
    "join RDB$RELATION_CONSTRAINTS REL on REL.RDB$CONSTRAINT_NAME = CHK.RDB$CONSTRAINT_NAME "
    "where DEP.RDB$DEPENDENT_TYPE = 2 and DEP.RDB$DEPENDED_ON_TYPE = 0 "
    "and DEP.RDB$FIELD_NAME is not null and REL.RDB$CONSTRAINT_TYPE = 'CHECK' "
    "and DEP.RDB$DEPENDED_ON_NAME <> REL.RDB$RELATION_NAME "
    "order by 1, 2";

}  // namespace

std::vector<const TMetaTableField*> ColumnsReadByOtherTablesChecks(
    db::Transaction& transaction, const TMetaDatabase& database) {
  db::Statement statement(transaction);
  statement.SetSQL(std::string(kCheckReadsQuery));
  std::vector<const TMetaTableField*> fields;
  for (statement.Open(); !statement.Eof(); statement.Next()) {
    // Catalogue names can come padded with blanks and the tree is searched by quoted names, so
    // both are trimmed first and then quoted.
    const std::string table_name = MetaQuote(TrimCatalogue(statement.AsString(0)));
    const std::string field_name = MetaQuote(TrimCatalogue(statement.AsString(1)));
    const TMetaTable* table = database.FindTableName(table_name);
    if (table == nullptr) continue;  // a view
    // The result points at the tree's own fields, so it must not outlive `database`.
    for (int i = 0; i < table->FieldsCount(); ++i)
      if (table->Fields(i).Name() == field_name) fields.push_back(&table->Fields(i));
  }
  return fields;
}

}  // namespace tandelo
