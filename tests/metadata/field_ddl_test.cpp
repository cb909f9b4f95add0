// The type clauses a field renders: table columns and domains (character
// set, collation, default, NOT NULL, checks, arrays, computed columns and
// columns on domains), procedure parameters and external-function arguments.
#include "metadata/nodes/meta_field.h"

#include <gtest/gtest.h>

#include "tests/metadata/table_test_tree.h"

namespace tandelo {
namespace {

using test::AddColumn;
using test::AddTable;

// Compares the exact clause that a field renders with the text expected for its attributes. The
// fixture owns one database with a table T, and its helpers add text columns and domains to that
// tree, while parameters and arguments are built without a parent. Attributes are set in any
// order; the place of each clause is decided when AsDDL is called, which is what most tests check.
// Computed columns have a second text, AsComputedDDL, that gives the expression in an ALTER TABLE.
// That text matters when AsDDL has to write a placeholder.
class FieldDDLTest : public ::testing::Test {
 protected:
  // The table is created inside database_, which works because database_ is declared, and so
  // constructed, before table_.
  FieldDDLTest() : table_(AddTable(database_, "T")) {}

  // The length is in bytes, as distinct from the characters that VARCHAR counts: 40 bytes at 4 per
  // character render as VARCHAR(10). The last argument of SetCharacterSet is the default set, here
  // UTF8, and a column in that set gets no CHARACTER SET clause.
  TMetaTableField& Text(const std::string& name, int16_t bytes,
                        std::string_view charset = "WIN1252",
                        int16_t bytes_per_character = 1) {
    auto& column = AddColumn(table_, name, uftVarchar);
    column.SetLength(bytes);
    column.SetCharacterSet(charset, bytes_per_character,
                           TCharacterSet::csUTF8);
    return column;
  }

  // Domains are numbered from 0 in the order of these calls, and SetDomainIndex refers to that
  // number.
  TMetaDomain& Domain(const std::string& name, TFieldType type) {
    auto& domain = database_.AddChild<TMetaDomain>(TMetaDatabase::kDomains);
    domain.SetName(name);
    domain.SetFieldType(type);
    return domain;
  }

