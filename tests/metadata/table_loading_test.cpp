// Domains, tables, keys, indices and checks loaded from real databases on the
// embedded engine through the field, table and key loaders, rendered as DDL,
// and that DDL run on a fresh database, which must load back to the same
// texts.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "db/connection.h"
#include "db/statement.h"
#include "db/transaction.h"
#include "metadata/names/identifier_quoting.h"
#include "metadata/nodes/meta_constraint.h"
#include "metadata/nodes/meta_database.h"
#include "metadata/nodes/meta_field.h"
#include "metadata/nodes/meta_grant.h"
#include "metadata/nodes/meta_table.h"
#include "metadata/nodes/meta_trigger.h"
#include "tests/support/test_support.h"

namespace tandelo {
namespace {

// Checks the catalogue loaders by a full round trip on real database files. A script creates a
// database, LoadedSchema reads its system tables into a TMetaDatabase, and SchemaText renders that
// tree for comparison with a fixed text. CreationStatements cuts the same tree into single
// statements, which RunOn executes on an empty database that is then loaded and compared in turn.
// Load works in a fixed order, domains, tables, foreign keys, views, because columns point at
// domains and foreign keys at tables. The remaining tests load small or empty schemas, some with
// another default character set or with loading options off.
constexpr std::string_view kCharsets =
    "select   RDB$CHARACTER_SET_ID, RDB$CHARACTER_SET_NAME, "
    "RDB$BYTES_PER_CHARACTER from   RDB$CHARACTER_SETS";

// A database on the embedded engine and a schema tree loaded from it: its
// domains, tables with their foreign keys, and views.
class LoadedSchema {
 public:
  // Attaches at once, so the file must already exist. No password is set, as the embedded engine
  // does not check one.
  explicit LoadedSchema(const std::string& path) {
    connection_.SetDatabaseName(path);
    connection_.SetUserName("SYSDBA");
    connection_.SetCharacterSet(TCharacterSet::csUTF8);
    connection_.Attach();
  }

  // The tree, for setting loading options before Load.
  TMetaDatabase& Database() { return database_; }

  // Appends to the tree without clearing it, so call it once per object. The default_charset
  // should be the database's own default: columns in that set are rendered without a CHARACTER SET
  // clause. The returned tree belongs to this object.
  TMetaDatabase& Load(TCharacterSet default_charset = TCharacterSet::csUTF8) {
    database_.SetDefaultCharset(default_charset);
    // One snapshot for all queries gives them the same state of the catalogue. It is declared
    // before the statements, so they are destroyed before it.
    db::Transaction transaction(connection_,
                                db::TransactionOptions::ReadOnlySnapshot());
    // Each query has its own statement because list is still in the middle of its rows while the
    // loaders run the others for the current row.
    db::Statement list(transaction), columns(transaction),
        charsets(transaction), keys(transaction), indices(transaction),
        foreign(transaction), checks(transaction), triggers(transaction),
        dimensions(transaction), grants(transaction), field_grants(transaction);
    charsets.SetKeepRows(true);
    keys.SetKeepRows(true);
    charsets.SetSQL(std::string(kCharsets));
    columns.SetSQL(std::string(kColumnQuery));
    keys.SetSQL(std::string(kKeyQuery));
    indices.SetSQL(std::string(kIndexQuery));
    foreign.SetSQL(std::string(kForeignKeyQuery));
    checks.SetSQL(std::string(kCheckQuery));
    triggers.SetSQL(std::string(kTriggerQuery.For(test::FirebirdMajorVersion())));
    dimensions.SetSQL(std::string(kArrayDimensionQuery));
    grants.SetSQL(std::string(kObjectGrantQuery));
    field_grants.SetSQL(std::string(kFieldGrantQuery));

    // Domains come first so that a column can point at its domain's node when its table is loaded.
    list.SetSQL(std::string(kDomainQuery));
    for (list.Open(); !list.Eof(); list.Next())
      database_.AddChild<TMetaDomain>(TMetaDatabase::kDomains)
          .LoadFieldRow(list, charsets, dimensions, default_charset);

    list.SetSQL(std::string(kTableListQuery.For(test::FirebirdMajorVersion())));
    for (list.Open(); !list.Eof(); list.Next())
      database_.AddChild<TMetaTable>(TMetaDatabase::kTables)
          .LoadTable(list, columns, charsets, keys, indices, checks, triggers,
                     dimensions, grants, field_grants, database_.OIDTables,
                     default_charset);
    // A foreign key refers to another table of the tree, which may come later in the list, so the
    // keys wait until every table has been added.
    for (int i = 0; i < database_.TablesCount(); ++i) {
      TMetaTable& table = database_.Tables(i);
      // The catalogue stores names without quotes: the node "order_line" is looked up as
      // order_line.
      foreign.SetParam(0, UnquoteIdentifier(table.Name()));
      foreign.Open();
      table.LoadForeignKeys(foreign);
    }

    list.SetSQL(std::string(kViewListQuery));
    for (list.Open(); !list.Eof(); list.Next())
      database_.AddChild<TMetaView>(TMetaDatabase::kViews)
          .LoadView(list, columns, charsets, triggers, dimensions, grants,
                    field_grants, database_.OIDViews, default_charset);
    return database_;
  }

