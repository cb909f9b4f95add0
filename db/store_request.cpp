#include "db/store_request.h"

#include <algorithm>
#include <stdexcept>

#include <ibase.h>

#include "db/connection.h"
#include "db/status.h"
#include "db/transaction.h"

namespace tandelo::db {
namespace {

// A request's stores each take a context of their own, numbered in a byte.
constexpr int kMaxRows = 255;
// The client library takes a request's BLR and its message with lengths of
// 16 bits.
constexpr size_t kMaxLength = 65535;

const XSQLDA& Row(const SqlDescriptor* row) { return *reinterpret_cast<const XSQLDA*>(row); }
short BaseType(const XSQLVAR& var) { return static_cast<short>(var.sqltype & ~1); }

// How a type sits in a message, as the engine lays a message out: its BLR
// type, its bytes and its alignment. Zero bytes for a type no message here
// holds.
struct MessageType {
  unsigned char blr = 0;
  size_t bytes = 0;
  size_t align = 1;
};

MessageType TypeOf(const XSQLVAR& var) {
  const auto length = static_cast<size_t>(var.sqllen);
  switch (BaseType(var)) {
    case SQL_TEXT: return {blr_text2, length, 1};
    case SQL_VARYING: return {blr_varying2, length + 2, 2};
    case SQL_SHORT: return {blr_short, 2, 2};
    case SQL_LONG: return {blr_long, 4, 4};
    case SQL_INT64: return {blr_int64, 8, 8};
    case SQL_FLOAT: return {blr_float, 4, 4};
    case SQL_DOUBLE: return {blr_double, 8, 8};
    case SQL_D_FLOAT: return {blr_d_float, 8, 8};
    case SQL_TIMESTAMP: return {blr_timestamp, 8, 4};
    case SQL_TYPE_DATE: return {blr_sql_date, 4, 4};
    case SQL_TYPE_TIME: return {blr_sql_time, 4, 4};
    case SQL_BOOLEAN: return {blr_bool, 1, 1};
    case SQL_BLOB: return {blr_quad, 8, 4};
    default: return {};
  }
}

// The most bytes a character of character set `id` takes. A string field of
// a message holds at most its length divided by this many characters, so a
// field that must hold any `n` bytes is declared this many times `n` long.
size_t MaxBytesPerCharacter(short id) {
  switch (id & 0xFF) {
    case 3: return 3;  // UNICODE_FSS
    case 4:            // UTF8
    case 69: return 4; // GB18030
    case 5:            // SJIS_0208
    case 6:            // EUCJ_0208
    case 44:           // KSC_5601
    case 56:           // BIG_5
    case 57:           // GB_2312
    case 67:           // GBK
    case 68: return 2; // CP943C
    default: return 1;
  }
}

size_t AlignTo(size_t offset, size_t align) { return (offset + align - 1) / align * align; }

// A name in SQL form as the catalogue holds it: a quoted one unquoted, an
// ordinary one as it is (written upper case).
std::string RawName(std::string_view name) {
  if (name.size() < 2 || name.front() != '"') return std::string(name);
  std::string raw;
  for (size_t i = 1; i + 1 < name.size(); ++i) {
    raw += name[i];
    if (name[i] == '"') ++i;
  }
  return raw;
}

class Blr {
 public:
  void Byte(unsigned value) { bytes_.push_back(static_cast<unsigned char>(value)); }
  void Word(unsigned value) {
    Byte(value & 0xFF);
    Byte((value >> 8) & 0xFF);
  }
  void Name(const std::string& name) {
    if (name.size() > 255) throw std::length_error("StoreRequest: name too long: " + name);
    Byte(static_cast<unsigned>(name.size()));
    bytes_.insert(bytes_.end(), name.begin(), name.end());
  }
  // The parameter `field` of message 0, null when `null_field` says so.
  void Parameter(unsigned field, unsigned null_field) {
    Byte(blr_parameter2);
    Byte(0);
    Word(field);
    Word(null_field);
  }
  const std::vector<unsigned char>& Bytes() const { return bytes_; }

