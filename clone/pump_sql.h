// The two statements the data pump runs for one table: the SELECT that reads
// it on the source and the INSERT that writes it on the target.
//
// Names of nodes are in node form already and go in as they are; column
// names taken from a result descriptor are catalogue names and are quoted
// here. All text is UTF-8.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "db/batch_writer.h"
#include "db/row_reader.h"

namespace tandelo {

class TMetaForeign;
class TMetaTable;
class TMetaTableField;

// "select A, B from T order by K1, K2": every column that is not computed,
// in column order, ordered by the primary key's columns in key order (no
// ordering clause without a primary key).
std::string PumpSelectText(const TMetaTable& table);
// With `parent_first`, a key of the table to itself, the rows come parent
// first instead: those that reference themselves, then each row after the
// row it references ("with recursive ... order by" the depth, then the
// referenced columns).
db::RowQuery PumpSelectQuery(const TMetaTable& table, const TMetaForeign* parent_first = nullptr);

// "with recursive ... select (rows in the tree), (rows of the table) from
// RDB$DATABASE": the two differ when some rows reference each other in a
// circle, which no order can write.
std::string ParentFirstCountText(const TMetaTable& table, const TMetaForeign& key);

// "INSERT INTO T (A, B) VALUES (?,?);" for the given catalogue column names
// (at least one), each passed through MetaQuote; with `overriding_identity`
// "INSERT INTO T (A, B) OVERRIDING SYSTEM VALUE VALUES (?,?);", which a
// GENERATED ALWAYS identity column needs to take the source's values
// (Firebird 4; IdentityOverridden tells when).
std::string PumpInsertText(std::string_view table_name,
                           std::span<const std::string> column_names,
                           bool overriding_identity = false);

// The same INSERT as a statement whose parameters the writer may name.
db::RowStatement PumpInsertStatement(std::string_view table_name,
                                     std::span<const std::string> column_names,
                                     bool overriding_identity = false);

// Whether the INSERT into `table` overrides its identity: it has a
// GENERATED ALWAYS identity column, and the target's server, which reads
// the statement (TMetaDatabase::ReaderMajorVersion), knows the clause.
bool IdentityOverridden(const TMetaTable& table);

// The two statements that fill in deferred columns of a table (which has a
// primary key) once every table holds its rows: "select F1, F2, K1 from T
// where F1 is not null or F2 is not null" reads the columns, then the
// primary key's columns, of every row that holds a value in them; "UPDATE T
// SET F1 = ?, F2 = ? WHERE K1 = ?;" takes that row as its parameters.
std::string FillInSelectText(const TMetaTable& table,
                             std::span<const TMetaTableField* const> fields);
db::RowQuery FillInSelectQuery(const TMetaTable& table,
                               std::span<const TMetaTableField* const> fields);
std::string FillInUpdateText(const TMetaTable& table,
                             std::span<const TMetaTableField* const> fields);
db::RowStatement FillInUpdateStatement(const TMetaTable& table,
                                       std::span<const TMetaTableField* const> fields);

}  // namespace tandelo
