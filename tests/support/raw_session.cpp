/*
 * Gives tests direct access to a Firebird database through its C API, so that blobs, arrays and
 * column values can be written and read as raw bytes. A session holds one attachment and one
 * transaction, both opened by its constructor, and every query and statement runs on those two
 * handles. A query borrows the session, so it must not outlive it; its constructor already
 * executes the SQL, and a row has to be fetched before its columns are read. Reading an array
 * column goes back to the session for the array's description, which is itself read by further
 * queries. Failed calls end in a std::runtime_error with the library's text. Commit ends the
 * transaction without starting another, so it comes after all other work.
 */
#include "tests/support/raw_session.h"

#include <ibase.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace tandelo::test {
namespace {

// The library's message for a failed call.
[[noreturn]] void Fail(const ISC_STATUS* status, const std::string& what) {
  // Builds one text from the caller's words and a line for each message in the status vector.
  // fb_interpret moves the pointer on by itself and returns 0 at the end, which is why a separate
  // pointer is used.
  std::string message = what;
  char text[1024];
  const ISC_STATUS* vector = status;
  while (fb_interpret(text, sizeof text, &vector) != 0) message += std::string("\n") + text;
  throw std::runtime_error(message);
}

void Check(const ISC_STATUS* status, const std::string& what) {
  // An error is a vector that starts with 1 and has a nonzero code after it. A zero code means
  // success, possibly with warnings behind it, and those are let through.
  if (status[0] == 1 && status[1] != 0) Fail(status, what);
}

// An item of the parameter block is its tag, one byte of length and the value. "abc" thus takes
// five bytes, and a value can have no more than 255.
void AppendParameter(std::string& dpb, char tag, const std::string& value) {
  dpb += tag;
  dpb += static_cast<char>(value.size());
  dpb += value;
}

// Copies the bits as they are. An id is just a token for the server, and FromQuad turns it back
// without loss.
ISC_QUAD ToQuad(RawId id) {
  ISC_QUAD quad;
  std::memcpy(&quad, &id, sizeof quad);
  return quad;
}

RawId FromQuad(const ISC_QUAD& quad) {
  RawId id;
  std::memcpy(&id, &quad, sizeof id);
  return id;
}

// The bytes of a whole array: a VARCHAR element carries its length too.
size_t ArrayBytes(const RawArray& array) {
  // Ten elements of VARCHAR with a length of 20 need 10 * 22 = 220 bytes, and as CHAR they need
  // 200.
  const size_t element = static_cast<size_t>(array.element_length) +
                         (array.element == RawArray::Element::kVarchar ? 2 : 0);
  return array.element_count * element;
}

// The cast holds for arrays that come from LookUpArray, which stores an ISC_ARRAY_DESC behind this
// pointer.
const ISC_ARRAY_DESC& Descriptor(const RawArray& array) {
  return *static_cast<const ISC_ARRAY_DESC*>(array.descriptor.get());
}

// An XSQLDA of `count` variables.
std::unique_ptr<XSQLDA, void (*)(XSQLDA*)> NewDescriptor(int count) {
  // The structure ends in an array of variables, so its size depends on the count and the memory
  // is allocated raw and released by the matching deleter. There is room for at least one variable
  // even when the count is 0. `sqln` tells the library how much room there is; it reports the
  // number it needs in `sqld`.
  auto* area = static_cast<XSQLDA*>(::operator new(XSQLDA_LENGTH(std::max(count, 1))));
  std::memset(area, 0, XSQLDA_LENGTH(std::max(count, 1)));
  area->version = SQLDA_VERSION1;
  area->sqln = static_cast<ISC_SHORT>(std::max(count, 1));
  return {area, [](XSQLDA* a) { ::operator delete(a); }};
}

}  // namespace

// Zero means that nothing is open. The library sets the handles when it opens something and clears
// them when it ends it.
struct RawSession::Handles {
  isc_db_handle database = 0;
  isc_tr_handle transaction = 0;
};

