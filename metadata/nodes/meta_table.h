// Tables and views, the two kinds of relation of the schema tree.
//
// A table holds its columns, keys, indices, checks, triggers and grants in
// nine child lists; a view holds its columns, triggers and grants in four.
// Both are filled by their loader from the row of the list query they were
// created for, after they hang in the database's list. Names are in node
// form; detail queries are bound with the catalogue form.
//
// SaveToDDLNode writes CREATE TABLE (every column, no constraint; a global
// temporary table with its ON COMMIT clause, an external table with its
// file, and its SQL SECURITY) or RECREATE VIEW; SaveToDDL appends what belongs to the relation.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "db/character_set.h"
#include "metadata/nodes/catalogue_query.h"
#include "metadata/nodes/loading_options.h"
#include "metadata/nodes/meta_node.h"
#include "metadata/nodes/sql_security.h"

namespace tandelo {

namespace db {
class Statement;
class Transaction;
}  // namespace db

class TMetaField;
class TMetaTableField;
class TMetaPrimary;
class TMetaForeign;
class TMetaTrigger;
class TMetaUnique;
class TMetaIndex;
class TMetaCheck;
class TMetaTableGrant;
class TMetaFieldGrant;
struct TKeyRow;
struct TIndexRow;
struct TForeignKeyRow;
struct TCheckRow;

// User tables, in name order. Columns: 0 the name, 1 the relation type (4
// and 5: global temporary), 2 the external file (null for most tables),
// 3 SQL SECURITY (Firebird 4's catalogue; NULL on Firebird 3's).
#define TANDELO_TABLE_LIST(SQL_SECURITY)                                             \
  "select   REL.RDB$RELATION_NAME, REL.RDB$RELATION_TYPE, "                          \
  "REL.RDB$EXTERNAL_FILE, " SQL_SECURITY " from   RDB$RELATIONS REL where   "        \
  "(REL.RDB$SYSTEM_FLAG <> 1 or REL.RDB$SYSTEM_FLAG is null) and   (NOT "            \
  "REL.RDB$FLAGS is null) and   (REL.RDB$VIEW_BLR is null) and   "                   \
  "(REL.RDB$SECURITY_CLASS starting with 'SQL$') order by   "                        \
  "REL.RDB$RELATION_NAME"
inline constexpr TCatalogueQuery kTableListQuery = {
    TANDELO_TABLE_LIST("cast(null as boolean)"), TANDELO_TABLE_LIST("REL.RDB$SQL_SECURITY")};
#undef TANDELO_TABLE_LIST

// User views with their source, in name order.
inline constexpr std::string_view kViewListQuery =
    "select   REL.RDB$RELATION_NAME, REL.RDB$VIEW_SOURCE from   RDB$RELATIONS "
    "REL where   (REL.RDB$SYSTEM_FLAG <> 1 or REL.RDB$SYSTEM_FLAG is null) and "
    "  (not REL.RDB$FLAGS is null) and   (not REL.RDB$VIEW_BLR is null) and   "
    "(REL.RDB$SECURITY_CLASS starting with 'SQL$') order by   "
    "REL.RDB$RELATION_NAME";

// The common base of tables and views: where their grant lists are.
class TMetaBaseTable : public TMetaNode {
 public:
  explicit TMetaBaseTable(TMetaNode* owner) : TMetaNode(owner) {}

  int GrantsCount() const;
  TMetaTableGrant& Grants(int i) const;
  int FieldsGrantsCount() const;
  TMetaFieldGrant& FieldsGrants(int i) const;
  // The child lists holding the object grants and the column grants.
  int GrantsClassIndex() const { return FGrantsClassIndex; }
  int FieldsGrantsClassIndex() const { return FFieldsGrantsClassIndex; }

 protected:
  int32_t FGrantsClassIndex = -1;
  int32_t FFieldsGrantsClassIndex = -1;
};

class TMetaTable : public TMetaBaseTable {
 public:
  static constexpr int kFields = 0, kPrimary = 1, kForeign = 2, kTriggers = 3,
                       kUniques = 4, kIndices = 5, kChecks = 6, kGrants = 7,
                       kFieldsGrants = 8;

  explicit TMetaTable(TMetaNode* owner);

  std::string_view NodeClass() const override { return "Table"; }
  TMetaNodeType NodeType() const override { return TMetaNodeType::MetaTable; }
  // CREATE TABLE with one column per line.
  void SaveToDDLNode(std::string& stream, TDDLOptions options) const override;
  // CREATE TABLE, then primary key, uniques, indices, foreign keys, checks,
  // triggers, grants and column grants.
  void SaveToDDL(std::string& stream, TDDLOptions options) const override;
  // Its SQL SECURITY, which Firebird 3 lacks.
  std::vector<std::string> UnheldBy(int reader) const override;

  int FieldsCount() const { return ChildCount(kFields); }
  TMetaTableField& Fields(int i) const;
  int PrimaryCount() const { return ChildCount(kPrimary); }
  TMetaPrimary& Primary(int i) const;
  int ForeignCount() const { return ChildCount(kForeign); }
  TMetaForeign& Foreign(int i) const;
  int TriggersCount() const { return ChildCount(kTriggers); }
  TMetaTrigger& Triggers(int i) const;
  int UniquesCount() const { return ChildCount(kUniques); }
  TMetaUnique& Uniques(int i) const;
  int IndicesCount() const { return ChildCount(kIndices); }
  TMetaIndex& Indices(int i) const;
  int ChecksCount() const { return ChildCount(kChecks); }
  TMetaCheck& Checks(int i) const;

