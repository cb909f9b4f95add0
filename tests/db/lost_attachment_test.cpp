// An attachment the server has ended is let go without a word to the
// server. A server that has ended an attachment does not always read the
// rest of its link (Firebird 3.0.11 sometimes leaves it unread for good), so
// a rollback, a statement freed or a detach sent there would wait for ever.
// The tests put a relay between the client library and the server that
// stops reading the links it carries, as such a server does.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "db/connection.h"
#include "db/database_error.h"
#include "db/lost_connection.h"
#include "db/raw_insert.h"
#include "db/statement.h"
#include "db/transaction.h"
#include "tests/support/test_support.h"
#include "tests/support/test_needs.h"

namespace tandelo::db {
namespace {

// A TCP relay on 127.0.0.1 to the test server that can behave as such a
// server does with a link: Stall() makes it stop reading the links open at
// that moment, both ways, and a link the server closes stays open towards
// the client, unread. Links opened later are carried as usual. Release()
// carries the stalled links again and closes those the server closed.
class StallingRelay {
 public:
  explicit StallingRelay(int server_port) : server_port_(server_port) {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = Loopback(0);
    if (listener_ < 0 ||
        bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener_, 8) != 0)
      throw std::runtime_error("the relay cannot listen");
    socklen_t length = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { Accept(); });
  }
  ~StallingRelay() {
    stopping_ = true;
    acceptor_.join();
    std::lock_guard lock(mutex_);
    for (std::thread& link : links_) link.join();
    close(listener_);
  }
  StallingRelay(const StallingRelay&) = delete;
  StallingRelay& operator=(const StallingRelay&) = delete;

  int port() const { return port_; }
  void Stall() { stalled_below_ = opened_.load(); }
  void Release() {
    stalled_below_ = 0;
    released_ = true;
  }

 private:
  static sockaddr_in Loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
  }

  void Accept() {
    while (!stopping_) {
      pollfd waiting{listener_, POLLIN, 0};
      if (poll(&waiting, 1, 50) <= 0) continue;
      const int client = accept(listener_, nullptr, nullptr);
      if (client < 0) continue;
      const int server = socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in address = Loopback(server_port_);
      if (connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(client);
        close(server);
        continue;
      }
      const int number = opened_++;
      std::lock_guard lock(mutex_);
      links_.emplace_back([this, client, server, number] { Carry(client, server, number); });
    }
  }

  void Carry(int client, int server, int number) {
    char buffer[16384];
    bool server_closed = false;
    while (!stopping_) {
      if (server_closed && released_) break;
      if (server_closed || number < stalled_below_) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        continue;
      }
      pollfd ends[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
      if (poll(ends, 2, 50) <= 0) continue;
      if (ends[0].revents != 0 && !Pass(client, server, buffer, sizeof buffer)) break;
      if (ends[1].revents != 0 && !Pass(server, client, buffer, sizeof buffer))
        server_closed = true;
    }
    close(client);
    close(server);
  }

  // Passes what `from` holds to `to`; false when `from` is closed.
  static bool Pass(int from, int to, char* buffer, size_t size) {
    const ssize_t got = read(from, buffer, size);
    return got > 0 && write(to, buffer, static_cast<size_t>(got)) == got;
  }

  const int server_port_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_ = false;
  std::atomic<int> opened_ = 0;
  std::atomic<int> stalled_below_ = 0;
  std::atomic<bool> released_ = false;
  std::mutex mutex_;
  std::thread acceptor_;
  std::vector<std::thread> links_;
};

int ServerPort() {
  const char* port = std::getenv("TANDELO_SERVER_PORT");
  return port != nullptr && *port != '\0' ? std::atoi(port) : 3050;
}

TEST(LostAttachmentTest, AKilledAttachmentIsLetGoWithoutWaitingOnTheServer) {
  const auto server = test::Server();
  TANDELO_NEEDS(::tandelo::test::TNeed::kServer, server.has_value());
  // The call that learns that the attachment is gone, whichever it is.
  const struct {
    const char* label;
    std::function<void(Connection&, Transaction&, Statement&)> call;
  } cases[] = {
      {"a statement",
       [](Connection&, Transaction& transaction, Statement&) {
         ExecuteImmediate(transaction, "insert into T values (2)");
       }},
      {"a commit",
       [](Connection&, Transaction& transaction, Statement&) { transaction.Commit(); }},
      {"a query",
       [](Connection&, Transaction&, Statement& statement) {
         statement.SetSQL("select count(*) from T");
         statement.Open();
       }},
      {"a blob",
       [](Connection& connection, Transaction& transaction, Statement&) {
         CreateBlob(connection, transaction, "text");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    StallingRelay relay(ServerPort());
    const std::string file = "lost-attachment-" + std::to_string(getpid()) + ".fdb";
    const std::string through_relay =
        "localhost/" + std::to_string(relay.port()) + ":" + server->data_dir + "/" + file;
    test::RunIsql("",
                  "create database '" + server->Remote(file) + "' user '" + server->user +
                      "' password '" + server->password + "';\n"
                      "create table T (A integer);\ncommit;\n",
                  false, server->password);
    struct RemovedAtTheEnd {
      std::string path;
      ~RemovedAtTheEnd() {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
      }
    } removed{server->data_dir + "/" + file};

    Connection connection;
    connection.SetDatabaseName(through_relay);
    connection.SetUserName(server->user);
    connection.SetPassword(server->password);
    connection.Attach();
    Transaction transaction(connection, TransactionOptions::ReadCommittedWrite());
    Statement statement(transaction);
    statement.SetSQL("select current_connection from RDB$DATABASE");
    statement.Open();
    const std::string attachment_id = statement.AsString(0);
    ExecuteImmediate(transaction, "insert into T values (1)");

    // An administrator ends the attachment; the next call learns it.
    test::RunIsql(server->Remote(file),
                  "delete from MON$ATTACHMENTS where MON$ATTACHMENT_ID = " + attachment_id +
                      ";\ncommit;\n",
                  false, server->password);
    try {
      c.call(connection, transaction, statement);
      ADD_FAILURE() << "the call went through a killed attachment";
    } catch (const EDatabaseError& error) {
      EXPECT_TRUE(MeansLostConnection(error)) << error.what();
    }
    relay.Stall();

    // What a run does after such an error: roll back, free its statements,
    // let the attachment go, and drop the database through a new one. None
    // of it may wait on the stalled link.
    EXPECT_FALSE(connection.Connected());
    EXPECT_FALSE(transaction.Active());
    auto ending = std::async(std::launch::async, [&] {
      transaction.Rollback();
      statement.Close();
      connection.Detach();
      connection.Attach();
      connection.Drop();
    });
    if (ending.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
      ADD_FAILURE() << "a call waits on the link of the killed attachment";
      relay.Release();  // so that the call returns and the test ends
    }
    EXPECT_NO_THROW(ending.get());
    EXPECT_FALSE(connection.Connected());
  }
}

}  // namespace
}  // namespace tandelo::db
