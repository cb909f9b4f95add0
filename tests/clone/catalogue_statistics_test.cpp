// The new target's catalogue measured: every system index gets the
// selectivity of the catalogue as it stands, and a user who may not alter
// the catalogue leaves it and the attachment as they were.
#include "clone/catalogue_statistics.h"

#include <string>

#include <gtest/gtest.h>

#include "db/connection.h"
#include "db/statement.h"
#include "db/transaction.h"
#include "tests/support/test_support.h"

namespace tandelo {
namespace {

// Thirty tables of two columns.
std::string Tables() {
  std::string script;
  for (int i = 1; i <= 30; ++i)
    script += "create table T" + std::to_string(i) + " (ID integer, NAME varchar(10));\n";
  return script;
}

class CatalogueStatisticsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_.File("target.fdb");
    test::CreateDatabase(path_, Tables());
  }

  // Attached as `user` (the embedded engine takes any name).
  void Attach(const std::string& user) {
    connection_.SetDatabaseName(path_);
    connection_.SetUserName(user);
    connection_.Attach();
  }

  // A number the catalogue answers, as text ("" for NULL).
  std::string Ask(const std::string& sql) {
    db::Transaction transaction(connection_, db::TransactionOptions::ReadOnlySnapshot());
    db::Statement statement(transaction);
    statement.SetSQL(sql);
    statement.Open();
    return statement.IsNull(0) ? "" : statement.AsString(0);
  }

  // The selectivity of the index on the tables' names.
  std::string TableNameSelectivity() {
    return Ask("select RDB$STATISTICS from RDB$INDICES where RDB$INDEX_NAME = 'RDB$INDEX_0'");
  }

  test::TempDir dir_;
  std::string path_;
  db::Connection connection_;
};

TEST_F(CatalogueStatisticsTest, EverySystemIndexIsMeasuredAsTheCatalogueStands) {
  Attach("SYSDBA");
  ASSERT_EQ(TableNameSelectivity(), "");
  MeasureCatalogue(connection_);
  EXPECT_EQ(Ask("select count(*) from RDB$INDICES "
                "where RDB$SYSTEM_FLAG = 1 and RDB$STATISTICS is null"),
            "0");
  // One key a table: the selectivity is one over their number.
  const double tables = std::stod(Ask("select count(*) from RDB$RELATIONS"));
  EXPECT_NEAR(std::stod(TableNameSelectivity()), 1 / tables, 1e-6);
}

TEST_F(CatalogueStatisticsTest, ARefusalLeavesTheCatalogueAndTheAttachmentAsTheyWere) {
  Attach("VISITOR");
  EXPECT_NO_THROW(MeasureCatalogue(connection_));
  EXPECT_EQ(TableNameSelectivity(), "");
  EXPECT_EQ(Ask("select count(*) from RDB$DATABASE"), "1");
}

}  // namespace
}  // namespace tandelo
