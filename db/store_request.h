// StoreRequest: a compiled BLR request that stores rows into one table of
// the target from one message, without SQL: the engine assigns each field
// of the message to its column as an INSERT's assignment would (converting
// text of another character set, numerics of another scale, a string into
// a blob column), with no statement to parse and no PSQL variables.
//
// One request stores a fixed number of rows, each from its own fields of
// the message; one start stores them all or none (the engine undoes a
// refused start as it undoes a refused statement). Each row's fields are
// typed as the reader's columns; a blob column has two fields, the blob's
// identifier on the target and its bytes as a string, and takes the
// string when that one is not null.
//
// Owned by StoreWriter; every failed call raises EDatabaseError.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "db/client_types.h"

namespace tandelo::db {

class Connection;
class Transaction;

class StoreRequest {
 public:
  explicit StoreRequest(Connection& target) : target_(target) {}
  ~StoreRequest();
  StoreRequest(const StoreRequest&) = delete;
  StoreRequest& operator=(const StoreRequest&) = delete;

  // Whether a row of this descriptor (the reader's columns) can go in a
  // message: every type is one a message of Firebird 3 holds, and there is
  // no array.
  static bool Takes(const SqlDescriptor* row, int columns);

  // Compiles the request that stores `rows` rows into `table` (its name in
  // SQL form), column c of each row into `columns[c]` (SQL form), from
  // values typed as `row`'s first `columns.size()` columns; a blob column's
  // string field holds up to `inline_limit` bytes in the blob's character
  // set.
  void Compile(Transaction& transaction, std::string_view table,
               const std::vector<std::string>& columns, const SqlDescriptor* row, int rows,
               size_t inline_limit);

  // The most rows one request of these columns stores within the client
  // library's limits on a request's BLR and its message.
  static int RowsWithin(std::string_view table, const std::vector<std::string>& columns,
                        const SqlDescriptor* row, size_t inline_limit);

  // The length of a text field of character set `character_set` that holds
  // any `bytes` bytes: the engine lets a field hold only as many characters
  // as its length allows at the set's widest character.
  static size_t TextFieldLength(short character_set, size_t bytes);

  // The message's length, and where row r's column c sits in it: its value
  // and null flag (a blob's identifier), and a blob column's string and its
  // null flag (-1 for other columns).
  size_t MessageLength() const { return length_; }
  size_t ValueOffset(int r, int c) const { return fields_[Index(r, c)].value; }
  size_t NullOffset(int r, int c) const { return fields_[Index(r, c)].null; }
  size_t TextOffset(int r, int c) const { return fields_[Index(r, c)].text; }
  size_t TextNullOffset(int r, int c) const { return fields_[Index(r, c)].text_null; }

  // Starts the request with `message` (MessageLength bytes): every row
  // stored, or none and the target's error raised.
  void Store(Transaction& transaction, const char* message);

 private:
  struct Field {
    size_t value = 0;
    size_t null = 0;
    size_t text = static_cast<size_t>(-1);
    size_t text_null = static_cast<size_t>(-1);
  };
  struct Built {
    std::vector<unsigned char> blr;
    std::vector<Field> fields;
    size_t length = 0;
  };
  static Built Build(std::string_view table, const std::vector<std::string>& columns,
                     const SqlDescriptor* row, int rows, size_t inline_limit);
  size_t Index(int r, int c) const { return static_cast<size_t>(r) * columns_ + static_cast<size_t>(c); }

  Connection& target_;
  ClientHandle handle_ = 0;
  size_t columns_ = 0;
  size_t length_ = 0;
  std::vector<Field> fields_;
};

}  // namespace tandelo::db
