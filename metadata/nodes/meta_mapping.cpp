/*
 * Turns one row of the mapping query into a node and renders that node as a CREATE MAPPING
 * statement. LoadMapping reads the columns and hands them to Assign, which keeps the unquoted row
 * and sets the quoted node name; SaveToDDLNode works from these two alone.
 */
#include "metadata/nodes/meta_mapping.h"

#include "db/statement.h"
#include "metadata/names/identifier_quoting.h"
#include "metadata/nodes/meta_database.h"
#include "metadata/nodes/meta_field.h"

namespace tandelo {
namespace {

constexpr int32_t kToRole = 1;

}  // namespace

void TMetaMapping::LoadMapping(db::Statement& list) {
  auto text = [&list](int column) {
    return list.IsNull(column) ? std::string() : std::string(TrimCatalogueName(list.AsString(column)));
  };
  // The braces fill TMappingRow by position, so this order must match both the struct's members
  // and the query's columns.
  Assign({text(0), text(1), text(2), text(3), text(4), text(5), list.AsInt32(6), text(7)});
}

void TMetaMapping::Assign(TMappingRow row) {
  FRow = std::move(row);
  FName = MetaQuote(FRow.Name);
}

void TMetaMapping::SaveToDDLNode(std::string& stream, TDDLOptions) const {
  stream += "CREATE MAPPING ";
  stream += FName;
  stream += " USING ";
  if (FRow.Using == "S") {
    stream += "ANY PLUGIN SERVERWIDE";
  } else {
    if (FRow.Using == "M")
      stream += "MAPPING";
    else if (FRow.Using == "*")
      stream += "*";
    else if (FRow.Plugin.empty())
      stream += "ANY PLUGIN";
    else
      stream += "PLUGIN " + MetaQuote(FRow.Plugin);
    // The server-wide form above never gets an IN clause, even when the row names a database.
    if (!FRow.Database.empty()) stream += " IN " + MetaQuote(FRow.Database);
  }
  stream += " FROM ";
  if (FRow.From == "*")
    stream += "ANY " + MetaQuote(FRow.FromType);
  else
    stream += MetaQuote(FRow.FromType) + " " + MetaQuote(FRow.From);
  stream += FRow.ToType == kToRole ? " TO ROLE" : " TO USER";
  // An empty target name ends the statement at TO ROLE or TO USER.
  if (!FRow.To.empty()) stream += " " + MetaQuote(FRow.To);
  stream += ';';
}

TMetaMapping& TMetaDatabase::Mappings(int i) const { return Child<TMetaMapping>(kMappings, i); }

}  // namespace tandelo
