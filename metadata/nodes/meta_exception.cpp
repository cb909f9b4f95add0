#include "metadata/nodes/meta_exception.h"

#include "db/ascii_text.h"
#include "db/statement.h"
#include "metadata/names/identifier_quoting.h"
#include "metadata/nodes/meta_database.h"
#include "metadata/nodes/meta_field.h"

namespace tandelo {

void TMetaException::LoadException(db::Statement& list) {
  FName = MetaQuote(TrimCatalogueName(list.AsString(0)));
  FMessage = list.AsString(1);
  FNumber = list.AsInt32(2);
}

void TMetaException::SaveToDDLNode(std::string& stream, TDDLOptions) const {
  stream += "CREATE EXCEPTION ";
  stream += Name();
  stream += " ";
  stream += SqlLiteral(FMessage);
  stream += ";";
}

TMetaException& TMetaDatabase::Exceptions(int i) const {
  return Child<TMetaException>(kExceptions, i);
}

TMetaException* TMetaDatabase::FindExceptionName(std::string_view name) const {
  for (int i = 0; i < ExceptionsCount(); ++i) {
    TMetaException& exception = Exceptions(i);
    if (SameIgnoringAsciiCase(exception.Name(), name)) return &exception;
  }
  return nullptr;
}

}  // namespace tandelo
