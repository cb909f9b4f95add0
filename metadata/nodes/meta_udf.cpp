#include "metadata/nodes/meta_udf.h"

#include "db/ascii_text.h"
#include "db/statement.h"
#include "metadata/names/identifier_quoting.h"
#include "metadata/nodes/meta_database.h"
#include "metadata/nodes/meta_field.h"

namespace tandelo {

TMetaUDF::TMetaUDF(TMetaNode* owner) : TMetaNode(owner) {
  AddChildList();  // kFields
}

TMetaUDFField& TMetaUDF::Fields(int i) const {
  return Child<TMetaUDFField>(kFields, i);
}

void TMetaUDF::LoadUDF(db::Statement& list, db::Statement& arguments,
                       db::Statement& charsets, db::Statement& dimensions,
                       TOIDUDFs options, TCharacterSet default_charset) {
  FName = std::string(TrimCatalogueName(list.AsString(0)));
  FModule = list.AsString(1);
  FEntry = std::string(TrimCatalogue(list.AsString(2)));
  FReturn = list.AsInt16(3);
  if (!options.Contains(OIDUDFField)) return;
  arguments.SetParam(0, FName);  // held as stored
  for (arguments.Open(); !arguments.Eof(); arguments.Next())
    AddChild<TMetaUDFField>(kFields)
        .LoadFieldRow(arguments, charsets, dimensions, default_charset);
}

// A function that returns a value of its own describes it in argument 0,
// which follows the real arguments after RETURNS; one that returns one of its
// parameters lists them all and names the position.
void TMetaUDF::SaveToDDLNode(std::string& stream, TDDLOptions options) const {
  stream += "DECLARE EXTERNAL FUNCTION ";
  // The name is held as stored; one in lower or mixed case, or with other
  // characters than letters, digits, _ and $, keeps its spelling only in
  // quotes.
  stream += QuoteIdentifier(Name());
  bool first = true;
  for (int i = 0; i < FieldsCount(); ++i) {
    const TMetaUDFField& argument = Fields(i);
    if (FReturn == 0 && argument.Position() == 0) continue;
    if (!first) stream += ',';
    first = false;
    stream += "\r\n  ";
    argument.SaveToDDL(stream, options);
  }
  if (FReturn == 0) {
    for (int i = 0; i < FieldsCount(); ++i) {
      const TMetaUDFField& argument = Fields(i);
      if (argument.Position() != FReturn) continue;
      stream += "\r\n  RETURNS ";
      argument.SaveToDDL(stream, options);
      break;
    }
  } else {
    stream += "\r\n  RETURNS PARAMETER ";
    stream += std::to_string(FReturn);
  }
  stream += "\r\n  ENTRY_POINT ";
  stream += SqlLiteral(FEntry);
  stream += " MODULE_NAME ";
  stream += SqlLiteral(FModule);
  stream += ';';
}

TMetaUDF& TMetaDatabase::UDFS(int i) const {
  return Child<TMetaUDF>(kUDFs, i);
}

TMetaUDF* TMetaDatabase::FindUDFName(std::string_view name) const {
  for (int i = 0; i < UDFSCount(); ++i) {
    TMetaUDF& udf = UDFS(i);
    if (SameIgnoringAsciiCase(udf.Name(), name)) return &udf;
  }
  return nullptr;
}

}  // namespace tandelo
