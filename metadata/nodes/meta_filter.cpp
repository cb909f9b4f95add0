/*
 * Turns one row of the filter catalogue query into a node and renders that node as a DECLARE
 * FILTER statement. Loading reads the current row without moving the cursor, so the caller steps
 * through the list.
 */
#include "metadata/nodes/meta_filter.h"

#include "db/statement.h"
#include "metadata/names/identifier_quoting.h"
#include "metadata/nodes/meta_database.h"
#include "metadata/nodes/meta_field.h"

namespace tandelo {

void TMetaFilter::LoadFilter(db::Statement& list) {
  FName = MetaQuote(TrimCatalogueName(list.AsString(0)));
  Assign(list.AsString(1), std::string(TrimCatalogue(list.AsString(2))), list.AsInt32(3),
         list.AsInt32(4));
}

void TMetaFilter::Assign(std::string module, std::string entry, int32_t input_type,
                         int32_t output_type) {
  FModule = std::move(module);
  FEntry = std::move(entry);
  FInputType = input_type;
  FOutputType = output_type;
}

void TMetaFilter::SaveToDDLNode(std::string& stream, TDDLOptions) const {
  stream += "DECLARE FILTER ";
  stream += FName;
  stream += " INPUT_TYPE " + std::to_string(FInputType);
  stream += " OUTPUT_TYPE " + std::to_string(FOutputType);
  stream += "\r\n  ENTRY_POINT ";
  // FName goes in unchanged because MetaQuote already ran at load; entry point and module are held
  // raw and become literals here.
  stream += SqlLiteral(FEntry);
  stream += " MODULE_NAME ";
  stream += SqlLiteral(FModule);
  stream += ';';
}

TMetaFilter& TMetaDatabase::Filters(int i) const { return Child<TMetaFilter>(kFilters, i); }

}  // namespace tandelo
