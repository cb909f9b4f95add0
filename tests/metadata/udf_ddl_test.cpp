// External function nodes: DECLARE EXTERNAL FUNCTION with arguments, the two
// RETURNS forms, passing mechanisms, entry point and module as literals.
#include "metadata/nodes/meta_udf.h"

#include <gtest/gtest.h>

#include "metadata/nodes/meta_database.h"
#include "metadata/nodes/meta_field.h"

namespace tandelo {
namespace {

// The stored codes for how a value is passed. In the expected texts by reference adds no words, by
// value and by descriptor are spelled out, and -1, the negated by-reference code, becomes FREE_IT.
constexpr int16_t kByReference = 1, kByValue = 0, kByDescriptor = 2, kFreeIt = -1;

class UDFDDLTest : public ::testing::Test {
 protected:
  // `returns` is the position of the argument that gives the result: 0 means the separate argument
  // zero, another number means that parameter. The node belongs to the database of the fixture, so
  // the reference lasts as long as the test.
  TMetaUDF& Function(std::string name, int16_t returns,
                     std::string entry = "entry", std::string module = "mylib") {
    auto& udf = database_.AddChild<TMetaUDF>(TMetaDatabase::kUDFs);
    udf.SetName(std::move(name));
    udf.SetReturn(returns);
    udf.SetEntry(std::move(entry));
    udf.SetModule(std::move(module));
    return udf;
  }
  // The length matters for CSTRING here; the other types leave it at 0, and no length is written
  // for them.
  static void AddArgument(TMetaUDF& udf, int16_t position, TFieldType type,
                          int16_t mechanism, int16_t length = 0) {
    auto& argument = udf.AddChild<TMetaUDFField>(TMetaUDF::kFields);
    argument.SetPosition(position);
    argument.SetFieldType(type);
    argument.SetLength(length);
    argument.SetMechanism(mechanism);
  }

  TMetaDatabase database_;
};

TEST_F(UDFDDLTest, ReturnedValueIsArgumentZeroWrittenAfterTheOthers) {
  // Argument zero is added first, yet its type appears after RETURNS and not in the argument list,
  // which holds position 1 alone.
  auto& abs = Function("ABS", 0, "IB_UDF_abs", "ib_udf");
  AddArgument(abs, 0, uftDoublePrecision, kByValue);
  AddArgument(abs, 1, uftDoublePrecision, kByReference);
  EXPECT_EQ(abs.AsDDL(),
            "DECLARE EXTERNAL FUNCTION ABS\r\n"
            "  DOUBLE PRECISION\r\n"
            "  RETURNS DOUBLE PRECISION BY VALUE\r\n"
            "  ENTRY_POINT 'IB_UDF_abs' MODULE_NAME 'ib_udf';");
}

TEST_F(UDFDDLTest, SeveralArgumentsAreSeparatedByCommasAndFreeItReturn) {
  auto& substr = Function("SUBSTR", 0, "IB_UDF_substr", "ib_udf");
  AddArgument(substr, 0, uftCstring, kFreeIt, 255);
  // Positions 1 to 3 make the list, with a comma after all but the last. The first two show that
  // passing by reference leaves no trace in the text.
  AddArgument(substr, 1, uftCstring, kByReference, 255);
  AddArgument(substr, 2, uftSmallint, kByReference);
  AddArgument(substr, 3, uftSmallint, kByDescriptor);
  EXPECT_EQ(substr.AsDDL(),
            "DECLARE EXTERNAL FUNCTION SUBSTR\r\n"
            "  CSTRING(255),\r\n"
            "  SMALLINT,\r\n"
            "  SMALLINT BY DESCRIPTOR\r\n"
            "  RETURNS CSTRING(255) FREE_IT\r\n"
            "  ENTRY_POINT 'IB_UDF_substr' MODULE_NAME 'ib_udf';");
}

TEST_F(UDFDDLTest, ReturnsParameterListsEveryArgument) {
  // With 2 as the return position there is no argument zero. The second argument is both listed
  // and named by RETURNS PARAMETER 2, so it must not drop out of the list.
  auto& pad = Function("PAD", 2);
  AddArgument(pad, 1, uftCstring, kByReference, 80);
  AddArgument(pad, 2, uftBlob, kByDescriptor);
  EXPECT_EQ(pad.AsDDL(),
            "DECLARE EXTERNAL FUNCTION PAD\r\n"
            "  CSTRING(80),\r\n"
            "  BLOB BY DESCRIPTOR\r\n"
            "  RETURNS PARAMETER 2\r\n"
            "  ENTRY_POINT 'entry' MODULE_NAME 'mylib';");
}

TEST_F(UDFDDLTest, NoArgumentsGivesNoArgumentLinesAndNoReturns) {
  // The return position is 0 but no argument sits there, so there is no type to write and the
  // RETURNS line is left out.
  auto& now = Function("NOW", 0);
  EXPECT_EQ(now.AsDDL(),
            "DECLARE EXTERNAL FUNCTION NOW\r\n"
            "  ENTRY_POINT 'entry' MODULE_NAME 'mylib';");
}

TEST_F(UDFDDLTest, EntryPointAndModuleAreSQLLiterals) {
  // A quote inside a literal is doubled: it's becomes 'it''s'. As argument zero is the sole
  // argument, the text goes straight from the name to RETURNS.
  auto& f = Function("F", 0, "it's", "/opt/o'brien/lib");
  AddArgument(f, 0, uftInteger, kByValue);
  EXPECT_EQ(f.AsFullDDL(),
            "DECLARE EXTERNAL FUNCTION F\r\n"
            "  RETURNS INTEGER BY VALUE\r\n"
            "  ENTRY_POINT 'it''s' MODULE_NAME '/opt/o''brien/lib';");
}

TEST_F(UDFDDLTest, DatabaseFindsFunctionsIgnoringCase) {
  auto& abs = Function("ABS", 0);
  EXPECT_EQ(&database_.UDFS(0), &abs);
  EXPECT_EQ(database_.FindUDFName("abs"), &abs);
  // ABS begins this name, but a lookup needs the whole name to match.
  EXPECT_EQ(database_.FindUDFName("ABSX"), nullptr);
}

}  // namespace
}  // namespace tandelo