RawSession::RawSession(const std::string& database, const std::string& user,
                       const std::string& password, const std::string& charset)
    : handles_(std::make_unique<Handles>()) {
  // The block starts with its version byte, followed by the tagged items.
  std::string dpb(1, static_cast<char>(isc_dpb_version1));
  // The strings below are UTF-8, whatever the connection's set.
  AppendParameter(dpb, isc_dpb_utf8_filename, "");
  AppendParameter(dpb, isc_dpb_user_name, user);
  // Without a password the item is left out altogether instead of being sent empty.
  if (!password.empty()) AppendParameter(dpb, isc_dpb_password, password);
  AppendParameter(dpb, isc_dpb_lc_ctype, charset);
  ISC_STATUS_ARRAY status;
  isc_attach_database(status, 0, database.c_str(), &handles_->database,
                      static_cast<short>(dpb.size()), dpb.data());
  Check(status, "cannot attach " + database);
  isc_start_transaction(status, &handles_->transaction, 1, &handles_->database, 0, nullptr);
  // Check would throw at once, and the destructor does not run for an object whose constructor
  // throws, so the attachment has to be given up here first. The detach gets a status vector of
  // its own to keep the error of the failed start for the message.
  if (status[0] == 1 && status[1] != 0) {
    ISC_STATUS_ARRAY ignored;
    isc_detach_database(ignored, &handles_->database);
    Fail(status, "cannot start a transaction");
  }
}

RawSession::~RawSession() {
  ISC_STATUS_ARRAY status;
  // Work that was not committed is rolled back; after a successful commit the handle is zero and
  // this is skipped. It comes before the detach, which the library refuses while a transaction is
  // open. Errors are ignored, as a destructor has no way to report them.
  if (handles_->transaction != 0) isc_rollback_transaction(status, &handles_->transaction);
  isc_detach_database(status, &handles_->database);
}

void RawSession::Commit() {
  ISC_STATUS_ARRAY status;
  // On success this also clears the handle, which the destructor relies on.
  isc_commit_transaction(status, &handles_->transaction);
  Check(status, "cannot commit");
}

// Writes the content in pieces of at most `segment` bytes: 10 bytes with a segment of 4 become 4,
// 4 and 2. Empty content gives a blob without segments. The segment size must be at least 1 for
// the loop to advance, and a piece must fit an unsigned short. The id is meant for a parameter of
// Execute in the same transaction.
RawId RawSession::PutBlob(const std::string& content, size_t segment) {
  ISC_STATUS_ARRAY status;
  isc_blob_handle blob = 0;
  ISC_QUAD id{};
  isc_create_blob2(status, &handles_->database, &handles_->transaction, &blob, &id, 0, nullptr);
  Check(status, "cannot create a blob");
  for (size_t at = 0; at < content.size(); at += segment) {
    const size_t length = std::min(segment, content.size() - at);
    isc_put_segment(status, &blob, static_cast<unsigned short>(length), content.data() + at);
    Check(status, "cannot write a blob segment");
  }
  isc_close_blob(status, &blob);
  Check(status, "cannot close a blob");
  return FromQuad(id);
}

