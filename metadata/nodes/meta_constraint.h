// Keys, indices and checks of a table: children of their TMetaTable.
//
// A key or index refers to its columns by position in the owning table's
// column list (and a foreign key to its referenced table by position in the
// database's table list), so the nodes are only meaningful inside a loaded
// tree. Names are in node form. The DDL texts add each kind to an existing
// table; a name the server generated (INTEG_...) is not written, so that the
// target generates its own.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "metadata/nodes/meta_node.h"

namespace tandelo {

namespace db {
class Statement;
}

class TMetaTable;
class TMetaTableField;

// Direction of a backing index; the ordinal values are fixed.
enum TIndexOrder : uint8_t { ioDescending, ioAscending };

// Referential action of a foreign key; the ordinal values are fixed.
enum TUpdateRule : uint8_t {
  urRestrict, urCascade, urSetNull, urNoAction, urSetDefault,
};

// The rule a catalogue rule text stands for; anything unknown, the empty
// text included, is urSetDefault.
TUpdateRule StrToUpdateRule(std::string_view rule);

// The rows of the key, index, foreign-key and check queries as plain
// records: names trimmed and in catalogue form, null numbers as 0. The
// loaders read an opened statement into them and build the nodes from them.
struct TKeyRow {
  std::string Constraint;  // constraint name
  std::string Column;      // column of this segment
  std::string Index;       // backing index
  int16_t IndexType = 0;   // 0 ascending
};
struct TIndexRow {
  std::string Index;
  std::string Column;      // empty for an index on an expression
  int16_t Unique = 0;      // 1 unique
  int16_t Inactive = 0;    // 0 active
  int16_t IndexType = 0;   // 0 ascending
  std::string Expression;  // the indexed expression as stored, trimmed
};
struct TForeignKeyRow {
  std::string Constraint;
  std::string UpdateRule;  // "CASCADE", "SET NULL", ...
  std::string DeleteRule;
  std::string ForTable;    // referenced table
  std::string ForColumn;   // referenced column
  std::string Column;      // referencing column of this table
  std::string Index;       // backing index
  int16_t IndexType = 0;
};
struct TCheckRow {
  std::string Constraint;
  std::string Source;      // as stored, not trimmed
};

// Every remaining row of an opened query, from the current one on.
std::vector<TKeyRow> ReadKeyRows(db::Statement& keys);
std::vector<TIndexRow> ReadIndexRows(db::Statement& indices);
std::vector<TForeignKeyRow> ReadForeignKeyRows(db::Statement& foreign);
std::vector<TCheckRow> ReadCheckRows(db::Statement& checks);

// The queries of one table's keys, indices and checks start from the
// table's own rows of RDB$RELATION_CONSTRAINTS or RDB$INDICES, found by its
// name, and reach the other catalogue tables by left joins: joined freely,
// Firebird 3 read RDB$INDICES or RDB$CHECK_CONSTRAINTS whole for every
// table, which made a load of thousands of tables quadratic. A key's or a
// check's rows always exist in the tables they are joined to, so the left
// joins give the rows inner joins gave.

// Segments of the primary key or the unique constraints of one table;
// parameter 0: "PRIMARY KEY" or "UNIQUE", parameter 1: the table name.
inline constexpr std::string_view kKeyQuery =
    "select   RC.RDB$CONSTRAINT_NAME, IDX.RDB$FIELD_NAME, RC.RDB$INDEX_NAME as "
    "PK_INDEX, I.RDB$INDEX_TYPE as PK_INDEX_TYPE from   "
    "RDB$RELATION_CONSTRAINTS RC left join RDB$INDEX_SEGMENTS IDX on "
    "(IDX.RDB$INDEX_NAME = RC.RDB$INDEX_NAME) left join RDB$INDICES I on "
    "(I.RDB$INDEX_NAME = RC.RDB$INDEX_NAME) where   (RC.RDB$CONSTRAINT_TYPE = "
    "?) and (RC.RDB$RELATION_NAME = ?) order by   RC.RDB$RELATION_NAME, "
    "RC.RDB$CONSTRAINT_NAME, IDX.RDB$FIELD_POSITION";

// Indices of one table that back no constraint, one row per segment (one
// row with no column for an index on an expression); parameter 0: the table
// name. Columns: name, column, unique, inactive, type, expression.
inline constexpr std::string_view kIndexQuery =
    "select   IDX.RDB$INDEX_NAME, ISG.RDB$FIELD_NAME, IDX.RDB$UNIQUE_FLAG, "
    "IDX.RDB$INDEX_INACTIVE, IDX.RDB$INDEX_TYPE, IDX.RDB$EXPRESSION_SOURCE "
    "from   RDB$INDICES IDX left join RDB$INDEX_SEGMENTS ISG on "
    "(ISG.RDB$INDEX_NAME = IDX.RDB$INDEX_NAME) left join "
    "RDB$RELATION_CONSTRAINTS C on (IDX.RDB$INDEX_NAME = C.RDB$INDEX_NAME) "
    "where   (C.RDB$CONSTRAINT_NAME is null) and (IDX.RDB$RELATION_NAME = ?) "
    "order by   IDX.RDB$RELATION_NAME, IDX.RDB$INDEX_NAME, "
    "ISG.RDB$FIELD_POSITION";

// Foreign keys of one table, one row per column pair; parameter 0: the
// table that holds them.
inline constexpr std::string_view kForeignKeyQuery =
    "select   A.RDB$CONSTRAINT_NAME, B.RDB$UPDATE_RULE, B.RDB$DELETE_RULE, "
    "C.RDB$RELATION_NAME AS FK_TABLE, D.RDB$FIELD_NAME AS FK_FIELD, "
    "E.RDB$FIELD_NAME AS ONFIELD, A.RDB$INDEX_NAME AS FK_INDEX, "
    "I.RDB$INDEX_TYPE AS FK_INDEX_TYPE from   RDB$RELATION_CONSTRAINTS A "
    "left join RDB$REF_CONSTRAINTS B on (A.RDB$CONSTRAINT_NAME=B.RDB$CONSTRAINT_NAME) "
    "left join RDB$RELATION_CONSTRAINTS C on "
    "(B.RDB$CONST_NAME_UQ=C.RDB$CONSTRAINT_NAME) left join RDB$INDEX_SEGMENTS D on "
    "(C.RDB$INDEX_NAME=D.RDB$INDEX_NAME) left join RDB$INDEX_SEGMENTS E on "
    "(A.RDB$INDEX_NAME=E.RDB$INDEX_NAME and "
    "D.RDB$FIELD_POSITION=E.RDB$FIELD_POSITION) left join RDB$INDICES I ON "
    "(I.RDB$INDEX_NAME = A.RDB$INDEX_NAME) where   (A.RDB$CONSTRAINT_TYPE = "
    "'FOREIGN KEY') and (A.RDB$RELATION_NAME = ?) order by   "
    "A.RDB$CONSTRAINT_NAME, A.RDB$RELATION_NAME, D.RDB$FIELD_POSITION, "
    "E.RDB$FIELD_POSITION";

// Check constraints of one table with their source; parameter 0: the table.
inline constexpr std::string_view kCheckQuery =
    "select   A.RDB$CONSTRAINT_NAME, C.RDB$TRIGGER_SOURCE from   "
    "RDB$RELATION_CONSTRAINTS A left join RDB$CHECK_CONSTRAINTS B on "
    "(A.RDB$CONSTRAINT_NAME = B.RDB$CONSTRAINT_NAME) left join RDB$TRIGGERS C on "
    "(B.RDB$TRIGGER_NAME = C.RDB$TRIGGER_NAME)where   (A.RDB$CONSTRAINT_TYPE = "
    "'CHECK') and (C.RDB$TRIGGER_TYPE = 1) and   (A.RDB$RELATION_NAME = ?)";

// A key or index over columns of its owning table.
class TMetaConstraint : public TMetaNode {
 public:
  explicit TMetaConstraint(TMetaNode* owner) : TMetaNode(owner) {}

