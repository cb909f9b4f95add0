// The texts of the Firebird 4 types: INT128, exact numerics of up to 38
// digits, DECFLOAT, the time-zone types, and BINARY and VARBINARY, which
// the catalogue keeps as texts of character set OCTETS; and the lines that
// name what a Firebird 3 server cannot hold.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "metadata/nodes/meta_database.h"
#include "metadata/nodes/meta_field.h"
#include "metadata/nodes/meta_function.h"
#include "metadata/nodes/meta_procedure.h"
#include "metadata/nodes/meta_table.h"
#include "metadata/nodes/reader_limits.h"
#include "tests/metadata/table_test_tree.h"
#include "tests/support/test_support.h"

namespace tandelo {
namespace {

using test::AddColumn;
using test::AddTable;
using test::Lines;

// Catalogue columns of one field: type code, scale, length, precision,
// sub-type; and its type text. (An unscaled NUMERIC or DECIMAL is told
// from its integer by the sub-type as the catalogue is read, which the
// copies of tests/e2e/fb4_types_test.cpp show.)
struct TCatalogueType {
  int16_t code, scale, length, precision, sub_type;
  const char* text;
};

constexpr TCatalogueType kFirebird4Types[] = {
    {26, 0, 16, 0, 0, "INT128"},
    {26, -4, 16, 38, 1, "NUMERIC(38,4)"},
    {26, -5, 16, 30, 2, "DECIMAL(30,5)"},
    {26, -3, 16, 20, 1, "NUMERIC(20,3)"},
    {26, -1, 16, 19, 1, "NUMERIC(19,1)"},
    // A scaled INT128 without a stored precision holds 38 digits.
    {26, -2, 16, 0, 0, "NUMERIC(38,2)"},
    {24, 0, 8, 16, 0, "DECFLOAT(16)"},
    {25, 0, 16, 34, 0, "DECFLOAT(34)"},
    {28, 0, 8, 0, 0, "TIME WITH TIME ZONE"},
    {29, 0, 12, 0, 0, "TIMESTAMP WITH TIME ZONE"},
};

void SetType(TMetaBaseField& field, const TCatalogueType& type) {
  field.SetSubType(type.sub_type);
  field.SetCatalogueType(type.code, type.scale, type.length, type.precision);
}

TEST(FB4TypesDDLTest, EachTypeCodeIsWrittenAsDeclaredInEveryKindOfField) {
  for (const TCatalogueType& type : kFirebird4Types) {
    TMetaDatabase database;
    database.SetReaderMajorVersion(4);
    auto& domain = database.AddChild<TMetaDomain>(TMetaDatabase::kDomains);
    domain.SetName("D");
    SetType(domain, type);
    EXPECT_EQ(domain.AsDDL(), std::string("CREATE DOMAIN D AS ") + type.text + ";");

    TMetaTable& table = AddTable(database, "T");
    auto& column = AddColumn(table, "C", uftUnKnown);
    SetType(column, type);
    column.SetNotNull(true);
    EXPECT_EQ(column.AsDDL(), std::string("C ") + type.text + " NOT NULL");

    auto& procedure = database.AddChild<TMetaProcedure>(TMetaDatabase::kProcedures);
    auto& parameter = procedure.AddChild<TMetaProcOutField>(TMetaProcedure::kOutputFields);
    parameter.SetName("P");
    SetType(parameter, type);
    EXPECT_EQ(parameter.AsDDL(), std::string("P ") + type.text);

    auto& function = database.AddChild<TMetaFunction>(TMetaDatabase::kFunctions);
    auto& argument = function.AddChild<TMetaFunctionArgument>(TMetaFunction::kArguments);
    argument.SetName("A");
    argument.SetPosition(1);
    SetType(argument, type);
    EXPECT_EQ(argument.AsDDL(), std::string("A ") + type.text);
  }
}

// A tree with a field of each type Firebird 3 lacks, in every kind of field
// that has a type, and fields Firebird 3 does hold beside them.
class FB4TypesReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& domain = database_.AddChild<TMetaDomain>(TMetaDatabase::kDomains);
    domain.SetName("D_AMOUNT");
    SetType(domain, {25, 0, 16, 34, 0, ""});
    auto& held_domain = database_.AddChild<TMetaDomain>(TMetaDatabase::kDomains);
    held_domain.SetName("D_PRICE");
    SetType(held_domain, {16, -2, 8, 18, 1, ""});

    TMetaTable& table = AddTable(database_, "T", {"ID"});
    for (const TCatalogueType& type : kFirebird4Types) {
      auto& column = AddColumn(table, std::string("C_") + std::to_string(table.FieldsCount()));
      SetType(column, type);
    }
    auto& octets = AddColumn(table, "B", uftChar);
    octets.SetSubType(1);
    octets.SetLength(4);
    octets.SetCharacterSet("OCTETS", 1, TCharacterSet::csUTF8);