  // Position of the column whose node name equals MetaQuote(name); raises
  // EDatabaseError "Le champ \"%s\" n'existe pas.".
  int FindFieldIndex(std::string_view name) const;
  // The column named `name` (node form); raises EDatabaseError
  // "Field not found.".
  TMetaTableField& FindFieldName(std::string_view name) const;

  // Fills the table from the current row of `list` and its detail queries.
  void LoadTable(db::Statement& list, db::Statement& columns,
                 db::Statement& charsets, db::Statement& keys,
                 db::Statement& indices, db::Statement& checks,
                 db::Statement& triggers, db::Statement& dimensions,
                 db::Statement& grants, db::Statement& field_grants,
                 TOIDTables options, TCharacterSet default_charset);
  // Reads every row of the opened foreign-key query of this table; every
  // table of the database must be loaded already.
  void LoadForeignKeys(db::Statement& foreign);

  // Reads where the sequence of each identity column stands, each with a
  // statement of its own in `transaction`.
  void LoadIdentityValues(db::Transaction& transaction);

  // Global temporary tables (relation types 4 and 5) and external tables.
  // RDB$RELATION_TYPE: 4 ON COMMIT PRESERVE ROWS, 5 ON COMMIT DELETE ROWS.
  int16_t RelationType() const { return FRelationType; }
  bool IsTemporary() const;
  // The external file as stored; empty for a table that keeps its rows in
  // the database.
  const std::string& ExternalFile() const { return FExternalFile; }
  // False when the table holds no rows a copy may take: a temporary table's
  // rows do not outlive their connection, an external table's rows live in
  // its file, which the target's table names as well.
  bool HoldsData() const;
  void SetRelationType(int16_t type) { FRelationType = type; }
  void SetExternalFile(std::string file) { FExternalFile = std::move(file); }
  // The SQL SECURITY of the code the table holds (its triggers, checks and
  // computed columns) where that names none.
  TSqlSecurity SqlSecurity() const { return FSqlSecurity; }
  void SetSqlSecurity(TSqlSecurity security) { FSqlSecurity = security; }
  // Whether a column is GENERATED ALWAYS AS IDENTITY: an INSERT that gives
  // it a value must say OVERRIDING SYSTEM VALUE.
  bool HasAlwaysIdentity() const;

  // Builders of the key and index nodes from query rows, in row order:
  // consecutive rows of one name make one node. Columns are looked up with
  // FindFieldIndex and flagged with the kind they take part in.
  void LoadForeignKeys(std::span<const TForeignKeyRow> rows);
  void LoadIndexRows(std::span<const TIndexRow> rows);
  void LoadUniqueRows(std::span<const TKeyRow> rows);
  void LoadCheckRows(std::span<const TCheckRow> rows);

 private:
  int16_t FRelationType = 0;   // RDB$RELATION_TYPE
  std::string FExternalFile;   // empty: not an external table
  TSqlSecurity FSqlSecurity = TSqlSecurity::kUnset;
};

// Stored code, named by the database list that holds it (procedures,
// functions or packages) and its node's name there. A packaged procedure is
// known by its package, whose body gives its code.
struct TCodeName {
  int list;
  std::string name;
  bool operator==(const TCodeName&) const = default;
};

class TMetaView : public TMetaBaseTable {
 public:
  static constexpr int kFields = 0, kTriggers = 1, kGrants = 2,
                       kFieldsGrants = 3;

  explicit TMetaView(TMetaNode* owner);

  std::string_view NodeClass() const override { return "View"; }
  TMetaNodeType NodeType() const override { return TMetaNodeType::MetaView; }
  // RECREATE VIEW with the column names and the source.
  void SaveToDDLNode(std::string& stream, TDDLOptions options) const override;
  // RECREATE VIEW, then the view's triggers.
  void SaveToDDL(std::string& stream, TDDLOptions options) const override;

  int FieldsCount() const { return ChildCount(kFields); }
  TMetaField& Fields(int i) const;
  int TriggersCount() const { return ChildCount(kTriggers); }
  TMetaTrigger& Triggers(int i) const;

  // The select statement as stored, trimmed.
  const std::string& Source() const { return FSource; }
  void SetSource(std::string source) { FSource = std::move(source); }

  // The relations (tables and views, node form) the view selects from, in
  // the order the dependency query gave them.
  const std::vector<std::string>& Uses() const { return FUses; }
  void AddUse(std::string relation) { FUses.push_back(std::move(relation)); }
  // Whether the view's query names an index (in a PLAN): it cannot be
  // created before the indices.
  bool UsesIndex() const { return FUsesIndex; }
  void SetUsesIndex(bool uses) { FUsesIndex = uses; }
  // The stored procedures the view selects from.
  const std::vector<TCodeName>& CodeUses() const { return FCodeUses; }
  void AddCodeUse(TCodeName code) { FCodeUses.push_back(std::move(code)); }
  // The procedures, functions and packages whose code reads the view.
  const std::vector<TCodeName>& ReadBy() const { return FReadBy; }
  void AddReader(TCodeName code) { FReadBy.push_back(std::move(code)); }

  // Fills the view from the current row of `list` and its detail queries.
  void LoadView(db::Statement& list, db::Statement& columns,
                db::Statement& charsets, db::Statement& triggers,
                db::Statement& dimensions, db::Statement& grants,
                db::Statement& field_grants, TOIDViews options,
                TCharacterSet default_charset);

 private:
  std::string FSource;
  std::vector<std::string> FUses;
  bool FUsesIndex = false;
  std::vector<TCodeName> FCodeUses;
  std::vector<TCodeName> FReadBy;
};

}  // namespace tandelo
