#include "db/block_writer.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>

#include <ibase.h>

#include "db/database_error.h"

namespace tandelo::db {
namespace {

// Firebird 3's limits on one statement, and what a block may hold. Each
// INSERT or UPDATE of a block is a context of the request, and a request
// holds at most 256 (checked: a block of 256 inserts is prepared, 257 are
// refused with "Too many Contexts").
constexpr int kMaxRowsPerBlock = 255;
// Firebird 3 refuses more ("Maximum number of parameters: 32767"; 32760
// were taken, embedded and through a server).
constexpr size_t kMaxParameters = 32767;
// A text whose length is given to the client library is cut at 64 KB; given
// without one, as RawInsert gives it, Firebird 3 takes up to 10 MB (blocks
// of 1.4 MB were taken, embedded and through a server). A bound on the time
// spent preparing, far below that.
constexpr size_t kMaxBlockText = size_t{1} << 20;
// Bytes of the input message of one block (values as the source sends them,
// an inline blob counted at kInlineBlobEstimate). Not an engine limit (a
// block of 8000-byte texts was taken at 1.6 MB), but a bound on time: the
// client and the engine take a message's buffers anew for every execution,
// and above their 64 KiB hunks straight from the system, and give them back
// at once, which costs a flush of every thread's page tables each time. On
// the embedded engine, an order-entry copy (1.1 million rows of up to 21
// columns with VARCHAR(500) in UTF8) took 26.9 s and 5.4 s of system time
// with blocks of 32 KiB against 41.8 s and 15.7 s with 256 KiB; 40 KiB
// already cost more.
constexpr size_t kMessageBudget = size_t{32} << 10;
// An inline blob goes at its own length (see BatchWriter::Add); most are
// far below kInlineBlobLimit. A table whose blobs are all near the limit
// makes messages that outgrow the budget, which costs time, not memory.
constexpr size_t kInlineBlobEstimate = 256;

// Parameters of one block for speed. Within the limits above, a block's
// time grows faster than its parameters: measured on the embedded engine,
// 1,000,000 rows of 7 columns took twice as long with blocks of 255 rows as
// with 36 to 73, 300,000 rows of 40 columns 1.7 times as long with 50 rows
// as with 8 to 16, while 2 columns took the same time with 128 and 255 rows
// and longer with 62. Each was fastest at about this many parameters.
constexpr size_t kParametersForSpeed = 512;
static_assert(kParametersForSpeed <= kMaxParameters);

std::string ParameterName(int row, size_t column) {
  return "p" + std::to_string(row) + "_" + std::to_string(column);
}

// The block that writes `rows` rows: "EXECUTE BLOCK (p0_0 TYPE OF COLUMN
// T.A = ?, ...) AS BEGIN INSERT ... VALUES (:p0_0, ...); ... END".
std::string BlockText(const RowStatement& statement, int rows) {
  std::string text = "EXECUTE BLOCK (";
  for (int r = 0; r < rows; ++r)
    for (size_t c = 0; c < statement.columns.size(); ++c) {
      if (r > 0 || c > 0) text += ", ";
      text += ParameterName(r, c) + " TYPE OF COLUMN " + statement.table + "." +
              statement.columns[c] + " = ?";
    }
  text += ")\nAS BEGIN\n";
  for (int r = 0; r < rows; ++r) {
    text += statement.pieces[0];
    for (size_t c = 0; c < statement.columns.size(); ++c)
      text += ":" + ParameterName(r, c) + statement.pieces[c + 1];
    text += "\n";
  }
  return text + "END";
}

}  // namespace

int BlockWriter::RowsPerBatch(const SqlDescriptor* row, int column_count,
                              const RowStatement& statement) {
  const auto columns = static_cast<size_t>(column_count);
  if (columns == 0 || HasArray(row, columns)) return 1;
  const size_t message = RowBytes(row, columns, kInlineBlobEstimate);
  // The text of one row at its longest (three-digit row numbers).
  size_t text = 0;
  for (size_t c = 0; c < columns; ++c)
    text += ParameterName(999, c).size() * 2 + std::string(" TYPE OF COLUMN . = ?, :").size() +
            statement.table.size() + statement.columns[c].size();
  for (const std::string& piece : statement.pieces) text += piece.size();
  text += 1;
  const size_t by_text = (kMaxBlockText - 64) / text;
  const size_t rows_allowed =
      std::min({size_t{kMaxRowsPerBlock}, kParametersForSpeed / columns, kMessageBudget / message,
                by_text});
  return static_cast<int>(std::max<size_t>(rows_allowed, 1));
}

BlockWriter::BlockWriter(Connection& target, Transaction& transaction, const SqlDescriptor* row,
                         int columns, RowStatement statement, int rows)
    : target_(target),
      transaction_(transaction),
      statement_(std::move(statement)),
      rows_(rows),
      layout_(BlockLayout(row, columns)) {}

BlockWriter::~BlockWriter() = default;

void BlockWriter::Ready(int rows) {
  if (blocks_.contains(rows)) return;
  auto block = std::make_unique<RawInsert>(target_);
  try {
    block->Prepare(transaction_, BlockText(statement_, rows));
  } catch (const EDatabaseError&) {
    refused_ = true;
    throw;
  }
  blocks_.emplace(rows, std::move(block));
}

void BlockWriter::Write(const BatchShape& shape, Batch& batch) {
  XSQLDA& cells = *reinterpret_cast<XSQLDA*>(batch.cells.get());
  cells.sqld = static_cast<ISC_SHORT>(batch.rows * shape.columns);
  blocks_.at(batch.rows)->Execute(transaction_, batch.cells.get());
}

}  // namespace tandelo::db