RawArray RawSession::LookUpArray(const std::string& table, const std::string& column) {
  // Described from the catalogue: the library's own lookup reads names
  // into buffers of Firebird 3's length, which a Firebird 4 server's
  // longer names overrun.
  auto descriptor = std::make_shared<ISC_ARRAY_DESC>();
  // Zeroed as a whole, so the names copied in below are terminated even when they are cut to fit.
  std::memset(descriptor.get(), 0, sizeof(ISC_ARRAY_DESC));
  // Makes an SQL string literal by doubling the quotes inside: O'X becomes 'O''X'. The names are
  // thus compared exactly as stored, so an unquoted SQL name has to be passed in upper case.
  auto literal = [](const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) quoted += c == '\'' ? std::string("''") : std::string(1, c);
    return quoted + "'";
  };
  {
    RawQuery field(*this,
                   "select F.RDB$FIELD_TYPE, F.RDB$FIELD_SCALE, F.RDB$FIELD_LENGTH, "
                   "F.RDB$DIMENSIONS, F.RDB$FIELD_NAME from RDB$RELATION_FIELDS RF "
                   "join RDB$FIELDS F on F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
                   "where RF.RDB$RELATION_NAME = " + literal(table) +
                       " and RF.RDB$FIELD_NAME = " + literal(column));
    if (!field.Next()) throw std::runtime_error("no array column " + table + "." + column);
    // The catalogue keeps the type as a blr code, the same codes the descriptor expects and the
    // switch below compares.
    descriptor->array_desc_dtype = static_cast<unsigned char>(field.Integer(0));
    descriptor->array_desc_scale = static_cast<char>(field.Integer(1));
    descriptor->array_desc_length = static_cast<unsigned short>(field.Integer(2));
    descriptor->array_desc_dimensions = static_cast<short>(field.Integer(3));
    // The name comes as a CHAR padded with blanks, which have to go before it is used in the next
    // query. For a value of blanks alone the search gives npos, npos + 1 is 0, and everything is
    // erased.
    std::string domain = field.Bytes(4);
    domain.erase(domain.find_last_not_of(' ') + 1);
    RawQuery bounds(*this,
                    "select RDB$LOWER_BOUND, RDB$UPPER_BOUND from RDB$FIELD_DIMENSIONS "
                    "where RDB$FIELD_NAME = " + literal(domain) + " order by RDB$DIMENSION");
    // Rows come in dimension order, so the first one fills bounds[0]. The descriptor has room for
    // 16 dimensions.
    for (int d = 0; bounds.Next() && d < 16; ++d) {
      descriptor->array_desc_bounds[d].array_bound_lower = static_cast<short>(bounds.Integer(0));
      descriptor->array_desc_bounds[d].array_bound_upper = static_cast<short>(bounds.Integer(1));
    }
  }
  std::strncpy(descriptor->array_desc_relation_name, table.c_str(),
               sizeof descriptor->array_desc_relation_name - 1);
  std::strncpy(descriptor->array_desc_field_name, column.c_str(),
               sizeof descriptor->array_desc_field_name - 1);
  RawArray array;
  array.element_length = descriptor->array_desc_length;
  array.element_count = 1;
  // Both bounds are inclusive: [1:3, 0:4] gives 3 * 5 = 15 elements.
  for (int d = 0; d < descriptor->array_desc_dimensions; ++d)
    array.element_count *= static_cast<size_t>(descriptor->array_desc_bounds[d].array_bound_upper -
                                               descriptor->array_desc_bounds[d].array_bound_lower + 1);
  // A type without a kind of its own becomes kOther; its element length and count are set all the
  // same, so the size of the array is still known.
  switch (descriptor->array_desc_dtype) {
    case blr_short: array.element = RawArray::Element::kSmallint; break;
    case blr_long: array.element = RawArray::Element::kInteger; break;
    case blr_int64: array.element = RawArray::Element::kBigint; break;
    case blr_float: array.element = RawArray::Element::kFloat; break;
    case blr_double: array.element = RawArray::Element::kDouble; break;
    case blr_sql_date: array.element = RawArray::Element::kDate; break;
    case blr_text: array.element = RawArray::Element::kChar; break;
    case blr_varying: array.element = RawArray::Element::kVarchar; break;
    default: array.element = RawArray::Element::kOther; break;
  }
  // Handed over last, since the local pointer is empty afterwards and the code above still needs
  // it.
  array.descriptor = std::move(descriptor);
  return array;
}

// The zero id asks for a new array, and the call fills in the one it got. The content must already
// have the layout of the elements, length prefixes of VARCHAR included. It is copied because the
// library takes a buffer it may write to.
RawId RawSession::PutArray(const RawArray& array, const std::string& content) {
  ISC_STATUS_ARRAY status;
  ISC_QUAD id{};
  std::string bytes = content;
  ISC_LONG length = static_cast<ISC_LONG>(bytes.size());
  isc_array_put_slice(status, &handles_->database, &handles_->transaction, &id,
                      &Descriptor(array), bytes.data(), &length);
  Check(status, "cannot write an array");
  return FromQuad(id);
}

