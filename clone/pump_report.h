// The data pump's failure reports on the run log (error level, verbose mode
// only). Counting the failure is the caller's part.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tandelo {

namespace db {
class RowReader;
}
class EDatabaseError;
class TRunLog;

// How a result column of the source row shows in a failed-row report.
enum class TPumpValueKind { pvText, pvBlob, pvArray };

// One result column of the source query: its alias name (UTF-8) and kind.
struct TPumpColumn {
  std::string alias_name;
  TPumpValueKind kind = TPumpValueKind::pvText;
};

// A row, or the commit after it, failed: the error's codes and message, then
// every column of the source row ("NAME = value", "[BLOB]" or "[ARRAY]" for
// those). `lost_rows` > 0 means the failure was a commit, which rolled back
// that many rows already written; a line says so.
void ReportFailedRow(TRunLog& log, const EDatabaseError& error,
                     const db::RowReader& source, std::span<const TPumpColumn> columns,
                     int32_t lost_rows);

// A table could not be copied (further): the error's message between two
// marker lines.
void ReportFailedTable(TRunLog& log, std::string_view message);

}  // namespace tandelo
