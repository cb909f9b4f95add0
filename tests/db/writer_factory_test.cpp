// The way a table's rows are written is chosen in one place: store requests
// for an INSERT of values a message holds, blocks for other statements,
// one row a statement for a table with arrays, and Firebird 4's batch
// interface only where both the client library and the target's server are
// Firebird 4's. Each case is asked of every target this lane has: the
// embedded engine and the servers of both versions.
#include "db/writer_factory.h"

#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "db/block_writer.h"
#include "db/client_version.h"
#include "db/connection.h"
#include "db/interface_writer.h"
#include "db/statement.h"
#include "db/store_writer.h"
#include "db/transaction.h"
#include "tests/support/test_needs.h"
#include "tests/support/test_support.h"

namespace tandelo::db {
namespace {

constexpr const char* kSource =
    "create table PLAIN (ID integer, NAME varchar(20), DOC blob sub_type 0);\n"
    "create table WITH_ARRAY (ID integer, VALS integer[3]);\n";

// The pump's INSERT, and the UPDATE of its pump-only fill-in, in its form.
RowStatement Insert(const std::string& table, const std::vector<std::string>& columns) {
  RowStatement statement{table, columns, {"INSERT INTO " + table + " (" + columns[0]}};
  for (size_t c = 1; c < columns.size(); ++c) statement.pieces[0] += ", " + columns[c];
  statement.pieces[0] += ") VALUES (";
  for (size_t c = 1; c < columns.size(); ++c) statement.pieces.push_back(", ");
  statement.pieces.push_back(");");
  return statement;
}
const RowStatement kFillIn{"PLAIN", {"NAME", "ID"}, {"UPDATE PLAIN SET NAME = ", " WHERE ID = ", ";"}};

// The rows a block of the table takes: what the factory gives blocks.
constexpr int kBlockRows = -1;

struct Case {
  const char* label;
  const char* table;  // of kSource
  bool fill_in;       // the UPDATE rather than the INSERT
  // Where the target takes no batch interface.
  WriterWay way;
  int batch_rows;  // or kBlockRows
};

const Case kCases[] = {
    {"InsertTakesStoreRequests", "PLAIN", false, WriterWay::kStoreRequests, 255},
    {"FillInGoesAsBlocks", "PLAIN", true, WriterWay::kBlocks, kBlockRows},
    {"ArraysGoOneRowAStatement", "WITH_ARRAY", false, WriterWay::kBlocks, 1},
};

const char* WayName(WriterWay way) {
  switch (way) {
    case WriterWay::kStoreRequests: return "store requests";
    case WriterWay::kBlocks: return "blocks";
    case WriterWay::kBatchInterface: return "batch interface";
  }
  return "?";
}

// Whether the writer is of the kind its way names.
bool IsOfWay(const RowWriter& writer, WriterWay way) {
  switch (way) {
    case WriterWay::kStoreRequests: return dynamic_cast<const StoreWriter*>(&writer) != nullptr;
    case WriterWay::kBlocks: return dynamic_cast<const BlockWriter*>(&writer) != nullptr;
    case WriterWay::kBatchInterface: return dynamic_cast<const InterfaceWriter*>(&writer) != nullptr;
  }
  return false;
}

// One target: attached to a database of its own, made for the test.
struct Target {
  std::string label;
  int server_version;
  Connection connection;
  bool on_server = false;
};

class WriterFactoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::CreateDatabase(dir_.File("source.fdb"), kSource);
    source_.SetDatabaseName(dir_.File("source.fdb"));
    source_.SetUserName("SYSDBA");
    source_.Attach();
  }
  void TearDown() override {
    for (const std::unique_ptr<Target>& target : targets_)
      if (target->on_server && target->connection.Connected()) target->connection.Drop();
  }