  std::string_view NodeClass() const override { return "Constraint"; }
  TMetaNodeType NodeType() const override {
    return TMetaNodeType::MetaConstraint;
  }

  TIndexOrder Order() const { return FOrder; }
  void SetOrder(TIndexOrder order) { FOrder = order; }
  int FieldsCount() const { return static_cast<int>(FFields.size()); }
  // The owning table's column at the i-th key position; an index outside
  // the list is a programming error (std::logic_error).
  TMetaTableField& Fields(int i) const;
  // Appends the column at `position` of the owning table's column list.
  void AddField(int32_t position) { FFields.push_back(position); }
  // The table that holds this node.
  TMetaTable& Table() const;

 protected:
  // Column names of Fields, separated by ", ".
  std::string FieldList() const;

  TIndexOrder FOrder = ioAscending;
  std::vector<int32_t> FFields;  // positions in the table's column list
};

class TMetaPrimary : public TMetaConstraint {
 public:
  explicit TMetaPrimary(TMetaNode* owner) : TMetaConstraint(owner) {}

  std::string_view NodeClass() const override { return "Primary key"; }
  TMetaNodeType NodeType() const override { return TMetaNodeType::MetaPrimary; }
  // ALTER TABLE t ADD [CONSTRAINT n] PRIMARY KEY (...) [USING ...];
  void SaveToDDLNode(std::string& stream, TDDLOptions options) const override;

  // Fills the key from every row of the opened key query (or its rows,
  // at least one).
  void LoadPrimary(db::Statement& keys);
  void LoadPrimary(std::span<const TKeyRow> rows);

