// Statement: one dynamic SQL statement with a cursor, on a transaction.
//
// The statement owns its handle, its descriptors and the buffers they point
// to. Setting a new text discards the preparation and any open cursor; Open
// prepares when needed, binds the parameters, executes and fetches the first
// row. Columns are read by position from the current row; text is returned
// as UTF-8 (decoded from the connection's character set).
//
// Two optional behaviours:
//  - keeping every fetched row (SetKeepRows), so that all rows can be fetched
//    at once, counted and revisited by number;
//  - reading each non-null blob and array of a row whole at fetch time
//    (SetFetchBlobs), or only its arrays (SetFetchArrays), for the data pump,
//    which hands the row descriptor unchanged to the target as the input of
//    its INSERT and streams the blobs itself (CopyBlob).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/client_types.h"

namespace tandelo::db {

class Connection;
class Transaction;

// What a column of a result holds: a value, or the identifier of a blob or
// an array whose content is read apart.
enum class ColumnKind { kValue, kBlob, kArray };

// How a column of the result is typed, as the client library describes it:
// two columns of the same shape hold their values in the same bytes.
struct ColumnShape {
  int type = 0;       // the client's type code, without the null bit
  int sub_type = 0;   // a text's character set in its low byte
  int scale = 0;
  int length = 0;     // bytes of a value (a VARYING's at most, without its length)
  bool text = false;  // CHAR or VARCHAR
  bool whole = false; // SMALLINT, INTEGER or BIGINT (any scale): AsInt64 holds it
  bool operator==(const ColumnShape&) const = default;
};

// An array column of the result, as the data pump needs it to re-create the
// array on the target.
struct ArrayColumn {
  int position = 0;  // column position in the result
  // The descriptor the client library takes (read from the catalogue), for
  // PutArray.
  std::shared_ptr<const ArrayDescriptor> descriptor;
  // The elements' type as a blr code (the codes of RDB$FIELD_TYPE), the
  // bytes of one (a VARYING's without its length), the array's dimensions
  // and its number of elements over all of them.
  int element_type = 0;
  int element_length = 0;
  int dimensions = 0;
  size_t element_count = 0;
  std::string content;  // the whole array of the current row
};

class Statement {
 public:
  explicit Statement(Transaction& transaction);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  void SetSQL(std::string sql);
  const std::string& SQL() const { return sql_; }
  void SetKeepRows(bool keep) { keep_rows_ = keep; }
  void SetFetchBlobs(bool fetch) { fetch_blobs_ = fetch; }
  // Arrays are read whole with every row; blobs are left to the caller.
  void SetFetchArrays(bool fetch) { fetch_arrays_ = fetch; }
  // Text columns and text blobs of character set NONE in the result are
  // read as the set with this Firebird id (their bytes unchanged, the set
  // named in the row descriptor), from the next prepare on; 0: as NONE.
  void SetNoneTextAs(int charset_id) { none_text_as_ = charset_id; }

  // Parameters by position from 0; they stay set across Open calls.
  void SetParam(int index, std::string_view text);
  void SetParam(int index, int16_t value);
  void SetParam(int index, int32_t value);
  // A blob's or an array's identifier, for a parameter of that type.
  void SetParam(int index, const QuadId& id);

  // Prepares when needed, without executing, so that the result's columns
  // can be read from RowDescriptor.
  void Describe();
  // Closes an open cursor, prepares when needed, executes and fetches the
  // first row. A statement without a result set is executed only.
  void Open();
  bool Eof() const { return eof_; }
  // Fetches the next row; sets Eof after the last.
  void Next();
  // Closes the cursor; the transaction stays active.
  void Close();

  // Keep-rows mode only: fetches the remaining rows, counts the kept rows
  // and makes row `number` (from 0) the current row.
  void FetchAll();
  int RecordCount() const { return static_cast<int>(kept_rows_.size()); }
  void SetRecNo(int number);

  // Reading the current row by column position (from 0). A NULL reads as 0,
  // 0.0 or the empty text.
  int ColumnCount() const;
  // What the column holds; known from Describe on.
  ColumnKind Kind(int column) const;
  ColumnShape Shape(int column) const;
  bool IsNull(int column) const;
  int16_t AsInt16(int column) const;
  int32_t AsInt32(int column) const;
  int64_t AsInt64(int column) const;
  double AsDouble(int column) const;
  // Text columns as UTF-8, numbers and dates in a plain text form, blobs as
  // their text. Firebird 4's types as the server writes them: an INT128 or
  // a DECFLOAT with every digit, a time with a zone with its region's name
  // or its offset.
  std::string AsString(int column) const;
  // A blob column's whole content, decoded as text.
  std::string AsBlobText(int column) const;
  // The value as the client library holds it: text in its own character
  // set (a VARYING's characters without their length), numbers, dates and
  // times in the library's binary form, a blob's or array's identifier.
  std::string AsBytes(int column) const;
  // A blob or array column's identifier.
  QuadId AsQuadId(int column) const;

  // Data pump support, valid after Open.
  // The described output descriptor holding the current row, for db/'s
  // direct calls.
  SqlDescriptor* RowDescriptor();
  // The whole content of a non-null blob column of the current row
  // (SetFetchBlobs only).
  const std::string& BlobContent(int column) const;
  // The array columns of the result, with the current row's content.
  const std::vector<ArrayColumn>& ArrayColumns() const { return arrays_; }

 private:
  friend class Connection;

  // The client library's descriptors of the statement (statement.cpp).
  struct Client;

  // A parameter value as given: text (UTF-8), an integer, or a blob's or
  // array's identifier.
  struct Param {
    bool is_integer = false;
    int64_t integer = 0;
    std::string text;
    std::optional<QuadId> quad;
  };

  // A copy of one fetched row, for keep-rows mode.
  struct KeptRow {
    std::vector<char> data;
    std::vector<short> nulls;
  };

  void Prepare();
  void Unprepare();
  void BindParams();
  void FetchRow();
  void ReadBlobsAndArrays();
  void LookUpArrays();
  void ReadBlob(const QuadId& id, std::string& content) const;

  Transaction& transaction_;
  Connection& connection_;
  std::string sql_;
  bool keep_rows_ = false;
  bool fetch_blobs_ = false;
  bool fetch_arrays_ = false;
  int none_text_as_ = 0;

  ClientHandle handle_ = 0;
  bool prepared_ = false;
  bool has_cursor_ = false;
  bool cursor_open_ = false;
  bool eof_ = true;

  std::unique_ptr<Client> client_;
  std::vector<char> output_buffer_;  // the current row; sqldata points here
  std::vector<short> output_nulls_;
  std::vector<char> input_buffer_;
  std::vector<short> input_nulls_;
  std::vector<Param> params_;

  std::vector<std::string> blob_contents_;  // per column, current row
  std::vector<ArrayColumn> arrays_;
  std::vector<KeptRow> kept_rows_;
};

}  // namespace tandelo::db