// The three arguments go into the SQL text unchanged, so a name that needs quotes must carry them,
// unlike in LookUpArray. The first matching row counts; NULL gives an empty string, while no row
// at all is an error.
std::string RawSession::GetArray(const std::string& table,
                                 const std::string& column, const std::string& where) {
  RawQuery query(*this, "select " + column + " from " + table + " where " + where);
  if (!query.Next()) throw std::runtime_error("no row of " + table + " where " + where);
  return query.IsNull(0) ? std::string() : query.Bytes(0);
}

void RawSession::Execute(const std::string& sql, const std::vector<RawId>& ids) {
  ISC_STATUS_ARRAY status;
  isc_stmt_handle statement = 0;
  isc_dsql_allocate_statement(status, &handles_->database, &statement);
  Check(status, "cannot allocate a statement");
  isc_dsql_prepare(status, &handles_->transaction, &statement, 0, sql.c_str(), SQL_DIALECT_V6,
                   nullptr);
  Check(status, "cannot prepare " + sql);
  auto parameters = NewDescriptor(static_cast<int>(ids.size()));
  isc_dsql_describe_bind(status, &statement, SQL_DIALECT_V6, parameters.get());
  Check(status, "cannot describe the parameters of " + sql);
  // The library reports how many parameters the statement has even when the area is too small for
  // them, so this catches both too many and too few ids.
  if (parameters->sqld != static_cast<ISC_SHORT>(ids.size()))
    throw std::runtime_error(sql + " takes " + std::to_string(parameters->sqld) +
                             " parameters, not " + std::to_string(ids.size()));
  // Filled completely before the loop takes addresses of its elements, because a growing vector
  // would move them.
  std::vector<ISC_QUAD> quads;
  for (const RawId id : ids) quads.push_back(ToQuad(id));
  short not_null = 0;
  for (size_t i = 0; i < ids.size(); ++i) {
    XSQLVAR& variable = parameters->sqlvar[i];
    // The lowest bit of the type says whether NULL is possible and is masked off to compare the
    // type itself. It is set again below so that the indicator is looked at, and the shared
    // indicator of 0 says "not null" for all the parameters.
    const short type = static_cast<short>(variable.sqltype & ~1);
    if (type != SQL_BLOB && type != SQL_ARRAY)
      throw std::runtime_error("parameter " + std::to_string(i + 1) + " of " + sql +
                               " takes neither a blob nor an array");
    variable.sqldata = reinterpret_cast<ISC_SCHAR*>(&quads[i]);
    variable.sqlind = &not_null;
    variable.sqltype = static_cast<short>(type | 1);
  }
  isc_dsql_execute(status, &handles_->transaction, &statement, SQL_DIALECT_V6, parameters.get());
  // The outcome is kept so that the statement can be dropped in both cases before a failure is
  // thrown; the drop writes to its own status vector.
  const bool failed = status[0] == 1 && status[1] != 0;
  ISC_STATUS_ARRAY kept;
  std::copy(std::begin(status), std::end(status), std::begin(kept));
  ISC_STATUS_ARRAY ignored;
  isc_dsql_free_statement(ignored, &statement, DSQL_drop);
  if (failed) Fail(kept, "cannot execute " + sql);
}

// The variables in `row` point into `buffers` and `nulls`, so those two must not be resized once
// the constructor has bound them.
struct RawQuery::State {
  isc_stmt_handle statement = 0;
  // A function pointer as deleter needs a value even for an empty pointer; assigning the result of
  // NewDescriptor brings the real one.
  std::unique_ptr<XSQLDA, void (*)(XSQLDA*)> row{nullptr, [](XSQLDA*) {}};
  std::vector<std::vector<char>> buffers;
  std::vector<short> nulls;
};