  // The embedded engine, and each version's server that this run has.
  void AttachTargets() {
    auto embedded = std::make_unique<Target>();
    embedded->label = "embedded";
    embedded->server_version = test::FirebirdMajorVersion();
    test::CreateDatabase(dir_.File("target.fdb"));
    embedded->connection.SetDatabaseName(dir_.File("target.fdb"));
    embedded->connection.SetUserName("SYSDBA");
    embedded->connection.Attach();
    targets_.push_back(std::move(embedded));
    const struct {
      std::optional<test::TestServer> server;
      int version;
      test::TNeed need;
    } servers[] = {{test::Fb3Server(), 3, test::TNeed::kFirebird3Server},
                   {test::Fb4Server(), 4, test::TNeed::kFirebird4Server}};
    for (const auto& side : servers) {
      if (!test::Have(side.need, side.server.has_value())) continue;
      auto target = std::make_unique<Target>();
      target->label = "Firebird " + std::to_string(side.version) + " server";
      target->server_version = side.version;
      const std::string database =
          side.server->Remote("writer-factory-" + std::to_string(getpid()) + ".fdb");
      target->connection.SetDatabaseName(database);
      target->connection.SetUserName(side.server->user);
      target->connection.SetPassword(side.server->password);
      target->connection.CreateDatabase(0, TCharacterSet::csNONE);
      target->on_server = true;
      targets_.push_back(std::move(target));
    }
  }

  test::TempDir dir_;
  Connection source_;
  std::vector<std::unique_ptr<Target>> targets_;
};

TEST_F(WriterFactoryTest, EachTableGoesTheWayItsTargetAndStatementAllow) {
  AttachTargets();
  const bool firebird4_client = BuiltClientMajorVersion() >= 4 && ClientMajorVersion() >= 4;
  Transaction reading(source_, TransactionOptions::ReadOnlySnapshot());
  for (const std::unique_ptr<Target>& target : targets_) {
    const bool batch_interface = firebird4_client && target->server_version >= 4;
    EXPECT_EQ(TakesBatchInterface(target->connection), batch_interface) << target->label;
    Transaction writing(target->connection, TransactionOptions::ReadCommittedWrite());
    for (const Case& c : kCases) {
      SCOPED_TRACE(target->label + ", " + c.label);
      const bool array = std::string(c.table) == "WITH_ARRAY";
      const RowStatement statement =
          c.fill_in ? kFillIn
          : array   ? Insert(c.table, {"ID", "VALS"})
                    : Insert(c.table, {"ID", "NAME", "DOC"});
      // The source's row: the statement's columns, in its order.
      std::string select;
      for (const std::string& column : statement.columns)
        select += (select.empty() ? "select " : ", ") + column;
      Statement query(reading);
      query.SetSQL(select + " from " + c.table);
      query.Describe();
      const int count = static_cast<int>(statement.columns.size());

      const WriterChoice choice =
          ChooseWriter(target->connection, query.RowDescriptor(), count, statement);
      if (batch_interface && !array) {
        // Nor is the statement's kind.
        EXPECT_EQ(WayName(choice.way), WayName(WriterWay::kBatchInterface));
        EXPECT_EQ(choice.rows, InterfaceWriter::RowsPerBatch(query.RowDescriptor(), count));
        EXPECT_GT(choice.rows, 200);
      } else {
        EXPECT_EQ(WayName(choice.way), WayName(c.way));
        EXPECT_EQ(choice.rows,
                  c.batch_rows == kBlockRows
                      ? BlockWriter::RowsPerBatch(query.RowDescriptor(), count, statement)
                      : c.batch_rows);
      }
      if (c.batch_rows == kBlockRows) {
        EXPECT_GT(choice.rows, 50);
      }

      // The writer made is of that way and that size.
      const std::unique_ptr<RowWriter> writer =
          MakeRowWriter(target->connection, writing, query.RowDescriptor(), count, statement);
      EXPECT_TRUE(IsOfWay(*writer, choice.way)) << WayName(choice.way);
      EXPECT_EQ(writer->Capacity(), choice.rows);
    }
  }
}

}  // namespace
}  // namespace tandelo::db