  const std::string& IndexName() const { return FIndexName; }
  void SetIndexName(std::string name) { FIndexName = std::move(name); }

 private:
  std::string FIndexName;  // backing index, node form
};

// Its text comes from SaveToDDL; SaveToDDLNode writes nothing.
class TMetaUnique : public TMetaConstraint {
 public:
  explicit TMetaUnique(TMetaNode* owner) : TMetaConstraint(owner) {}

  std::string_view NodeClass() const override { return "Unique"; }
  TMetaNodeType NodeType() const override { return TMetaNodeType::MetaUnique; }
  // ALTER TABLE t ADD [CONSTRAINT n] UNIQUE (...) [USING ...];
  void SaveToDDL(std::string& stream, TDDLOptions options) const override;

  const std::string& IndexName() const { return FIndexName; }
  void SetIndexName(std::string name) { FIndexName = std::move(name); }

 private:
  std::string FIndexName;
};

class TMetaForeign : public TMetaConstraint {
 public:
  explicit TMetaForeign(TMetaNode* owner) : TMetaConstraint(owner) {}

  std::string_view NodeClass() const override { return "Foreign"; }
  TMetaNodeType NodeType() const override { return TMetaNodeType::MetaForeign; }
  // ALTER TABLE t ADD [CONSTRAINT n] FOREIGN KEY (...) REFERENCES r (...)
  // [ON DELETE ...] [ON UPDATE ...] [USING ...];
  void SaveToDDLNode(std::string& stream, TDDLOptions options) const override;

  const std::string& IndexName() const { return FIndexName; }
  void SetIndexName(std::string name) { FIndexName = std::move(name); }
  // The referenced table, from the database's table list.
  TMetaTable& ForTable() const;
  int32_t ForTableIndex() const { return FForTable; }
  void SetForTable(int32_t position) { FForTable = position; }
  int ForFieldsCount() const { return static_cast<int>(FForFields.size()); }
  // The referenced table's column paired with Fields(i).
  TMetaTableField& ForFields(int i) const;
  void AddForField(int32_t position) { FForFields.push_back(position); }
  TUpdateRule OnDelete() const { return FOnDelete; }
  TUpdateRule OnUpdate() const { return FOnUpdate; }
  void SetOnDelete(TUpdateRule rule) { FOnDelete = rule; }
  void SetOnUpdate(TUpdateRule rule) { FOnUpdate = rule; }

 private:
  std::string FIndexName;
  int32_t FForTable = -1;           // position in the database's table list
  std::vector<int32_t> FForFields;  // positions in the referenced table
  TUpdateRule FOnDelete = urRestrict;
  TUpdateRule FOnUpdate = urRestrict;
};

// An index that backs no constraint, on columns or on an expression.
class TMetaIndex : public TMetaConstraint {
 public:
  explicit TMetaIndex(TMetaNode* owner) : TMetaConstraint(owner) {}

  std::string_view NodeClass() const override { return "Indice"; }
  TMetaNodeType NodeType() const override { return TMetaNodeType::MetaIndex; }
  // CREATE [UNIQUE] [DESCENDING] INDEX n ON t (...), or COMPUTED BY the
  // expression; an inactive index adds CR LF and ALTER INDEX n INACTIVE;.
  void SaveToDDLNode(std::string& stream, TDDLOptions options) const override;

  bool Unique() const { return FUnique; }
  bool Active() const { return FActive; }
  // The indexed expression as stored (with its parentheses); empty for an
  // index on columns.
  const std::string& Expression() const { return FExpression; }
  // An index the catalogue gives neither columns nor an expression for: no
  // statement can recreate it, and its text is a comment saying so.
  bool IsUnrecreatable() const;
  std::string UnrecreatableMessage() const;
  void SetUnique(bool unique) { FUnique = unique; }
  void SetActive(bool active) { FActive = active; }
  void SetExpression(std::string expression) {
    FExpression = std::move(expression);
  }

 private:
  bool FUnique = false;
  bool FActive = true;
  std::string FExpression;
};

class TMetaCheck : public TMetaNode {
 public:
  explicit TMetaCheck(TMetaNode* owner) : TMetaNode(owner) {}

  std::string_view NodeClass() const override { return "Check"; }
  TMetaNodeType NodeType() const override { return TMetaNodeType::MetaCheck; }
  // ALTER TABLE t ADD [CONSTRAINT n] <check source>;
  void SaveToDDLNode(std::string& stream, TDDLOptions options) const override;

  // The source as stored: "CHECK (...)".
  const std::string& Constraint() const { return FConstraint; }
  void SetConstraint(std::string source) { FConstraint = std::move(source); }

 private:
  std::string FConstraint;
};

}  // namespace tandelo