 private:
  std::vector<unsigned char> bytes_;
};

}  // namespace

StoreRequest::~StoreRequest() {
  if (handle_ == 0 || !target_.Connected()) return;
  ISC_STATUS_ARRAY ignored;
  // A request that cannot be released goes with its attachment.
  isc_release_request(ignored, &handle_);
}

bool StoreRequest::Takes(const SqlDescriptor* row, int columns) {
  for (int c = 0; c < columns; ++c)
    if (TypeOf(Row(row).sqlvar[c]).bytes == 0) return false;
  return columns > 0;
}

StoreRequest::Built StoreRequest::Build(std::string_view table,
                                        const std::vector<std::string>& columns,
                                        const SqlDescriptor* row, int rows, size_t inline_limit) {
  const XSQLDA& descriptor = Row(row);
  Built built;
  const size_t width = columns.size();
  auto index = [width](int r, size_t c) { return static_cast<size_t>(r) * width + c; };
  std::vector<Field>& fields = built.fields;
  size_t& length = built.length;
  fields.assign(static_cast<size_t>(rows) * width, Field{});

  // The message: per row and column, the value and its null flag, and for
  // a blob the string and its null flag.
  Blr types;
  unsigned count = 0;
  // Adds a field of `bytes` aligned to `align`, described by `describe`;
  // gives its offset and its number.
  auto add = [&](size_t bytes, size_t align, auto&& describe) {
    length = AlignTo(length, align);
    const size_t offset = length;
    length += bytes;
    describe();
    return std::pair<size_t, unsigned>{offset, count++};
  };
  auto add_flag = [&] {
    return add(2, 2, [&] {
      types.Byte(blr_short);
      types.Byte(0);
    });
  };
  std::vector<unsigned> value_field(fields.size()), null_field(fields.size()),
      text_field(fields.size()), text_null_field(fields.size());
  for (int r = 0; r < rows; ++r)
    for (size_t c = 0; c < width; ++c) {
      const XSQLVAR& var = descriptor.sqlvar[c];
      const MessageType type = TypeOf(var);
      const size_t i = index(r, c);
      Field& field = fields[i];
      auto [value, value_number] = add(type.bytes, type.align, [&] {
        types.Byte(type.blr);
        switch (type.blr) {
          case blr_text2:
          case blr_varying2:
            types.Word(static_cast<unsigned short>(var.sqlsubtype));
            types.Word(static_cast<unsigned short>(var.sqllen));
            break;
          case blr_short:
          case blr_long:
          case blr_int64:
            types.Byte(static_cast<unsigned char>(var.sqlscale));
            break;
          case blr_quad:
            types.Byte(0);
            break;
          default:
            break;
        }
      });
      field.value = value;
      value_field[i] = value_number;
      auto [null, null_number] = add_flag();
      field.null = null;
      null_field[i] = null_number;
      if (BaseType(var) != SQL_BLOB) continue;
      // The blob's bytes, in the blob's own character set (NONE for a
      // binary one).
      const size_t text_length = TextFieldLength(var.sqlscale, inline_limit);
      auto [text, text_number] = add(text_length + 2, 2, [&] {
        types.Byte(blr_varying2);
        types.Word(static_cast<unsigned short>(var.sqlscale));
        types.Word(static_cast<unsigned>(text_length));
      });
      field.text = text;
      text_field[i] = text_number;
      auto [text_null, text_null_number] = add_flag();
      field.text_null = text_null;
      text_null_field[i] = text_null_number;
    }
  // The message ends with its last field, unpadded (the engine refuses a
  // longer one).

  Blr blr;
  blr.Byte(blr_version5);
  blr.Byte(blr_begin);
  blr.Byte(blr_message);
  blr.Byte(0);
  blr.Word(count);
  const auto& type_bytes = types.Bytes();
  for (const unsigned char byte : type_bytes) blr.Byte(byte);
  blr.Byte(blr_receive);
  blr.Byte(0);
  blr.Byte(blr_begin);
  const std::string relation = RawName(table);
  std::vector<std::string> names;
  for (const std::string& column : columns) names.push_back(RawName(column));
  for (int r = 0; r < rows; ++r) {
    blr.Byte(blr_store);
    blr.Byte(blr_relation);
    blr.Name(relation);
    blr.Byte(static_cast<unsigned>(r));
    blr.Byte(blr_begin);
    for (size_t c = 0; c < width; ++c) {
      const size_t i = index(r, c);
      auto to_column = [&] {
        blr.Byte(blr_field);
        blr.Byte(static_cast<unsigned>(r));
        blr.Name(names[c]);
      };
      if (BaseType(descriptor.sqlvar[c]) != SQL_BLOB) {
        blr.Byte(blr_assignment);
        blr.Parameter(value_field[i], null_field[i]);
        to_column();
        continue;
      }
      // A blob column takes the string when there is one, else the
      // identifier. The string is cast to the column's type, as a block's
      // parameter typed as the column is: the engine makes a blob of it in
      // the column's sub-type and character set.
      blr.Byte(blr_if);
      blr.Byte(blr_missing);
      blr.Parameter(text_field[i], text_null_field[i]);
      blr.Byte(blr_assignment);
      blr.Parameter(value_field[i], null_field[i]);
      to_column();
      blr.Byte(blr_assignment);
      blr.Byte(blr_cast);
      blr.Byte(blr_column_name);
      blr.Byte(blr_domain_type_of);
      blr.Name(relation);
      blr.Name(names[c]);
      blr.Parameter(text_field[i], text_null_field[i]);
      to_column();
    }
    blr.Byte(blr_end);
  }
  blr.Byte(blr_end);
  blr.Byte(blr_end);
  blr.Byte(blr_eoc);
  built.blr = blr.Bytes();
  return built;
}

size_t StoreRequest::TextFieldLength(short character_set, size_t bytes) {
  return bytes * MaxBytesPerCharacter(character_set);
}

int StoreRequest::RowsWithin(std::string_view table, const std::vector<std::string>& columns,
                             const SqlDescriptor* row, size_t inline_limit) {
  const Built one = Build(table, columns, row, 1, inline_limit);
  const Built two = Build(table, columns, row, 2, inline_limit);
  // Each row adds the same bytes, give or take the alignment.
  const size_t message_row = two.length - one.length + 8;
  const size_t blr_row = two.blr.size() - one.blr.size();
  const size_t by_message = (kMaxLength - one.length) / message_row + 1;
  const size_t by_blr = (kMaxLength - one.blr.size()) / blr_row + 1;
  return static_cast<int>(std::min({by_message, by_blr, size_t{kMaxRows}}));
}

void StoreRequest::Compile(Transaction& transaction, std::string_view table,
                           const std::vector<std::string>& columns, const SqlDescriptor* row,
                           int rows, size_t inline_limit) {
  if (rows < 1 || rows > kMaxRows) throw std::logic_error("StoreRequest: rows out of range");
  Built built = Build(table, columns, row, rows, inline_limit);
  if (built.length > kMaxLength || built.blr.size() > kMaxLength)
    throw std::logic_error("StoreRequest: request too long");
  columns_ = columns.size();
  fields_ = std::move(built.fields);
  length_ = built.length;

  transaction.EnsureActive();
  ISC_STATUS_ARRAY status;
  const auto& bytes = built.blr;
  if (handle_ != 0) {
    isc_release_request(status, &handle_);
    handle_ = 0;
  }
  isc_compile_request(status, target_.Handle(), &handle_, static_cast<short>(static_cast<unsigned short>(bytes.size())),
                      reinterpret_cast<const ISC_SCHAR*>(bytes.data()));
  CheckStatus(status, target_);
}

void StoreRequest::Store(Transaction& transaction, const char* message) {
  transaction.EnsureActive();
  ISC_STATUS_ARRAY status;
  isc_start_and_send(status, &handle_, transaction.Handle(), 0, static_cast<short>(static_cast<unsigned short>(length_)),
                     message, 0);
  CheckStatus(status, target_);
}

}  // namespace tandelo::db
