// How the catalogue's type columns become a field type and its type text:
// type codes, scaled values and their precision, text lengths in characters,
// the default character set, and the stored default clause.
#include "metadata/nodes/meta_field.h"

#include <gtest/gtest.h>

#include "db/database_error.h"

namespace tandelo {
namespace {

TEST(FieldTypeTest, ScaledCodesAreExactNumericsWithDerivedPrecision) {
  const struct {
    int16_t code, scale, precision, sub_type;
    std::string_view text;
  } cases[] = {
      {16, -2, 15, 1, "NUMERIC(15,2)"},
      {16, -2, 15, 2, "DECIMAL(15,2)"},
      {16, -2, 15, 0, "NUMERIC(15,2)"},
      {8, -2, 9, 2, "DECIMAL(9,2)"},  // a stored precision wins
      // No stored precision: from the storage type.
      {7, -1, 0, 0, "NUMERIC(4,1)"},
      {8, -3, 0, 0, "NUMERIC(7,3)"},
      {9, -4, 0, 1, "NUMERIC(15,4)"},
      {16, -6, 0, 2, "DECIMAL(15,6)"},
      {27, -2, 0, 0, "NUMERIC(15,2)"},
      // The sign of the stored scale does not matter.
      {8, 2, 0, 1, "NUMERIC(7,2)"},
  };
  for (const auto& c : cases) {
    TMetaBaseField field(nullptr);
    field.SetSubType(c.sub_type);
    field.SetCatalogueType(c.code, c.scale, 8, c.precision);
    EXPECT_EQ(field.FieldType(), uftNumeric) << c.text;
    EXPECT_EQ(field.ShortFieldType(), c.text);
    EXPECT_EQ(field.AsDDLNode(), c.text);
  }
}

TEST(FieldTypeTest, ScaleOnACodeWithoutPrecisionIsRefused) {
  for (int16_t code : {10, 11, 12, 14, 37, 261, 0, 99}) {
    TMetaBaseField field(nullptr);
    try {
      field.SetCatalogueType(code, -2, 8, 0);
      ADD_FAILURE() << "no error for code " << code;
    } catch (const EDatabaseError& error) {
      EXPECT_STREQ(error.what(), "Erreur inattendue.");
      EXPECT_EQ(error.GDSCode(), 0);
      EXPECT_EQ(error.SQLCode(), 0);
    }
  }
  // With a stored precision any code is taken as it is.
  TMetaBaseField field(nullptr);
  field.SetCatalogueType(10, -2, 4, 9);
  EXPECT_EQ(field.ShortFieldType(), "NUMERIC(9,2)");
}

TEST(FieldTypeTest, UnscaledCodesMapToTheirTypeNames) {
  const struct {
    int16_t code;
    TFieldType type;
    std::string_view text;
  } cases[] = {
      {7, uftSmallint, "SMALLINT"},
      {8, uftInteger, "INTEGER"},
      {9, uftQuad, "QUAD"},
      {10, uftFloat, "FLOAT"},
      {11, uftFloat, "FLOAT"},
      {12, uftDate, "DATE"},
      {13, uftTime, "TIME"},
      {14, uftChar, "CHAR(8)"},
      {15, uftChar, "CHAR(8)"},
      {16, uftInt64, "BIGINT"},
      {27, uftDoublePrecision, "DOUBLE PRECISION"},
      {35, uftTimestamp, "TIMESTAMP"},
      {37, uftVarchar, "VARCHAR(8)"},
      {38, uftVarchar, "VARCHAR(8)"},
      {40, uftCstring, "CSTRING(8)"},
      {41, uftCstring, "CSTRING(8)"},
      {45, uftBlobId, "BLOBID"},
      {261, uftBlob, "BLOB"},
  };
  for (const auto& c : cases) {
    TMetaBaseField field(nullptr);
    field.SetCatalogueType(c.code, 0, 8, 0);
    EXPECT_EQ(field.FieldType(), c.type) << c.code;
    EXPECT_EQ(field.ShortFieldType(), c.text) << c.code;
  }
}

TEST(FieldTypeTest, UnknownCodeLeavesTheTypeAsItWas) {
  TMetaBaseField fresh(nullptr);
  fresh.SetCatalogueType(30, 0, 1, 0);  // no field has code 30 (a time zone in a message)
  EXPECT_EQ(fresh.FieldType(), uftUnKnown);
  EXPECT_EQ(fresh.ShortFieldType(), "");
  EXPECT_EQ(fresh.AsDDLNode(), "");

  TMetaBaseField typed(nullptr);
  typed.SetFieldType(uftDate);
  typed.SetCatalogueType(999, 0, 4, 0);
  EXPECT_EQ(typed.FieldType(), uftDate);
}

TEST(FieldTypeTest, TextLengthsAreInCharacters) {
  const struct {
    TFieldType type;
    int16_t length, bytes_per_character;
    std::string_view text;
  } cases[] = {
      {uftVarchar, 40, 4, "VARCHAR(10)"},
      {uftChar, 3, 3, "CHAR(1)"},
      {uftCstring, 20, 1, "CSTRING(20)"},
      {uftVarchar, 10, 3, "VARCHAR(3)"},  // truncated
      {uftVarchar, 12, 0, "VARCHAR(12)"}, // no width known: bytes
  };
  for (const auto& c : cases) {
    TMetaBaseField field(nullptr);
    field.SetFieldType(c.type);
    field.SetLength(c.length);
    field.SetCharacterSet("X", c.bytes_per_character, TCharacterSet::csNONE);
    EXPECT_EQ(field.ShortFieldType(), c.text);
  }
}

TEST(FieldTypeTest, DefaultCharacterSetIsNotKept) {
  const struct {
    std::string_view name;
    TCharacterSet default_charset;
    std::string_view kept;
  } cases[] = {
      {"UTF8", TCharacterSet::csUTF8, ""},
      {"WIN1252", TCharacterSet::csUTF8, "WIN1252"},
      {"NONE", TCharacterSet::csNONE, ""},
      {"UTF8", TCharacterSet::csNONE, "UTF8"},
      {"UNICODE_FSS", TCharacterSet::csUNICODE_FSS, ""},
  };
  for (const auto& c : cases) {
    TMetaBaseField field(nullptr);
    field.SetCharacterSet(c.name, 1, c.default_charset);
    EXPECT_EQ(field.CharSet(), c.kept) << c.name;
  }
}

TEST(FieldTypeTest, StoredDefaultLosesItsKeyword) {
  const struct {
    std::string_view stored, value;
  } cases[] = {
      {"DEFAULT 'abc'", "'abc'"},
      {"default 0", "0"},
      {"  DEFAULT CURRENT_TIMESTAMP\r\n", "CURRENT_TIMESTAMP"},
      {"DEFAULT\n'x'", "'x'"},
      {"default   0", "  0"},  // what follows the keyword is kept as it is
      {"DEFAULT 'a b '", "'a b '"},
      {"DEFAULT", ""},
      // Procedure parameters may be declared with an equals sign.
      {"= 1.5", "1.5"},
      {"='x'", "'x'"},
      {"=\r\n  0", "0"},
      {"", ""},
      {" \t ", ""},
  };
  for (const auto& c : cases) {
    TMetaBaseField field(nullptr);
    field.SetDefaultSource(c.stored);
    EXPECT_EQ(field.DefaultValue(), c.value) << c.stored;
  }
}

TEST(FieldTypeTest, TrimCatalogueDropsControlsAndBlanksOnly) {
  EXPECT_EQ(TrimCatalogue("  CUSTOMER   "), "CUSTOMER");
  EXPECT_EQ(TrimCatalogue("\r\n\tA B\r\n"), "A B");
  EXPECT_EQ(TrimCatalogue("   "), "");
  EXPECT_EQ(TrimCatalogue("\xC3\x89 "), "\xC3\x89");  // UTF-8 bytes stay
}

}  // namespace
}  // namespace tandelo
