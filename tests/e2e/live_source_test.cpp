// A clone of a database in use: while tandelo copies it through the server,
// another connection keeps moving money between two tables and replacing
// orders with their lines, one transaction at a time. Every copy must show
// the source as one moment of it: the same total, no line without its
// order (so its foreign keys can be made), and generators no lower than the
// keys they handed out.
#include <atomic>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "db/connection.h"
#include "db/statement.h"
#include "db/transaction.h"
#include "tests/e2e/e2e_support.h"
#include "tests/support/test_support.h"
#include "tests/support/test_needs.h"

namespace tandelo::test {
namespace {

constexpr int kAccounts = 20000;
constexpr int kOrders = 5000;
constexpr int64_t kTotal = 2 * kAccounts * 100;

const std::string kSchema =
    "create table ACCOUNT_A (ID integer not null primary key, AMOUNT integer not null);\n"
    "create table ACCOUNT_B (ID integer not null primary key, AMOUNT integer not null);\n"
    "create table ORDERS (ID integer not null primary key, TOTAL integer);\n"
    "create table ORDER_LINES (ID integer not null primary key,\n"
    "  ORDER_ID integer not null references ORDERS, AMOUNT integer);\n"
    "create generator ORDER_ID;\ncreate generator LINE_ID;\n"
    "set term ^;\nexecute block as declare i integer = 0; declare o integer; begin\n"
    "  while (i < " + std::to_string(kAccounts) + ") do begin\n"
    "    insert into ACCOUNT_A values (:i, 100); insert into ACCOUNT_B values (:i, 100);\n"
    "    i = i + 1; end\n"
    "  i = 0;\n"
    "  while (i < " + std::to_string(kOrders) + ") do begin\n"
    "    o = gen_id(ORDER_ID, 1); insert into ORDERS values (:o, 2);\n"
    "    insert into ORDER_LINES values (gen_id(LINE_ID, 1), :o, 1);\n"
    "    insert into ORDER_LINES values (gen_id(LINE_ID, 1), :o, 1);\n"
    "    i = i + 1; end\n"
    "end^\nset term ;^\n";

// One transaction: an amount leaves one account of A for one of B (or the
// other way), and the oldest order gives way to a new one with new lines.
constexpr const char* kWork =
    "execute block (FROM_ID integer = ?, TO_ID integer = ?, AMOUNT integer = ?) as\n"
    "declare o integer;\n"
    "begin\n"
    "  update ACCOUNT_A set AMOUNT = AMOUNT - :AMOUNT where ID = :FROM_ID;\n"
    "  update ACCOUNT_B set AMOUNT = AMOUNT + :AMOUNT where ID = :TO_ID;\n"
    "  o = gen_id(ORDER_ID, 1);\n"
    "  insert into ORDERS values (:o, 2);\n"
    "  insert into ORDER_LINES values (gen_id(LINE_ID, 1), :o, 1);\n"
    "  insert into ORDER_LINES values (gen_id(LINE_ID, 1), :o, 1);\n"
    "  select min(ID) from ORDERS into o;\n"
    "  delete from ORDER_LINES where ORDER_ID = :o;\n"
    "  delete from ORDERS where ID = :o;\n"
    "end";

class Writer {
 public:
  Writer(const std::string& database, const std::string& password) {
    connection_.SetDatabaseName(database);
    connection_.SetUserName("SYSDBA");
    connection_.SetPassword(password);
    connection_.Attach();
    thread_ = std::thread([this] { Run(); });
  }
  ~Writer() {
    stop_ = true;
    thread_.join();
  }
  int transactions() const { return transactions_; }

