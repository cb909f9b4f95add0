// Exception nodes: CREATE EXCEPTION with the message as an SQL literal.
#include "metadata/nodes/meta_exception.h"

#include <gtest/gtest.h>

#include "db/text_codec.h"
#include "metadata/nodes/meta_database.h"

namespace tandelo {
namespace {

TEST(ExceptionDDLTest, MessageIsQuotedWithInnerQuotesDoubled) {
  const struct {
    const char* name;
    const char* message;
    const char* text;
  } cases[] = {
      {"E_STOCK", "Out of stock", "CREATE EXCEPTION E_STOCK 'Out of stock';"},
      {"E_QUOTE", "Can't do 'that'", "CREATE EXCEPTION E_QUOTE 'Can''t do ''that''';"},
      {"E_EMPTY", "", "CREATE EXCEPTION E_EMPTY '';"},
      {"E_SPACES", "  kept as stored  ", "CREATE EXCEPTION E_SPACES '  kept as stored  ';"},
      {"\"e_lower\"", "Prix élevé", "CREATE EXCEPTION \"e_lower\" 'Prix élevé';"},
  };
  for (const auto& c : cases) {
    TMetaDatabase database;
    auto& exception = database.AddChild<TMetaException>(TMetaDatabase::kExceptions);
    exception.SetName(c.name);
    exception.SetMessage(c.message);
    exception.SetNumber(12);
    EXPECT_EQ(exception.AsDDL(), c.text);
    EXPECT_EQ(exception.AsFullDDLNode(), c.text);
  }
}

// A message read with bytes the source's set does not hold (a UTF8 client's
// message in a GBK database) is written as its bytes: valid characters in
// the set's encoding, stand-ins as the bytes they stand for.
TEST(ExceptionDDLTest, MessageOfBytesInvalidInTheSetIsWrittenAsItsBytes) {
  TMetaDatabase database;
  database.SetDefaultCharset(TCharacterSet::csGBK);
  auto& exception = database.AddChild<TMetaException>(TMetaDatabase::kExceptions);
  exception.SetName("E_HAN");
  exception.SetMessage(db::TextCodec(TCharacterSet::csGBK).Decode("\xB1\xB1 \xFF"));
  EXPECT_EQ(exception.AsDDL(), "CREATE EXCEPTION E_HAN x'B1B120FF';");
}

TEST(ExceptionDDLTest, DatabaseFindsExceptionsIgnoringCase) {
  TMetaDatabase database;
  auto& exception = database.AddChild<TMetaException>(TMetaDatabase::kExceptions);
  exception.SetName("E_STOCK");
  EXPECT_EQ(&database.Exceptions(0), &exception);
  EXPECT_EQ(database.FindExceptionName("e_Stock"), &exception);
  EXPECT_EQ(database.FindExceptionName("E_STOCKS"), nullptr);
}

}  // namespace
}  // namespace tandelo