 private:
  db::Connection connection_;
  TMetaDatabase database_;
};

// Every statement that recreates the loaded schema, in creation order: the
// way the program adds each kind after the tables.
std::vector<std::string> CreationStatements(const TMetaDatabase& database) {
  std::vector<std::string> statements;
  for (int i = 0; i < database.DomainsCount(); ++i)
    statements.push_back(database.Domains(i).AsFullDDLNode());
  for (int i = 0; i < database.TablesCount(); ++i)
    statements.push_back(database.Tables(i).AsFullDDLNode());
  for (int i = 0; i < database.ViewsCount(); ++i)
    statements.push_back(database.Views(i).AsFullDDLNode());
  // The outer loop runs over the kinds, not the tables, so every unique and primary key exists
  // before the first foreign key that may reference it. FK_LINE_ORDER, for one, needs PK_ORDER on
  // another table.
  for (int list : {TMetaTable::kUniques, TMetaTable::kPrimary,
                   TMetaTable::kForeign, TMetaTable::kIndices,
                   TMetaTable::kChecks})
    for (int i = 0; i < database.TablesCount(); ++i) {
      const TMetaTable& table = database.Tables(i);
      for (int j = 0; j < table.ChildCount(list); ++j) {
        // Two statements in one text are split at their CR LF.
        const std::string text = table.GetChild(list, j).AsFullDDL();
        // An inactive index such as IX_INACTIVE gives a CREATE and an ALTER INDEX statement in one
        // text. The first part keeps its semicolon (split + 1) and the second starts after
        // semicolon, CR and LF (split + 3). Without a match the whole text is one statement. The
        // cut allows for two statements at most.
        const size_t split = text.find(";\r\n");
        statements.push_back(text.substr(0, split == std::string::npos
                                                ? text.size()
                                                : split + 1));
        if (split != std::string::npos)
          statements.push_back(text.substr(split + 3));
      }
    }
  return statements;
}

// The whole schema as one text, for comparing two loads.
std::string SchemaText(const TMetaDatabase& database) {
  std::string text;
  for (int i = 0; i < database.DomainsCount(); ++i)
    text += database.Domains(i).AsFullDDL() + "\r\n";
  for (int i = 0; i < database.TablesCount(); ++i)
    text += database.Tables(i).AsFullDDL() + "\r\n";
  for (int i = 0; i < database.ViewsCount(); ++i)
    text += database.Views(i).AsFullDDL() + "\r\n";
  return text;
}

void RunOn(const std::string& path, const std::vector<std::string>& statements) {
  db::Connection connection;
  connection.SetDatabaseName(path);
  connection.SetUserName("SYSDBA");
  connection.SetCharacterSet(TCharacterSet::csUTF8);
  connection.Attach();
  db::Transaction transaction(connection,
                              db::TransactionOptions::ReadCommittedWrite());
  // Each statement is committed before the next, since Firebird makes DDL effective at commit and
  // later statements build on earlier ones. A failure is recorded with the statement's text and
  // the loop goes on, so one failure may bring others with it.
  for (const std::string& statement : statements) {
    SCOPED_TRACE(statement);
    EXPECT_NO_THROW({
      db::ExecuteImmediate(transaction, statement);
      transaction.Commit();
    });
  }
}

// Mixes plain and quoted names, domains, arrays, blobs, computed columns, named and unnamed
// constraints, and expression, descending and inactive indices. ORDER is created before CUSTOMER,
// yet the loaded tree lists CUSTOMER first; the positions used in the tests are those of the tree.
constexpr const char* kSchema = R"(
create domain D_POS as integer default 1 check (value > 0);
create domain D_CODE as varchar(10) character set win1252 default 'x' not null
  check (value > 'a') collate pxw_intl;
create domain "d_Grid" as smallint [1:2, 0:3];
create domain D_MONEY as decimal(18,4) default 0;
create table "ORDER" (
  ID integer not null,
  "Type" varchar(20) character set win1252 collate pxw_intl,
  "VALUE" numeric(15,2) default 0,
  QTY D_POS,
  QTY2 D_POS not null,
  CODE D_CODE,
  NOTE blob sub_type 1 segment size 80 character set win1252,
  MEMO blob sub_type 1,
  RAW blob sub_type 0 segment size 512,
  NAME_U varchar(10) default 'n' not null collate unicode_ci,
  LETTER char(1) character set iso8859_1,
  GRID integer [1:10, 0:5],
  WORDS varchar(5) [1:3] character set win1252,
  TOTAL computed by ("VALUE" * 2),
  AMOUNT decimal(9,3),
  RATE double precision,
  STAMP timestamp default current_timestamp,
  constraint PK_ORDER primary key (ID)
);
create table CUSTOMER (
  ID integer not null primary key,
  "Code" char(3) not null,
  unique ("Code")
);
create table "order_line" (
  ID integer not null,
  ORDER_ID integer,
  CUST_ID integer,
  "POSITION" smallint,
  constraint FK_LINE_ORDER foreign key (ORDER_ID) references "ORDER" (ID)
    on delete cascade on update set null,
  foreign key (CUST_ID) references CUSTOMER (ID),
  constraint UQ_LINE unique (ORDER_ID, "POSITION") using desc index IX_UQ_LINE,
  check ("POSITION" > 0)
);
create index IX_UPPER on CUSTOMER computed by (upper("Code"));
create descending index IX_ORDER_TYPE on "ORDER" ("Type", ID);
create unique index IX_INACTIVE on "order_line" (ID);
alter index IX_INACTIVE inactive;
create view V_ORDERS (ID, "Kind") as
  select ID, "Type" from "ORDER";
)";

// Differs from the script where the engine fills something in: a text blob without a segment size
// gets 80, and index names such as RDB$PRIMARY1 and RDB$FOREIGN3 are generated. USING INDEX writes
// those names out, so a replay keeps them whatever order the keys are added in. Check and default
// sources stay in lower case because they are stored as typed, while rendered keywords are in
// upper case.
constexpr std::string_view kSchemaText =
    "CREATE DOMAIN D_POS AS INTEGER DEFAULT 1 check (value > 0);\r\n"
    "CREATE DOMAIN D_CODE AS VARCHAR(10) CHARACTER SET WIN1252 DEFAULT 'x' "
    "NOT NULL check (value > 'a') COLLATE PXW_INTL;\r\n"
    "CREATE DOMAIN \"d_Grid\" AS SMALLINT [1:2,0:3];\r\n"
    "CREATE DOMAIN D_MONEY AS DECIMAL(18,4) DEFAULT 0;\r\n"
    "CREATE TABLE CUSTOMER (\r\n"
    "   ID INTEGER NOT NULL,\r\n"
    "   \"Code\" CHAR(3) NOT NULL\r\n"
    ");\r\n"
    "ALTER TABLE CUSTOMER ADD PRIMARY KEY (ID) USING INDEX RDB$PRIMARY1;\r\n"
    "ALTER TABLE CUSTOMER ADD UNIQUE (\"Code\") USING INDEX RDB$2;\r\n"
    "CREATE INDEX IX_UPPER ON CUSTOMER COMPUTED BY (upper(\"Code\"));\r\n"
    "CREATE TABLE \"ORDER\" (\r\n"
    "   ID INTEGER NOT NULL,\r\n"
    "   \"Type\" VARCHAR(20) CHARACTER SET WIN1252 COLLATE PXW_INTL,\r\n"
    "   \"VALUE\" NUMERIC(15,2) DEFAULT 0,\r\n"
    "   QTY D_POS,\r\n"
    "   QTY2 D_POS NOT NULL,\r\n"
    "   CODE D_CODE,\r\n"
    "   NOTE BLOB SUB_TYPE 1 SEGMENT SIZE 80 CHARACTER SET WIN1252,\r\n"
    "   MEMO BLOB SUB_TYPE 1 SEGMENT SIZE 80,\r\n"
    "   RAW BLOB SUB_TYPE 0 SEGMENT SIZE 512,\r\n"
    "   NAME_U VARCHAR(10) DEFAULT 'n' NOT NULL COLLATE UNICODE_CI,\r\n"
    "   LETTER CHAR(1) CHARACTER SET ISO8859_1,\r\n"
    "   GRID INTEGER [1:10,0:5],\r\n"
    "   WORDS VARCHAR(5) [1:3] CHARACTER SET WIN1252,\r\n"
    "   TOTAL COMPUTED BY (\"VALUE\" * 2),\r\n"
    "   AMOUNT DECIMAL(9,3),\r\n"
    "   RATE DOUBLE PRECISION,\r\n"
    "   STAMP TIMESTAMP DEFAULT current_timestamp\r\n"
    ");\r\n"
    "ALTER TABLE \"ORDER\" ADD CONSTRAINT PK_ORDER PRIMARY KEY (ID) USING "
    "INDEX PK_ORDER;\r\n"
    "CREATE DESCENDING INDEX IX_ORDER_TYPE ON \"ORDER\" (\"Type\", ID);\r\n"
    "CREATE TABLE \"order_line\" (\r\n"
    "   ID INTEGER NOT NULL,\r\n"
    "   ORDER_ID INTEGER,\r\n"
    "   CUST_ID INTEGER,\r\n"
    "   \"POSITION\" SMALLINT\r\n"
    ");\r\n"
    "ALTER TABLE \"order_line\" ADD CONSTRAINT UQ_LINE UNIQUE (ORDER_ID, "
    "\"POSITION\") USING DESC INDEX IX_UQ_LINE;\r\n"
    "CREATE UNIQUE INDEX IX_INACTIVE ON \"order_line\" (ID);\r\n"
    "ALTER INDEX IX_INACTIVE INACTIVE;\r\n"
    "ALTER TABLE \"order_line\" ADD CONSTRAINT FK_LINE_ORDER FOREIGN KEY "
    "(ORDER_ID) REFERENCES \"ORDER\" (ID) ON DELETE CASCADE ON UPDATE SET "
    "NULL USING INDEX FK_LINE_ORDER;\r\n"
    "ALTER TABLE \"order_line\" ADD FOREIGN KEY (CUST_ID) REFERENCES CUSTOMER "
    "(ID) USING INDEX RDB$FOREIGN3;\r\n"
    "ALTER TABLE \"order_line\" ADD check (\"POSITION\" > 0);\r\n"
    "RECREATE VIEW V_ORDERS (\r\n"
    "   ID,\r\n"
    "   \"Kind\"\r\n"
    ")\r\n"
    "AS\r\n"
    "select ID, \"Type\" from \"ORDER\"\r\n"
    ";\r\n";

// kSchemaText as the Firebird under test renders it. Firebird 3 gives
// TOTAL's product a NUMERIC(18,2) of sub-type 0, which no declaration makes,
// so its type is left to the expression; Firebird 4 gives it a
// NUMERIC(38,2) of sub-type 1, as declared, and the type is written out.
std::string ExpectedSchemaText() {
  std::string text(kSchemaText);
  if (test::FirebirdMajorVersion() >= 4) {
    constexpr std::string_view kDerived = "   TOTAL COMPUTED BY";
    // Puts the type between the column name and COMPUTED BY, leaving the expression after it as it
    // was. The marker must occur in the text: replace throws if find returns npos.
    text.replace(text.find(kDerived), kDerived.size(), "   TOTAL NUMERIC(38,2) COMPUTED BY");
  }
  return text;
}

class TableLoadingTest : public ::testing::Test {
 protected:
  // gtest builds a new fixture, and so a new TempDir, for each test. LoadedSchema objects live in
  // the test body and are destroyed before dir_, which holds their files.
  test::TempDir dir_;
};

TEST_F(TableLoadingTest, SchemaLoadsAndRendersAsItWasDeclared) {
  const std::string path = dir_.File("source.fdb");
  test::CreateDatabase(path, kSchema);
  LoadedSchema source(path);
  TMetaDatabase& database = source.Load();
  EXPECT_EQ(SchemaText(database), ExpectedSchemaText());

  // What the loaders recorded beside the texts.
  const TMetaTable& order = database.Tables(1);
  // Field 3 is QTY, declared with D_POS; the addresses are compared because the column refers to
  // the domain node itself.
  EXPECT_EQ(order.Fields(3).Domain(), &database.Domains(0));
  EXPECT_EQ(order.Fields(11).ArrayBoundsCount(), 2);
  EXPECT_EQ(order.Fields(11).ShortFieldType(), "INTEGER [1:10,0:5]");
  // Loading a key or index also marks its columns: ID by PK_ORDER, "Type" by IX_ORDER_TYPE. Marks
  // add up, as ORDER_ID of order_line below is in a foreign key and a unique constraint.
  EXPECT_TRUE(order.Fields(0).FieldInfos().Contains(fiPrimary));
  EXPECT_TRUE(order.Fields(1).FieldInfos().Contains(fiIndice));
  const TMetaTable& line = database.Tables(2);
  EXPECT_EQ(&line.Foreign(0).ForTable(), &order);
  EXPECT_TRUE(line.Fields(1).FieldInfos().Contains(fiForeign));
  EXPECT_TRUE(line.Fields(1).FieldInfos().Contains(fiUnique));
  // IX_UPPER is computed from an expression, so it has no column list.
  EXPECT_EQ(database.Tables(0).Indices(0).FieldsCount(), 0);
}

TEST_F(TableLoadingTest, RecreatedSchemaLoadsBackTheSame) {
  const std::string source_path = dir_.File("source.fdb");
  const std::string target_path = dir_.File("target.fdb");
  test::CreateDatabase(source_path, kSchema);
  test::CreateDatabase(target_path);
  LoadedSchema source(source_path);
  RunOn(target_path, CreationStatements(source.Load()));
  LoadedSchema target(target_path);
  EXPECT_EQ(SchemaText(target.Load()), ExpectedSchemaText());
}

TEST_F(TableLoadingTest, EngineDomainsAreLeftOut) {
  // Firebird 3 keeps a few system domains whose names do not start with
  // RDB$ (SEC$USER_NAME, ...).
  const std::string path = dir_.File("empty.fdb");
  test::CreateDatabase(path);
  LoadedSchema schema(path);
  TMetaDatabase& database = schema.Load();
  // Nothing was created here, so both list queries must filter out the engine's own objects.
  EXPECT_EQ(database.DomainsCount(), 0);
  EXPECT_EQ(database.TablesCount(), 0);
}

TEST_F(TableLoadingTest, CharacterSetsAgainstAnotherDefault) {
  const std::string path = dir_.File("latin.fdb");
  // The last argument is the database's default character set, and Load gets the same one below. A
  // and F use it and get no clause; NONE and OCTETS are written out like UTF8.
  test::CreateDatabase(path,
                       "create table T (A varchar(10), B varchar(10) character "
                       "set UTF8, C char(4) character set NONE, D varchar(8) "
                       "character set OCTETS, E blob sub_type 1 character set "
                       "UTF8, F blob sub_type 1);",
                       "ISO8859_1");
  LoadedSchema schema(path);
  TMetaDatabase& database = schema.Load(TCharacterSet::csISO8859_1);
  EXPECT_EQ(database.Tables(0).AsDDLNode(),
            "CREATE TABLE T (\r\n"
            "   A VARCHAR(10),\r\n"
            "   B VARCHAR(10) CHARACTER SET UTF8,\r\n"
            "   C CHAR(4) CHARACTER SET NONE,\r\n"
            "   D VARCHAR(8) CHARACTER SET OCTETS,\r\n"
            "   E BLOB SUB_TYPE 1 SEGMENT SIZE 80 CHARACTER SET UTF8,\r\n"
            "   F BLOB SUB_TYPE 1 SEGMENT SIZE 80\r\n"
            ");");
  // Length counts bytes: 10 characters of 4 bytes each make 40, and the text above shows 10 again.
  EXPECT_EQ(database.Tables(0).Fields(1).Length(), 40);
  EXPECT_EQ(database.Tables(0).Fields(1).BytesPerCharacter(), 4);
}

TEST_F(TableLoadingTest, KeysNeedTheColumnsAndChecksDoNot) {
  const std::string path = dir_.File("bare.fdb");
  test::CreateDatabase(path,
                       "create table T (ID integer not null primary key, "
                       "N integer check (N > 0), U integer unique);\n"
                       "create index IX_N on T (N);");
  {
    LoadedSchema schema(path);
    // Options must be changed before Load, which passes them to the loaders. Keys and indices
    // refer to columns by position, so without columns they are left out, while a check holds its
    // source text and needs none.
    schema.Database().OIDTables.Exclude(OIDTableField);
    const TMetaTable& table = schema.Load().Tables(0);
    EXPECT_EQ(table.AsDDLNode(), "CREATE TABLE T (\r\n);");
    EXPECT_EQ(table.PrimaryCount(), 0);
    EXPECT_EQ(table.UniquesCount(), 0);
    EXPECT_EQ(table.IndicesCount(), 0);
    EXPECT_EQ(table.ChecksCount(), 1);
  }
  {
    // Unique constraints without the primary key still name their table.
    LoadedSchema schema(path);
    schema.Database().OIDTables.Exclude(OIDPrimary);
    const TMetaTable& table = schema.Load().Tables(0);
    EXPECT_EQ(table.PrimaryCount(), 0);
    ASSERT_EQ(table.UniquesCount(), 1);
    EXPECT_EQ(table.Uniques(0).Fields(0).Name(), "U");
    // Only IX_N counts: the indices behind the constraints are not listed here.
    EXPECT_EQ(table.IndicesCount(), 1);
  }
}

}  // namespace
}  // namespace tandelo
