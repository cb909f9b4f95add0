#include "db/row_buffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "db/statement.h"
#include "db/value_text.h"

namespace tandelo::db {
namespace {

// Above this many bytes a used blob or array buffer is given back to the
// heap instead of travelling back to be filled again: the buffers of a few
// large values would otherwise stay allocated for the rest of the copy.
constexpr size_t kKeptCapacity = 4096;

void ReleaseLargeBuffers(std::vector<std::string>& contents) {
  for (std::string& content : contents) {
    if (content.capacity() > kKeptCapacity) std::string().swap(content);
  }
}

}  // namespace

void RowBuffer::FreeDeleter::operator()(XSQLDA* descriptor) const { std::free(descriptor); }

RowBuffer::RowBuffer(const Statement& statement) : connection_(statement.connection_) {
  const XSQLDA& layout = *statement.output_;
  const size_t length = XSQLDA_LENGTH(std::max<int>(layout.sqln, 1));
  auto* copy = static_cast<XSQLDA*>(std::malloc(length));
  if (copy == nullptr) throw std::bad_alloc();
  std::memcpy(copy, &layout, length);
  descriptor_.reset(copy);

  const char* base = statement.output_buffer_.data();
  for (int i = 0; i < layout.sqld; ++i)
    offsets_.push_back(static_cast<size_t>(layout.sqlvar[i].sqldata - base));
  row_.data.assign(statement.output_buffer_.size(), 0);
  row_.nulls.assign(static_cast<size_t>(layout.sqld), 0);
  row_.blobs.resize(static_cast<size_t>(layout.sqld));
  row_.arrays.resize(statement.arrays_.size());
  PointIntoRow();
}

void RowBuffer::Load(FetchedRow& row) {
  std::swap(row_, row);
  PointIntoRow();
  ReleaseLargeBuffers(row.blobs);
  ReleaseLargeBuffers(row.arrays);
}

void RowBuffer::PointIntoRow() {
  for (int i = 0; i < descriptor_->sqld; ++i) {
    XSQLVAR& var = descriptor_->sqlvar[i];
    var.sqldata = row_.data.data() + offsets_[static_cast<size_t>(i)];
    var.sqlind = &row_.nulls[static_cast<size_t>(i)];
  }
}

bool RowBuffer::IsNull(int column) const {
  const XSQLVAR& var = descriptor_->sqlvar[column];
  return (var.sqltype & 1) != 0 && *var.sqlind < 0;
}

std::string RowBuffer::AsString(int column) const {
  if (IsNull(column)) return {};
  return ValueText(descriptor_->sqlvar[column], connection_);
}

}  // namespace tandelo::db
