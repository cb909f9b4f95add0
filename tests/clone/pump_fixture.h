// A source and a target database on the embedded engine, attached the way a
// run attaches them, with a pump run between them and a way to read whole
// tables back (blob and array contents included) for comparison.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "clone/console_log.h"
#include "clone/data_pump.h"
#include "db/connection.h"
#include "db/statement.h"
#include "db/transaction.h"
#include "metadata/nodes/meta_database.h"
#include "tests/support/raw_session.h"
#include "tests/support/test_support.h"

namespace tandelo::test {

// Stores `bytes` as the whole array of one column of the row with this ID,
// since SQL has no way to write an array: the array is put on the database,
// then its identifier is the parameter of an UPDATE.
inline void StoreArray(const std::string& path, const std::string& table,
                       const std::string& column, int id, const std::string& bytes) {
  RawSession session(path, "SYSDBA", "", "NONE");
  const RawId array_id = session.PutArray(session.LookUpArray(table, column), bytes);
  session.Execute("update " + table + " set " + column + " = ? where ID = " + std::to_string(id),
                  {array_id});
  session.Commit();
}

struct PumpOptions {
  bool pump_only = false;
  int32_t commit_interval = 10000;
  bool failsafe = false;
  bool verbose = true;
  TCharacterSet charset = TCharacterSet::csUTF8;
  int32_t failed_row_limit = 100;
};

class PumpTest : public ::testing::Test {
 protected:
  // Creates both databases: the source with `schema` and `rows`, the target
  // with `target_schema`, or the same schema when that is empty.
  void MakeDatabases(const std::string& schema, const std::string& rows,
                     const std::string& target_schema = "",
                     const std::string& charset = "UTF8") {
    CreateDatabase(source_path_, schema + "\n" + rows, charset);
    CreateDatabase(target_path_, target_schema.empty() ? schema : target_schema, charset);
  }

  // Attaches both sides in the options' character set, loads the source
  // schema, pumps, and detaches again. Returns the error count; out_ and
  // err_ hold what was written.
  int32_t Pump(const PumpOptions& options = {}) {
    db::Connection source, target;
    Attach(source, source_path_, options.charset);
    Attach(target, target_path_, options.charset);
    db::Transaction source_transaction(source, db::TransactionOptions::ReadOnlySnapshot());
    db::Statement source_query(source_transaction);
    // As the run sets it up: arrays come with the row, blobs are streamed.
    source_query.SetFetchArrays(true);
    db::Transaction target_transaction(target, db::TransactionOptions::ReadCommittedWrite());
    TMetaDatabase schema;
    schema.LoadFromDatabase(source_transaction);
    TRunLog log(Console{out_, err_}, options.verbose);
    PumpData({target, target_transaction, source_query, source_transaction}, schema,
             {options.pump_only, options.commit_interval, options.failsafe,
              options.failed_row_limit, {}},
             log, progress_);
    return log.ErrorCount();
  }

  // Every row of the query, one text per row: each column as text, a blob or
  // an array as its bytes in hex, NULL as "<null>"; columns joined by "|".
  static std::vector<std::string> Rows(const std::string& path, const std::string& sql,
                                       TCharacterSet charset = TCharacterSet::csUTF8) {
    db::Connection connection;
    Attach(connection, path, charset);
    db::Transaction transaction(connection, db::TransactionOptions::ReadOnlySnapshot());
    db::Statement statement(transaction);
    statement.SetFetchBlobs(true);
    statement.SetSQL(sql);
    std::vector<std::string> rows;
    for (statement.Open(); !statement.Eof(); statement.Next()) {
      std::string row;
      for (int i = 0; i < statement.ColumnCount(); ++i) {
        if (i > 0) row += "|";
        row += ColumnText(statement, i);
      }
      rows.push_back(row);
    }
    return rows;
  }

  std::vector<std::string> SourceRows(const std::string& sql,
                                      TCharacterSet charset = TCharacterSet::csUTF8) const {
    return Rows(source_path_, sql, charset);
  }
  std::vector<std::string> TargetRows(const std::string& sql,
                                      TCharacterSet charset = TCharacterSet::csUTF8) const {
    return Rows(target_path_, sql, charset);
  }

  TempDir dir_;
  std::string source_path_ = dir_.File("source.fdb");
  std::string target_path_ = dir_.File("target.fdb");
  std::ostringstream out_, err_;
  TPumpProgress progress_;  // what the last Pump committed

 private:
  static void Attach(db::Connection& connection, const std::string& path,
                     TCharacterSet charset) {
    connection.SetDatabaseName(path);
    connection.SetUserName("SYSDBA");
    connection.SetCharacterSet(charset);
    connection.Attach();
  }

  static std::string Hex(const std::string& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex = "x'";
    for (const unsigned char c : bytes) {
      hex += kDigits[c >> 4];
      hex += kDigits[c & 15];
    }
    return hex + "'";
  }

  static std::string ColumnText(db::Statement& statement, int column) {
    if (statement.IsNull(column)) return "<null>";
    for (const db::ArrayColumn& array : statement.ArrayColumns())
      if (array.position == column) return Hex(array.content);
    if (statement.Kind(column) == db::ColumnKind::kBlob) return Hex(statement.BlobContent(column));
    return statement.AsString(column);
  }
};

}  // namespace tandelo::test
