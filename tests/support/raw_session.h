// Test data that isql cannot write (blobs in segments of a chosen size,
// arrays), written through the client library's own calls and never
// through this program's db layer: a fault of that layer's writing cannot
// hide behind the same fault in the data it is tested on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tandelo::test {

// The shape of an array column, as the client library describes it.
struct RawArray {
  enum class Element { kSmallint, kInteger, kBigint, kFloat, kDouble, kDate, kChar, kVarchar, kOther };
  Element element = Element::kOther;
  int element_length = 0;    // bytes of one element (text: without a VARCHAR's length)
  size_t element_count = 0;  // of the whole array
  std::shared_ptr<const void> descriptor;  // the library's own description
};

// An identifier of a blob or an array, as the client library gives it.
using RawId = uint64_t;

// One attachment and one transaction; what is not committed is rolled back
// when the session ends. Failures throw std::runtime_error with the
// library's message.
class RawSession {
 public:
  RawSession(const std::string& database, const std::string& user, const std::string& password,
             const std::string& charset);
  ~RawSession();
  RawSession(const RawSession&) = delete;
  RawSession& operator=(const RawSession&) = delete;

  void Commit();

  // A blob of `content`, written in segments of `segment` bytes.
  RawId PutBlob(const std::string& content, size_t segment);
  // The array column `column` of `table`.
  RawArray LookUpArray(const std::string& table, const std::string& column);
  // The whole array `content`, elements as the client library holds them.
  RawId PutArray(const RawArray& array, const std::string& content);
  // Reads the whole array of `column` in the row `where` selects.
  std::string GetArray(const std::string& table, const std::string& column,
                       const std::string& where);
  // Executes `sql`, whose parameters are blob or array identifiers, one per
  // parameter in order.
  void Execute(const std::string& sql, const std::vector<RawId>& ids);

 private:
  friend class RawQuery;
  struct Handles;
  std::unique_ptr<Handles> handles_;
};

// The rows of one SELECT without parameters, read in the session's
// transaction; each column as bytes.
class RawQuery {
 public:
  enum class Kind { kValue, kText, kBlob, kArray };

  RawQuery(RawSession& session, const std::string& sql);
  ~RawQuery();
  RawQuery(const RawQuery&) = delete;
  RawQuery& operator=(const RawQuery&) = delete;

  // Fetches the next row; false past the last.
  bool Next();
  int Columns() const;
  Kind KindOf(int column) const;
  // The column's sub type: a text's character set, a blob's sub type.
  int SubType(int column) const;
  bool IsNull(int column) const;
  // A value as the client library holds it (text without a VARCHAR's
  // length, a CHAR padded as the server sends it), or a blob's or an
  // array's whole content.
  std::string Bytes(int column);
  // An integer column of the current row (any scale ignored).
  int64_t Integer(int column) const;
  // A short readable form of the value, for reports.
  std::string Shown(int column);

 private:
  struct State;
  RawSession& session_;
  std::unique_ptr<State> state_;
};

}  // namespace tandelo::test