  TMetaDatabase database_;
  TMetaTable& table_;
};

TEST_F(FieldDDLTest, CharacterSetAndCollationOfTextColumns) {
  EXPECT_EQ(Text("A", 40, "UTF8", 4).AsDDL(), "A VARCHAR(10)");
  EXPECT_EQ(Text("B", 10).AsDDL(), "B VARCHAR(10) CHARACTER SET WIN1252");
  auto& collated = Text("C", 10);
  collated.SetCollation("PXW_INTL");
  EXPECT_EQ(collated.AsDDL(),
            "C VARCHAR(10) CHARACTER SET WIN1252 COLLATE PXW_INTL");
  // A collation of the default set, with a default and NOT NULL between.
  auto& full = Text("D", 80, "UTF8", 4);
  full.SetCollation("UNICODE_CI");
  full.SetDefaultSource("DEFAULT 'abc'");
  full.SetNotNull(true);
  EXPECT_EQ(full.AsDDL(),
            "D VARCHAR(20) DEFAULT 'abc' NOT NULL COLLATE UNICODE_CI");
}

TEST_F(FieldDDLTest, ColumnNamesAreWrittenInNodeForm) {
  // The name is handed over with its quotes and written as it stands. AsDDLNode leaves the name
  // out and gives the type alone.
  auto& keyword = AddColumn(table_, "\"TYPE\"", uftSmallint);
  EXPECT_EQ(keyword.AsDDL(), "\"TYPE\" SMALLINT");
  EXPECT_EQ(keyword.AsDDLNode(), "SMALLINT");
}

TEST_F(FieldDDLTest, ArraysOfOneAndTwoDimensions) {
  auto& one = Text("A", 5);
  // The bounds belong to the type and so come before CHARACTER SET. ShortFieldType keeps them but
  // drops the character set.
  one.AddArrayBound(1, 3);
  EXPECT_EQ(one.AsDDL(), "A VARCHAR(5) [1:3] CHARACTER SET WIN1252");
  EXPECT_EQ(one.ShortFieldType(), "VARCHAR(5) [1:3]");

  auto& two = AddColumn(table_, "B", uftInteger);
  two.AddArrayBound(1, 10);
  // Each call adds one dimension, and they are written in the order of the calls, with a lower
  // bound of 0 written out like any other.
  two.AddArrayBound(0, 5);
  two.SetNotNull(true);
  EXPECT_EQ(two.AsDDL(), "B INTEGER [1:10,0:5] NOT NULL");
  EXPECT_EQ(two.ShortFieldType(), "INTEGER [1:10,0:5]");

  auto& negative = AddColumn(table_, "C", uftNumeric);
  negative.SetPrecision(15);
  negative.SetScale(2);
  negative.AddArrayBound(-2, 2);
  EXPECT_EQ(negative.AsDDL(), "C NUMERIC(15,2) [-2:2]");
}

TEST_F(FieldDDLTest, ColumnsOnDomainsNameTheDomainOnly) {
  auto& domain = Domain("D_NAME", uftVarchar);
  domain.SetLength(10);
  auto& quoted_domain = Domain("\"d_lower\"", uftInteger);

  auto& plain = Text("A", 10);
  // Index 0 is D_NAME, the first domain added. From here on the column's own length and character
  // set are no longer written, since the domain supplies them.
  plain.SetDomainIndex(0);
  EXPECT_EQ(plain.AsDDL(), "A D_NAME");
  EXPECT_EQ(plain.Domain(), &domain);

  // Own NOT NULL, default and collation are kept: the collation changes
  // how the column compares and sorts.
  auto& own = Text("B", 10);
  own.SetDomainIndex(0);
  own.SetNotNull(true);
  own.SetCollation("PXW_INTL");
  own.SetDefaultSource("DEFAULT 'x'");
  EXPECT_EQ(own.AsDDL(), "B D_NAME DEFAULT 'x' NOT NULL COLLATE PXW_INTL");

  auto& on_quoted = AddColumn(table_, "C", uftInteger);
  on_quoted.SetDomainIndex(1);
  EXPECT_EQ(on_quoted.AsDDL(), "C \"d_lower\"");
  EXPECT_EQ(on_quoted.Domain(), &quoted_domain);

  // A column that was given no domain index answers with a null pointer, so callers must test it.
  EXPECT_EQ(AddColumn(table_, "D").Domain(), nullptr);
}

TEST_F(FieldDDLTest, BlobsWithSubTypeAndSegmentSize) {
  auto& binary = AddColumn(table_, "B", uftBlob);
  // No sub-type is set, yet SUB_TYPE 0 is written out. The short form drops both the sub-type and
  // the segment size.
  binary.SetSegmentLength(80);
  EXPECT_EQ(binary.AsDDL(), "B BLOB SUB_TYPE 0 SEGMENT SIZE 80");
  EXPECT_EQ(binary.ShortFieldType(), "BLOB");

  auto& text = AddColumn(table_, "T", uftBlob);
  text.SetSubType(1);
  text.SetSegmentLength(80);
  text.SetCharacterSet("UTF8", 4, TCharacterSet::csUTF8);
  EXPECT_EQ(text.AsDDL(), "T BLOB SUB_TYPE 1 SEGMENT SIZE 80");

  // Text blobs are copied byte for byte: the target must read them in the
  // same character set as the source.
  auto& foreign_text = AddColumn(table_, "W", uftBlob);
  foreign_text.SetSubType(1);
  foreign_text.SetSegmentLength(80);
  foreign_text.SetCharacterSet("WIN1252", 1, TCharacterSet::csUTF8);
  foreign_text.SetDefaultSource("DEFAULT 'x'");
  EXPECT_EQ(foreign_text.AsDDL(),
            "W BLOB SUB_TYPE 1 SEGMENT SIZE 80 CHARACTER SET WIN1252 "
            "DEFAULT 'x'");
}

TEST_F(FieldDDLTest, ComputedColumnsKeepTheirDeclaredTypeAndExpressionAsStored) {
  auto& computed = Text("FULL_NAME", 20);
  computed.SetCharacterSet("WIN1252", 1, TCharacterSet::csUTF8);
  computed.SetComputedSource("(FIRST_NAME || ' ' || LAST_NAME)");
  EXPECT_EQ(computed.AsDDL(),
            "FULL_NAME VARCHAR(20) CHARACTER SET WIN1252 COMPUTED BY "
            "(FIRST_NAME || ' ' || LAST_NAME)");
  // A collation comes from a collated operand alone, which no declared type
  // keeps: the type is left to the expression.
  auto& collated = Text("SORT_NAME", 20);
  collated.SetCharacterSet("WIN1252", 1, TCharacterSet::csUTF8);
  collated.SetCollation("PXW_INTL");
  collated.SetComputedSource("(FIRST_NAME)");
  EXPECT_EQ(collated.AsDDL(), "SORT_NAME COMPUTED BY (FIRST_NAME)");
  // The ALTER has no TYPE either, for the same reason: the collation would be lost with a declared
  // type.
  EXPECT_EQ(collated.AsComputedDDL(),
            "ALTER TABLE " + table_.Name() + " ALTER SORT_NAME COMPUTED BY (FIRST_NAME);");

  auto& spread = AddColumn(table_, "TOTAL", uftNumeric);
  spread.SetPrecision(18);
  spread.SetScale(2);
  spread.SetSubType(1);  // declared NUMERIC
  spread.SetComputedSource("(\r\n  QTY * PRICE\r\n)");
  EXPECT_EQ(spread.AsDDL(), "TOTAL NUMERIC(18,2) COMPUTED BY (\r\n  QTY * PRICE\r\n)");

  // A scaled number of sub-type 0 is what the server derived from an
  // undeclared expression: the copy lets it derive the same again.
  auto& derived = AddColumn(table_, "DERIVED", uftNumeric);
  derived.SetPrecision(18);
  derived.SetScale(2);
  derived.SetComputedSource("(QTY * PRICE)");
  EXPECT_EQ(derived.AsDDL(), "DERIVED COMPUTED BY (QTY * PRICE)");

  // A text of no length cannot be declared: the expression gives the type.
  auto& empty = Text("NOTHING", 0);
  empty.SetComputedSource("('')");
  EXPECT_EQ(empty.AsDDL(), "NOTHING COMPUTED BY ('')");
}

// Another version derives types by other rules: Firebird 4 makes
// NUMERIC(38,2) of the expression Firebird 3 made NUMERIC(18,2) of, so for
// it the stored type is declared, in the column and in its ALTER.
TEST_F(FieldDDLTest, ComputedColumnsDeclareTheirStoredTypeForAnotherVersion) {
  auto& derived = AddColumn(table_, "RATIO", uftNumeric);
  derived.SetPrecision(18);
  derived.SetScale(2);
  derived.SetComputedSource("(1.00 * READS / nullif(HITS, 0))");
  // This makes AsDDL write NULL in place of the expression, which then appears only in
  // AsComputedDDL.
  derived.SetComputedAfterTables(true);
  const struct {
    int catalogue, reader;
    const char* column;
    const char* alter;
  } cases[] = {
      {3, 3, "RATIO COMPUTED BY (NULL)",
       " ALTER RATIO COMPUTED BY (1.00 * READS / nullif(HITS, 0));"},
      {4, 4, "RATIO COMPUTED BY (NULL)",
       " ALTER RATIO COMPUTED BY (1.00 * READS / nullif(HITS, 0));"},
      {3, 4, "RATIO NUMERIC(18,2) COMPUTED BY (NULL)",
       " ALTER RATIO TYPE NUMERIC(18,2) COMPUTED BY (1.00 * READS / nullif(HITS, 0));"},
  };
  // One column serves all three cases, because the versions are read from the database each time a
  // text is rendered. The type is declared only where the catalogue and the reader differ, as in 3
  // to 4.
  for (const auto& c : cases) {
    database_.SetCatalogueMajorVersion(c.catalogue);
    database_.SetReaderMajorVersion(c.reader);
    EXPECT_EQ(derived.AsDDL(), c.column) << c.catalogue << " to " << c.reader;
    EXPECT_EQ(derived.AsComputedDDL(), "ALTER TABLE " + table_.Name() + c.alter)
        << c.catalogue << " to " << c.reader;
  }
}

// Whatever follows the expression in the statement, such as a comma, would become part of an open
// line comment, so a line break is added. In the second case the stored text already ends the
// comment before its parenthesis, and the third has only a block comment; both stay unchanged.
TEST_F(FieldDDLTest, ComputedExpressionEndingInALineCommentEndsItsLine) {
  const struct {
    const char* stored;
    const char* rendered;
  } cases[] = {
      {"(QTY) -- the quantity", "(QTY) -- the quantity\r\n"},
      {"(QTY -- the quantity\r\n)", "(QTY -- the quantity\r\n)"},
      {"(QTY /* no line comment */)", "(QTY /* no line comment */)"},
  };
  for (const auto& c : cases) {
    auto& column = AddColumn(table_, "Q", uftInteger);
    column.SetComputedSource(c.stored);
    EXPECT_EQ(column.AsDDL(), std::string("Q INTEGER COMPUTED BY ") + c.rendered) << c.stored;
  }
}

TEST_F(FieldDDLTest, ComputedColumnReadingOtherTablesStartsWithAPlaceholder) {
  // An unscaled BIGINT keeps its type in both texts, unlike the scaled number of sub-type 0 in
  // RATIO, whose type is left to the expression when the versions agree.
  auto& count = AddColumn(table_, "N", uftInt64);
  count.SetComputedSource("((select count(*) from B))");
  count.SetComputedAfterTables(true);
  EXPECT_EQ(count.AsDDL(), "N BIGINT COMPUTED BY (NULL)");
  EXPECT_EQ(count.AsComputedDDL(),
            "ALTER TABLE " + table_.Name() +
                " ALTER N TYPE BIGINT COMPUTED BY ((select count(*) from B));");
}

TEST_F(FieldDDLTest, SystemDomainsAreNamed) {
  auto& owner = Text("OWNER_NAME", 31);
  owner.SetCharacterSet("UNICODE_FSS", 3, TCharacterSet::csUTF8);
  // The system domain takes the place of the type, length and character set set above; only the
  // column's own NOT NULL is still added.
  owner.SetSystemDomain("RDB$USER");
  owner.SetNotNull(true);
  EXPECT_EQ(owner.AsDDL(), "OWNER_NAME RDB$USER NOT NULL");
}

TEST_F(FieldDDLTest, TextBlobsKeepTheirCollation) {
  auto& notes = AddColumn(table_, "NOTES", uftBlob);
  notes.SetSubType(1);
  notes.SetSegmentLength(80);
  notes.SetCharacterSet("ISO8859_1", 1, TCharacterSet::csUTF8);
  notes.SetCollation("FR_FR");
  EXPECT_EQ(notes.AsDDL(),
            "NOTES BLOB SUB_TYPE 1 SEGMENT SIZE 80 CHARACTER SET ISO8859_1 COLLATE FR_FR");
}

TEST_F(FieldDDLTest, DomainStatements) {
  auto& positive = Domain("D_POS", uftInteger);
  positive.SetValidationSource("CHECK (VALUE > 0)");
  EXPECT_EQ(positive.AsDDL(), "CREATE DOMAIN D_POS AS INTEGER CHECK (VALUE > 0);");
  // For a domain the full text is the same single statement.
  EXPECT_EQ(positive.AsFullDDLNode(), positive.AsDDL());

  auto& money = Domain("\"Money\"", uftNumeric);
  money.SetPrecision(18);
  money.SetScale(4);
  // Sub-type 2 makes this DECIMAL, where sub-type 1 gives NUMERIC; precision and scale are the
  // same for either.
  money.SetSubType(2);
  money.SetDefaultSource("DEFAULT 0");
  money.SetNotNull(true);
  EXPECT_EQ(money.AsDDL(),
            "CREATE DOMAIN \"Money\" AS DECIMAL(18,4) DEFAULT 0 NOT NULL;");

  auto& grid = Domain("D_GRID", uftSmallint);
  // Two dimensions with equal bounds are both kept, giving [1:2,1:2].
  grid.AddArrayBound(1, 2);
  grid.AddArrayBound(1, 2);
  EXPECT_EQ(grid.AsDDL(), "CREATE DOMAIN D_GRID AS SMALLINT [1:2,1:2];");
}

TEST_F(FieldDDLTest, DomainCheckComesBeforeItsCollation) {
  // The server refuses COLLATE in front of a domain's CHECK.
  auto& code = Domain("D_CODE", uftVarchar);
  code.SetLength(10);
  code.SetCharacterSet("WIN1252", 1, TCharacterSet::csUTF8);
  code.SetCollation("PXW_INTL");
  code.SetDefaultSource("DEFAULT 'x'");
  code.SetNotNull(true);
  code.SetValidationSource("CHECK (VALUE > 'a')");
  EXPECT_EQ(code.AsDDL(),
            "CREATE DOMAIN D_CODE AS VARCHAR(10) CHARACTER SET WIN1252 "
            "DEFAULT 'x' NOT NULL CHECK (VALUE > 'a') COLLATE PXW_INTL;");
}

TEST_F(FieldDDLTest, ParameterClausePutsTheDefaultLast) {
  // A null parent means there is no database to ask for versions or domains, so the clause has to
  // come from the field's own attributes. In a table column the collation is written after the
  // default; in a parameter it comes before.
  TMetaProcInField text(nullptr);
  text.SetName("X");
  text.SetFieldType(uftVarchar);
  text.SetLength(10);
  text.SetCharacterSet("WIN1252", 1, TCharacterSet::csUTF8);
  text.SetCollation("PXW_INTL");
  text.SetDefaultSource("DEFAULT 'q'");
  EXPECT_EQ(text.AsDDL(),
            "X VARCHAR(10) CHARACTER SET WIN1252 COLLATE PXW_INTL DEFAULT 'q'");

  TMetaProcOutField number(nullptr);
  number.SetName("\"Value\"");
  number.SetFieldType(uftInteger);
  number.SetDefaultSource("DEFAULT 3");
  EXPECT_EQ(number.AsDDL(), "\"Value\" INTEGER DEFAULT 3");

  // A blob parameter has no character set clause; a collation on a
  // non-text type is ignored.
  TMetaField blob(nullptr);
  blob.SetName("B");
  blob.SetFieldType(uftBlob);
  blob.SetSubType(1);
  blob.SetSegmentLength(80);
  blob.SetCharacterSet("WIN1252", 1, TCharacterSet::csUTF8);
  blob.SetCollation("PXW_INTL");
  EXPECT_EQ(blob.AsDDL(), "B BLOB SUB_TYPE 1 SEGMENT SIZE 80");
}

// Mechanism 0 adds BY VALUE, 2 adds BY DESCRIPTOR and -1 adds FREE_IT. The pairs with 1, 3 and 5
// add nothing, so an argument passed that way shows its type alone.
TEST_F(FieldDDLTest, ArgumentClauseByMechanism) {
  const struct {
    TFieldType type;
    int16_t mechanism;
    std::string_view text;
  } cases[] = {
      {uftInteger, 0, "INTEGER BY VALUE"},
      {uftInteger, 1, "INTEGER"},
      {uftCstring, 2, "CSTRING(20) CHARACTER SET WIN1252 BY DESCRIPTOR"},
      {uftCstring, -1, "CSTRING(20) CHARACTER SET WIN1252 FREE_IT"},
      {uftBlob, 2, "BLOB BY DESCRIPTOR"},
      {uftBlob, 5, "BLOB"},
      {uftDoublePrecision, 3, "DOUBLE PRECISION"},
  };
  // Every case gets the same length, segment size and character set, so the expected texts also
  // show which types ignore them: INTEGER takes none, and a blob argument names neither sub-type
  // nor segment size. An argument has no name of its own here, and position 3 gives it "Field 3".
  for (const auto& c : cases) {
    TMetaUDFField argument(nullptr);
    argument.SetFieldType(c.type);
    argument.SetLength(20);
    argument.SetSegmentLength(80);
    argument.SetCharacterSet("WIN1252", 1, TCharacterSet::csUTF8);
    argument.SetMechanism(c.mechanism);
    argument.SetPosition(3);
    EXPECT_EQ(argument.AsDDL(), c.text);
    EXPECT_EQ(argument.Name(), "Field 3");
  }
}

}  // namespace
}  // namespace tandelo
