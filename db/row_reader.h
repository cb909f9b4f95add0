// RowReader: the rows of one table, read through the source query of a
// copy, for BatchWriter to write elsewhere.
//
// It wraps a Statement that reads the arrays of each row with it and tells
// what a copy needs to know of the result: the catalogue name and kind of
// each column, and the current row's values as text for a failure report.
// The values themselves stay inside db/: only BatchWriter reads them.
//
// Short blobs come with the row: on a connection in NONE (where every value
// arrives as stored) the SELECT gets, for each blob column, a hidden column
// holding the blob's bytes when it has 1 to kInlineBlobLimit of them (a cast
// to OCTETS, which keeps every byte). Other blobs are read by the writer, on
// their own.
#pragma once

#include <string>
#include <vector>

#include "db/statement.h"

namespace tandelo::db {

class Transaction;

// A SELECT of a copy: "select " and the columns joined by ", ", then `rest`.
struct RowQuery {
  std::vector<std::string> columns;  // in SQL form
  std::string rest;                  // " from T order by K" and the like
  std::string with = {};             // a WITH clause before the SELECT, or empty
  std::string Text() const;
};

// One column of the result.
struct RowColumn {
  std::string name;   // catalogue name (sqlname), UTF-8, unquoted
  std::string alias;  // name in the result (aliasname), UTF-8
  ColumnKind kind = ColumnKind::kValue;
};

class RowReader {
 public:
  // `query` runs in `transaction` and reads arrays with every row; the blobs
  // of a row are read in `transaction` too, while it stays active.
  RowReader(Statement& query, Transaction& transaction);

  // Prepares the SELECT (adding the hidden columns of short blobs), opens it
  // and fetches the first row.
  void Open(const RowQuery& query);
  bool Eof() const;
  // Fetches the next row; Eof after the last.
  void Next();
  // Closes the cursor; the transaction stays active.
  void Close();

  // The result's columns, in order; valid after Open.
  const std::vector<RowColumn>& Columns() const { return columns_; }
  // A column of the current row as text (UTF-8; empty for NULL): as the
  // server writes it in text, every digit and a time's zone included; the
  // bytes of an OCTETS text (BINARY, VARBINARY) in hexadecimal.
  std::string ValueText(int column) const;

 private:
  friend class BatchWriter;

  Statement& query_;
  Transaction& transaction_;
  std::vector<RowColumn> columns_;
  // Per column: the position of its hidden column of short blob bytes, or -1.
  std::vector<int> inline_positions_;
};

}  // namespace tandelo::db
