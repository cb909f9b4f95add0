// RowBuffer: a descriptor laid out like a statement's result, pointing into
// buffers of its own, into which rows taken from that statement
// (Statement::TakeRow) are loaded. The data pump writes each row through it
// while the statement is already fetching the rows that follow.
//
// The buffer copies the statement's descriptor once; loading a row swaps
// buffers with it, so a row costs no copy of its contents. It may be used on
// another thread than the statement's, and outlives neither the statement's
// preparation nor its connection (used to decode text).
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include <ibase.h>

#include "db/fetched_row.h"

namespace tandelo::db {

class Connection;
class Statement;

class RowBuffer {
 public:
  // The layout of `statement`'s prepared result.
  explicit RowBuffer(const Statement& statement);

  // Makes `row` the current row; `row` receives the buffers of the row
  // loaded before, to be filled again.
  void Load(FetchedRow& row);

  // The descriptor of the current row, for an INSERT's input; the pump puts
  // target identifiers into its blob and array columns.
  XSQLDA* Descriptor() { return descriptor_.get(); }
  int ColumnCount() const { return descriptor_->sqld; }
  bool IsNull(int column) const;
  // The whole content of a non-null blob column of the current row.
  const std::string& BlobContent(int column) const { return row_.blobs[column]; }
  // The content of the array column at `index` of Statement::ArrayColumns().
  const std::string& ArrayContent(size_t index) const { return row_.arrays[index]; }
  // A column as text, as Statement::AsString reads it; blobs and arrays
  // read as the empty text.
  std::string AsString(int column) const;

 private:
  struct FreeDeleter {
    void operator()(XSQLDA* descriptor) const;
  };

  void PointIntoRow();

  const Connection& connection_;
  std::unique_ptr<XSQLDA, FreeDeleter> descriptor_;
  std::vector<size_t> offsets_;  // of each column's value in row_.data
  FetchedRow row_;
};

}  // namespace tandelo::db
