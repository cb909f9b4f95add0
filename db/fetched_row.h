// FetchedRow: one row of a statement's result, taken out of the statement so
// that another thread can write it while the statement fetches the next.
//
// It holds the row exactly as fetched: the bytes of the result buffer in the
// statement's layout (blob and array columns hold source identifiers), the
// null indicators, and the whole content of its blobs and arrays. A
// RowBuffer made from the same statement gives it back a descriptor.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tandelo::db {

struct FetchedRow {
  std::vector<char> data;           // the result buffer, byte for byte
  std::vector<short> nulls;         // one indicator per column
  std::vector<std::string> blobs;   // per column; empty unless a non-null blob
  std::vector<std::string> arrays;  // per array column, in ArrayColumns() order

  // The bytes of the row's values and contents, without container overhead.
  size_t ContentSize() const {
    size_t size = data.size();
    for (const std::string& blob : blobs) size += blob.size();
    for (const std::string& array : arrays) size += array.size();
    return size;
  }
};

}  // namespace tandelo::db
