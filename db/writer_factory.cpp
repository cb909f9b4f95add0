#include "db/writer_factory.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "db/block_writer.h"
#include "db/client_version.h"
#include "db/connection.h"
#include "db/interface_writer.h"
#include "db/store_writer.h"

namespace tandelo::db {
namespace {

// The way of writing rows when TANDELO_WRITER does not name one.
constexpr std::string_view kDefaultWriter = "blr";

}  // namespace

bool TakesBatchInterface(Connection& target) {
  if (BuiltClientMajorVersion() < 4 || ClientMajorVersion() < 4) return false;
  return target.ServerMajorVersion() >= 4;
}

WriterChoice ChooseWriter(Connection& target, const SqlDescriptor* row, int columns,
                          const RowStatement& statement) {
  if (TakesBatchInterface(target)) {
    const int rows = InterfaceWriter::RowsPerBatch(row, columns);
    // A table written a row at a time needs no batch interface.
    return {rows > 1 ? WriterWay::kBatchInterface : WriterWay::kBlocks, rows};
  }
  if (StoreWriter::Takes(row, columns, statement)) {
    const char* writer = std::getenv("TANDELO_WRITER");
    const std::string_view chosen = writer != nullptr ? writer : kDefaultWriter;
    if (chosen == "blr" || chosen == "blr1") {
      const char* rows = std::getenv("TANDELO_WRITER_ROWS");
      return {WriterWay::kStoreRequests,
              rows != nullptr ? std::max(2, std::atoi(rows)) : StoreWriter::kRowsPerBatch,
              chosen == "blr1"};
    }
  }
  return {WriterWay::kBlocks, BlockWriter::RowsPerBatch(row, columns, statement)};
}

std::unique_ptr<RowWriter> MakeRowWriter(Connection& target, Transaction& transaction,
                                         const SqlDescriptor* row, int columns,
                                         const RowStatement& statement) {
  const WriterChoice choice = ChooseWriter(target, row, columns, statement);
  switch (choice.way) {
    case WriterWay::kStoreRequests:
      return std::make_unique<StoreWriter>(target, transaction, row, columns, statement,
                                           choice.rows, choice.one_row_a_start);
    case WriterWay::kBatchInterface:
      return std::make_unique<InterfaceWriter>(target, transaction, row, columns, statement,
                                               choice.rows);
    case WriterWay::kBlocks:
      break;
  }
  return std::make_unique<BlockWriter>(target, transaction, row, columns, statement, choice.rows);
}

}  // namespace tandelo::db