    auto& procedure = database_.AddChild<TMetaProcedure>(TMetaDatabase::kProcedures);
    procedure.SetName("P");
    auto& input = procedure.AddChild<TMetaProcInField>(TMetaProcedure::kInputFields);
    input.SetName("A");
    SetType(input, {29, 0, 12, 0, 0, ""});
    auto& output = procedure.AddChild<TMetaProcOutField>(TMetaProcedure::kOutputFields);
    output.SetName("R");
    SetType(output, {7, 0, 2, 0, 0, ""});

    auto& function = database_.AddChild<TMetaFunction>(TMetaDatabase::kFunctions);
    function.SetName("F");
    auto& result = function.AddChild<TMetaFunctionArgument>(TMetaFunction::kResult);
    SetType(result, {26, 0, 16, 0, 0, ""});
    auto& argument = function.AddChild<TMetaFunctionArgument>(TMetaFunction::kArguments);
    argument.SetName("X");
    argument.SetPosition(1);
    SetType(argument, {24, 0, 8, 16, 0, ""});
  }

  TMetaDatabase database_;
};

TEST_F(FB4TypesReaderTest, Firebird3IsToldEveryFieldItCannotHoldOneLineEach) {
  EXPECT_EQ(Lines(ObjectsUnheldBy(database_, 3).lines),
            "Domain D_AMOUNT: DECFLOAT(34)\n"
            "Column C_1 of T: INT128\n"
            "Column C_2 of T: NUMERIC(38,4)\n"
            "Column C_3 of T: DECIMAL(30,5)\n"
            "Column C_4 of T: NUMERIC(20,3)\n"
            "Column C_5 of T: NUMERIC(19,1)\n"
            "Column C_6 of T: NUMERIC(38,2)\n"
            "Column C_7 of T: DECFLOAT(16)\n"
            "Column C_8 of T: DECFLOAT(34)\n"
            "Column C_9 of T: TIME WITH TIME ZONE\n"
            "Column C_10 of T: TIMESTAMP WITH TIME ZONE\n"
            "Input parameter A of P: TIMESTAMP WITH TIME ZONE\n"
            "Argument X of F: DECFLOAT(16)\n"
            "Result of F: INT128\n");
  EXPECT_EQ(Lines(ObjectsUnheldBy(database_, 4).lines), "");
}

// Firebird 4 marks a text of OCTETS declared as BINARY or VARBINARY with
// sub-type 1; one declared with its character set keeps sub-type 0 and its
// declaration.
TEST(FB4TypesDDLTest, BinaryTextsAreBinaryForFirebird4AndCharactersOfOctetsFor3) {
  const struct {
    TFieldType type;
    const char* charset;
    int16_t sub_type;
    int reader;
    const char* text;
  } cases[] = {
      {uftChar, "OCTETS", 1, 4, "B BINARY(4)"},
      {uftVarchar, "OCTETS", 1, 4, "B VARBINARY(4)"},
      {uftChar, "OCTETS", 1, 3, "B CHAR(4) CHARACTER SET OCTETS"},
      {uftVarchar, "OCTETS", 1, 3, "B VARCHAR(4) CHARACTER SET OCTETS"},
      {uftChar, "OCTETS", 0, 4, "B CHAR(4) CHARACTER SET OCTETS"},
      {uftVarchar, "WIN1252", 0, 4, "B VARCHAR(4) CHARACTER SET WIN1252"},
  };
  for (const auto& c : cases) {
    TMetaDatabase database;
    database.SetReaderMajorVersion(c.reader);
    TMetaTable& table = AddTable(database, "T");
    auto& column = AddColumn(table, "B", c.type);
    column.SetSubType(c.sub_type);
    column.SetLength(4);
    column.SetCharacterSet(c.charset, 1, TCharacterSet::csUTF8);
    EXPECT_EQ(column.AsDDL(), c.text);

    auto& procedure = database.AddChild<TMetaProcedure>(TMetaDatabase::kProcedures);
    auto& parameter = procedure.AddChild<TMetaProcInField>(TMetaProcedure::kInputFields);
    parameter.SetName("B");
    parameter.SetFieldType(c.type);
    parameter.SetSubType(c.sub_type);
    parameter.SetLength(4);
    parameter.SetCharacterSet(c.charset, 1, TCharacterSet::csUTF8);
    EXPECT_EQ(parameter.AsDDL(), c.text);
    EXPECT_TRUE(column.UnheldBy(3).empty()) << c.text;
  }
}

}  // namespace
}  // namespace tandelo
