#include "metadata/nodes/meta_exception.h"

#include "db/ascii_text.h"
#include "db/statement.h"
#include "db/text_codec.h"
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
  // A message whose bytes are not valid in the set they were read in (a
  // client of another set wrote it) goes as the bytes it holds, which no
  // attachment's set then checks.
  if (db::HoldsStandIns(FMessage)) {
    constexpr char kHex[] = "0123456789ABCDEF";
    stream += "x'";
    for (unsigned char byte : db::TextCodec(GetDatabase().DefaultCharset()).Encode(FMessage)) {
      stream += kHex[byte >> 4];
      stream += kHex[byte & 15];
    }
    stream += "'";
  } else {
    stream += SqlLiteral(FMessage);
  }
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