RawQuery::RawQuery(RawSession& session, const std::string& sql)
    : session_(session), state_(std::make_unique<State>()) {
  ISC_STATUS_ARRAY status;
  RawSession::Handles& handles = *session_.handles_;
  isc_dsql_allocate_statement(status, &handles.database, &state_->statement);
  Check(status, "cannot allocate a statement");
  state_->row = NewDescriptor(1);
  isc_dsql_prepare(status, &handles.transaction, &state_->statement, 0, sql.c_str(),
                   SQL_DIALECT_V6, state_->row.get());
  Check(status, "cannot prepare " + sql);
  // The first attempt has room for one column. The five columns of the field query in LookUpArray
  // give sqld 5 against sqln 1, so a larger area is made and described anew; the statement itself
  // need not be prepared again.
  if (state_->row->sqld > state_->row->sqln) {
    state_->row = NewDescriptor(state_->row->sqld);
    isc_dsql_describe(status, &state_->statement, SQL_DIALECT_V6, state_->row.get());
    Check(status, "cannot describe " + sql);
  }
  const int columns = state_->row->sqld;
  state_->buffers.resize(static_cast<size_t>(columns));
  state_->nulls.resize(static_cast<size_t>(columns));
  for (int c = 0; c < columns; ++c) {
    XSQLVAR& variable = state_->row->sqlvar[c];
    const short type = static_cast<short>(variable.sqltype & ~1);
    // A VARCHAR is delivered with two bytes of length in front of its text, which sqllen does not
    // count.
    state_->buffers[static_cast<size_t>(c)].resize(
        static_cast<size_t>(variable.sqllen) + (type == SQL_VARYING ? 2 : 0));
    variable.sqldata = state_->buffers[static_cast<size_t>(c)].data();
    variable.sqlind = &state_->nulls[static_cast<size_t>(c)];
  }
  // No parameters are passed, so the SQL has to be complete with its values in the text.
  isc_dsql_execute(status, &handles.transaction, &state_->statement, SQL_DIALECT_V6, nullptr);
  Check(status, "cannot execute " + sql);
}

RawQuery::~RawQuery() {
  ISC_STATUS_ARRAY ignored;
  if (state_->statement != 0) isc_dsql_free_statement(ignored, &state_->statement, DSQL_drop);
}

bool RawQuery::Next() {
  ISC_STATUS_ARRAY status;
  const ISC_STATUS fetched = isc_dsql_fetch(status, &state_->statement, SQL_DIALECT_V6,
                                            state_->row.get());
  // 100 is the library's code for the end of the rows, which is no error. Each fetch writes into
  // the same buffers, so the values of a row must be taken before the next call.
  if (fetched == 100) return false;
  if (fetched != 0) Fail(status, "cannot fetch a row");
  return true;
}

int RawQuery::Columns() const { return state_->row->sqld; }

RawQuery::Kind RawQuery::KindOf(int column) const {
  switch (state_->row->sqlvar[column].sqltype & ~1) {
    case SQL_BLOB: return Kind::kBlob;
    case SQL_ARRAY: return Kind::kArray;
    case SQL_TEXT:
    case SQL_VARYING: return Kind::kText;
    default: return Kind::kValue;
  }
}

int RawQuery::SubType(int column) const { return state_->row->sqlvar[column].sqlsubtype; }

bool RawQuery::IsNull(int column) const {
  const XSQLVAR& variable = state_->row->sqlvar[column];
  // The indicator counts just for a column that can be NULL; a negative value then means NULL.
  return (variable.sqltype & 1) != 0 && *variable.sqlind < 0;
}