 private:
  void Run() {
    db::Transaction transaction(connection_, db::TransactionOptions::ReadCommittedWrite());
    db::Statement work(transaction);
    work.SetSQL(kWork);
    for (int32_t i = 0; !stop_; ++i) {
      work.SetParam(0, int32_t{(i * 7919) % kAccounts});
      work.SetParam(1, int32_t{(i * 104729) % kAccounts});
      work.SetParam(2, int32_t{i % 2 == 0 ? 13 : -13});
      work.Open();
      transaction.Commit();
      ++transactions_;
    }
  }

  db::Connection connection_;
  std::thread thread_;
  std::atomic<bool> stop_ = false;
  std::atomic<int> transactions_ = 0;
};

std::string Value(const std::string& database, const std::string& sql,
                  const std::string& password = "") {
  const std::string out = RunIsql(database, "set heading off;\n" + sql + ";\n", false, password);
  const size_t first = out.find_first_not_of(" \n");
  const size_t last = out.find_last_not_of(" \n");
  return first == std::string::npos ? "" : out.substr(first, last - first + 1);
}

TEST(LiveSourceTest, EveryCopyOfADatabaseInUseIsOneMomentOfIt) {
  const std::optional<TestServer> server = Server();
  TANDELO_NEEDS(::tandelo::test::TNeed::kServer, server.has_value());
  const std::string& password = server->password;
  ServerFiles files(*server);
  const std::string source = files.Remote("source.fdb");
  CreateDatabaseFromScript(source, "UTF8", kSchema, password);
  ASSERT_FALSE(HasFailure());

  // Two copies through Tandelo into a file of its own engine, two by the
  // target's server, which reads the source itself (the engine route).
  TempDir dir;
  for (int copy = 0; copy < 4; ++copy) {
    SCOPED_TRACE("copy " + std::to_string(copy));
    const bool by_server = copy >= 2;
    const std::string name = "copy" + std::to_string(copy) + ".fdb";
    const std::string target = by_server ? files.Remote(name) : dir.File(name);
    const std::string target_password = by_server ? password : "";
    ProcessResult run;
    int transactions = 0;
    {
      Writer writer(source, password);
      std::vector<std::string> args = {"-v", "-s", source, "-sp", password, "-su", "SYSDBA",
                                       "-t", target, "-tu", "SYSDBA"};
      if (by_server) args.insert(args.end(), {"-tp", target_password});
      run = RunTandelo(args, CleanEnvironment());
      transactions = writer.transactions();
    }
    EXPECT_EQ(run.out.find("\r\n  Rows go by the target's server") != std::string::npos,
              by_server)
        << run.out;
    const auto Value = [&](const std::string& database, const std::string& sql) {
      return test::Value(database, sql, target_password);
    };
    EXPECT_GT(transactions, 0) << "the source did not change during the copy";
    EXPECT_EQ(run.exit_code, 0) << run.out;
    EXPECT_EQ(run.err, "") << "failures reported";
    EXPECT_EQ(Value(target, "select (select sum(AMOUNT) from ACCOUNT_A) + "
                            "(select sum(AMOUNT) from ACCOUNT_B) from RDB$DATABASE"),
              std::to_string(kTotal));
    EXPECT_EQ(Value(target, "select count(*) from ORDER_LINES L where not exists "
                            "(select 1 from ORDERS O where O.ID = L.ORDER_ID)"),
              "0");
    EXPECT_EQ(Value(target, "select count(*) from ORDERS O where (select count(*) from "
                            "ORDER_LINES L where L.ORDER_ID = O.ID) <> 2"),
              "0");
    EXPECT_EQ(Value(target, "select count(*) from RDB$RELATION_CONSTRAINTS where "
                            "RDB$CONSTRAINT_TYPE = 'FOREIGN KEY'"),
              "1");
    EXPECT_EQ(Value(target, "select count(*) from ORDERS where ID > gen_id(ORDER_ID, 0)"), "0");
    EXPECT_EQ(Value(target, "select count(*) from ORDER_LINES where ID > gen_id(LINE_ID, 0)"),
              "0");
  }
}

}  // namespace
}  // namespace tandelo::test