// Does not look at the NULL indicator: callers ask IsNull first, as GetArray and Shown do. Blobs
// and arrays hold an id in the row, and their content is fetched through the session's
// transaction, so that has to be still open.
std::string RawQuery::Bytes(int column) {
  const XSQLVAR& variable = state_->row->sqlvar[column];
  RawSession::Handles& handles = *session_.handles_;
  ISC_STATUS_ARRAY status;
  switch (variable.sqltype & ~1) {
    case SQL_VARYING: {
      short length;
      std::memcpy(&length, variable.sqldata, sizeof length);
      return std::string(variable.sqldata + 2, static_cast<size_t>(length));
    }
    case SQL_BLOB: {
      ISC_QUAD id;
      std::memcpy(&id, variable.sqldata, sizeof id);
      isc_blob_handle blob = 0;
      isc_open_blob2(status, &handles.database, &handles.transaction, &blob, &id, 0, nullptr);
      Check(status, "cannot open a blob");
      std::string content;
      std::vector<char> segment(65535);
      for (;;) {
        unsigned short length = 0;
        // isc_segment means that the segment was longer than the buffer: the part received is
        // valid and the rest comes with the next call, so it is appended like a full segment. The
        // loop ends at isc_segstr_eof; any other code closes the blob and throws.
        const ISC_STATUS got = isc_get_segment(status, &blob, &length,
                                               static_cast<unsigned short>(segment.size()),
                                               segment.data());
        if (got != 0 && got != isc_segment) {
          if (got == isc_segstr_eof) break;
          ISC_STATUS_ARRAY ignored;
          isc_close_blob(ignored, &blob);
          Fail(status, "cannot read a blob");
        }
        content.append(segment.data(), length);
      }
      isc_close_blob(status, &blob);
      return content;
    }
    case SQL_ARRAY: {
      // The server describes the column by its table and field names, given with lengths instead
      // of a terminator. The lookup runs its own queries on the same session while this one stays
      // open.
      const RawArray array = session_.LookUpArray(
          std::string(variable.relname, static_cast<size_t>(variable.relname_length)),
          std::string(variable.sqlname, static_cast<size_t>(variable.sqlname_length)));
      std::string content(ArrayBytes(array), '\0');
      ISC_LONG length = static_cast<ISC_LONG>(content.size());
      ISC_QUAD id;
      std::memcpy(&id, variable.sqldata, sizeof id);
      isc_array_get_slice(status, &handles.database, &handles.transaction, &id,
                          &Descriptor(array), content.data(), &length);
      Check(status, "cannot read an array");
      // The call replaces the buffer size in `length` by the number of bytes it delivered, and the
      // content is cut to that.
      content.resize(static_cast<size_t>(length));
      return content;
    }
    default:
      // All other types come as they lie in the row, so a CHAR keeps its padding blanks.
      return std::string(variable.sqldata, static_cast<size_t>(variable.sqllen));
  }
}

// The scale is not applied: 12.34 in a column with scale -2 comes as 1234. NULL is not checked
// here either.
int64_t RawQuery::Integer(int column) const {
  const XSQLVAR& variable = state_->row->sqlvar[column];
  switch (variable.sqltype & ~1) {
    case SQL_SHORT: {
      int16_t value;
      std::memcpy(&value, variable.sqldata, sizeof value);
      return value;
    }
    case SQL_LONG: {
      int32_t value;
      std::memcpy(&value, variable.sqldata, sizeof value);
      return value;
    }
    case SQL_INT64: {
      int64_t value;
      std::memcpy(&value, variable.sqldata, sizeof value);
      return value;
    }
    default:
      throw std::runtime_error(std::string("column ") + variable.aliasname + " is no integer");
  }
}

// A short form for messages and comparisons. NULL is settled before the bytes are read. Text is
// cut after 60 bytes and marked with dots, and of a blob or an array just the size is given, so
// two different contents of equal size look the same.
std::string RawQuery::Shown(int column) {
  if (IsNull(column)) return "NULL";
  const XSQLVAR& variable = state_->row->sqlvar[column];
  const std::string bytes = Bytes(column);
  switch (KindOf(column)) {
    case Kind::kBlob:
    case Kind::kArray: return "content of " + std::to_string(bytes.size()) + " bytes";
    case Kind::kText: return "[" + (bytes.size() > 60 ? bytes.substr(0, 60) + "..." : bytes) + "]";
    case Kind::kValue: break;
  }
  const short type = static_cast<short>(variable.sqltype & ~1);
  // Whole numbers are shown unscaled along with their scale, as in "[1234 scale -2]".
  if (type == SQL_SHORT || type == SQL_LONG || type == SQL_INT64)
    return "[" + std::to_string(Integer(column)) + " scale " + std::to_string(variable.sqlscale) + "]";
  std::string hex = "[bytes";
  for (const char c : bytes) {
    char two[4];
    // Bytes are written in memory order, as in "[bytes 00 FF]". The cast keeps a byte above 7F
    // from being widened to a negative number with more digits than the four characters of `two`
    // can hold.
    std::snprintf(two, sizeof two, " %02X", static_cast<unsigned char>(c));
    hex += two;
  }
  return hex + "]";
}

}  // namespace tandelo::test
