// The database layer against the embedded engine and the test server:
// attach, detach, drop, create, information items and error reports.
#include "db/connection.h"

#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "db/database_error.h"
#include "db/statement.h"
#include "db/transaction.h"
#include "tests/support/test_support.h"
#include "tests/support/test_needs.h"

namespace tandelo::db {
namespace {

using test::TempDir;

// The default character set as the catalogue holds it.
std::string DefaultCharsetOf(Connection& connection) {
  Transaction transaction(connection, TransactionOptions::ReadOnlySnapshot());
  Statement statement(transaction);
  statement.SetSQL("select RDB$CHARACTER_SET_NAME from RDB$DATABASE");
  statement.Open();
  std::string name = statement.AsString(0);
  return name.substr(0, name.find_last_not_of(' ') + 1);
}

// One number about the attachment or its database, from the monitoring
// tables.
int32_t Monitored(Connection& connection, const std::string& query) {
  Transaction transaction(connection, TransactionOptions::ReadOnlySnapshot());
  Statement statement(transaction);
  statement.SetSQL(query);
  statement.Open();
  return statement.AsInt32(0);
}

// Default sets, a password among the parameters and a dialect 1 database:
// GBK with a password and GB18030 failed to be created by a CREATE DATABASE
// statement sent in their own set.
TEST(ConnectionTest, CreatesWithPageSizeDefaultSetAndDialectAttachedInUtf8) {
  struct Case {
    TCharacterSet charset;
    int32_t page_size;  // 0: the engine's default
    int dialect;
    const char* password;
  } cases[] = {
      {TCharacterSet::csWIN1251, 8192, 3, ""},
      {TCharacterSet::csGBK, 16384, 3, "x"},
      {TCharacterSet::csGB18030, 4096, 3, ""},
      {TCharacterSet::csGB18030, 8192, 1, "p'w Ж"},
      {TCharacterSet::csOCTETS, 0, 3, "pw"},
  };
  TempDir dir;
  int created = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(CharacterSetName(c.charset));
    Connection connection;
    connection.SetDatabaseName(dir.File("new" + std::to_string(++created) + ".fdb"));
    connection.SetUserName("SYSDBA");
    connection.SetPassword(c.password);
    connection.SetDialect(c.dialect);
    connection.SetCharacterSet(TCharacterSet::csWIN1252);
    connection.CreateDatabase(c.page_size, c.charset);
    ASSERT_TRUE(connection.Connected());

    const DatabaseInfo info = connection.Info();
    EXPECT_EQ(info.page_size, c.page_size == 0 ? 8192 : c.page_size);
    // The engine inside this process is of the client library's version.
    const std::string major = std::to_string(test::FirebirdMajorVersion());
    EXPECT_NE(info.version.find("Firebird " + major + "."), std::string::npos) << info.version;
    EXPECT_EQ(info.firebird_version.rfind("LI-V" + major + ".", 0), 0u) << info.firebird_version;
    EXPECT_EQ(DefaultCharsetOf(connection), CharacterSetName(c.charset));
    EXPECT_EQ(Monitored(connection, "select MON$SQL_DIALECT from MON$DATABASE"), c.dialect);
    // The creation's attachment speaks UTF8 (id 4), and the connection says so.
    EXPECT_EQ(connection.CharacterSet(), TCharacterSet::csUTF8);
    EXPECT_EQ(Monitored(connection, "select MON$CHARACTER_SET_ID from MON$ATTACHMENTS "
                                    "where MON$ATTACHMENT_ID = CURRENT_CONNECTION"),
              4);
  }
}

TEST(ConnectionTest, CreationOverAnExistingFileIsRefusedUnattached) {
  TempDir dir;
  const std::string path = dir.File("db.fdb");
  test::CreateDatabase(path, "create table KEEP_ME (A integer);");
  Connection connection;
  connection.SetDatabaseName(path);
  connection.SetUserName("SYSDBA");
  try {
    connection.CreateDatabase(0, TCharacterSet::csUTF8);
    FAIL() << "created over an existing database";
  } catch (const EDatabaseError& error) {
    EXPECT_NE(std::string(error.what()).find("exists"), std::string::npos) << error.what();
  }
  EXPECT_FALSE(connection.Connected());
  EXPECT_NE(test::RunIsql(path, "select count(*) from KEEP_ME;").find("0"), std::string::npos);
}

TEST(ConnectionTest, AttachesWithEveryParameterItemAndDetachesCommitting) {
  TempDir dir;
  const std::string path = dir.File("db.fdb");
  test::CreateDatabase(path, "create table T (A integer);");

  Connection connection;
  connection.SetDatabaseName(path);
  connection.SetUserName("SYSDBA");
  connection.SetCharacterSet(TCharacterSet::csUTF8);
  connection.SetNoGarbageCollect(true);
  connection.SetPageBuffers(50);
  connection.Attach();
  EXPECT_EQ(connection.DatabaseName(), path);

  Transaction transaction(connection, TransactionOptions::ReadCommittedWrite());
  ExecuteImmediate(transaction, "insert into T values (42)");
  EXPECT_TRUE(transaction.Active());
  connection.Detach();  // commits the open transaction first
  EXPECT_FALSE(transaction.Active());
  EXPECT_FALSE(connection.Connected());

  EXPECT_NE(test::RunIsql(path, "select A from T;").find("42"), std::string::npos);
}

// The page cache the engine gave the attached database.
int32_t PageBuffersOf(Connection& connection) {
  Transaction transaction(connection, TransactionOptions::ReadOnlySnapshot());
  Statement statement(transaction);
  statement.SetSQL("select MON$PAGE_BUFFERS from MON$DATABASE");
  statement.Open();
  return statement.AsInt32(0);
}

TEST(ConnectionTest, EmbeddedCacheSizesTheDatabaseUnlessACountIsStored) {
  struct Case {
    const char* what;
    int32_t stored;  // isc_dpb_set_page_buffers on a first attachment, 0 for none
    int32_t expected;
  } cases[] = {
      {"nothing stored", 0, 300},
      {"a stored count", 60, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string path = dir.File("db.fdb");
    test::CreateDatabase(path);
    Connection connection;
    connection.SetDatabaseName(path);
    connection.SetUserName("SYSDBA");
    if (c.stored > 0) {
      connection.SetPageBuffers(c.stored);
      connection.Attach();
      connection.Detach();
      connection.SetPageBuffers(0);
    }
    connection.Attach();
    ASSERT_NE(PageBuffersOf(connection), 300) << "the engine's default is the count under test";
    connection.Detach();
    // Sized when the database opens: the detach above closed it.
    connection.SetEmbeddedCachePages(300);
    connection.Attach();
    EXPECT_EQ(PageBuffersOf(connection), c.expected);
    connection.Detach();
    // Nothing of it stays in the database.
    connection.SetEmbeddedCachePages(0);
    connection.Attach();
    EXPECT_NE(PageBuffersOf(connection), 300);
  }
}

TEST(ConnectionTest, CharacterSetChangesBetweenAttachments) {
  TempDir dir;
  const std::string path = dir.File("db.fdb");
  test::CreateDatabase(path, "", "WIN1252");
  Connection connection;
  connection.SetDatabaseName(path);
  connection.SetUserName("SYSDBA");
  connection.Attach();
  EXPECT_EQ(connection.CharacterSet(), TCharacterSet::csNONE);
  connection.Detach();
  connection.SetCharacterSet(TCharacterSet::csWIN1252);
  connection.Attach();
  Transaction transaction(connection, TransactionOptions::ReadOnlySnapshot());
  Statement statement(transaction);
  statement.SetSQL("select MON$CHARACTER_SET_ID from MON$ATTACHMENTS where MON$ATTACHMENT_ID = CURRENT_CONNECTION");
  statement.Open();
  EXPECT_EQ(statement.AsInt32(0), 53);  // WIN1252
}

TEST(ConnectionTest, DropRemovesTheFile) {
  TempDir dir;
  const std::string path = dir.File("db.fdb");
  test::CreateDatabase(path);
  Connection connection;
  connection.SetDatabaseName(path);
  connection.SetUserName("SYSDBA");
  connection.Attach();
  connection.Drop();
  EXPECT_FALSE(connection.Connected());
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(ConnectionTest, MissingTableGivesCodesAndTheServerText) {
  TempDir dir;
  const std::string path = dir.File("db.fdb");
  test::CreateDatabase(path);
  Connection connection;
  connection.SetDatabaseName(path);
  connection.SetUserName("SYSDBA");
  connection.Attach();
  Transaction transaction(connection, TransactionOptions::ReadCommittedWrite());
  try {
    ExecuteImmediate(transaction, "insert into NO_SUCH_TABLE values (1)");
    FAIL() << "no error";
  } catch (const EDatabaseError& error) {
    EXPECT_EQ(error.GDSCode(), 335544569);  // isc_dsql_error
    EXPECT_EQ(error.ErrorCode(), 335544569 & 0xFFFF);
    EXPECT_EQ(error.SQLCode(), -204);
    const std::string expected_start =
        "Dynamic SQL Error\r\nSQL error code = -204\r\nTable unknown\r\nNO_SUCH_TABLE\r\n";
    EXPECT_EQ(std::string(error.what()).substr(0, expected_start.size()), expected_start)
        << error.what();
    const std::string expected_end = "\r\nError Code: " + std::to_string(335544569 & 0xFFFF);
    const std::string message = error.what();
    EXPECT_EQ(message.substr(message.size() - expected_end.size()), expected_end);
  }
}

TEST(ConnectionTest, FailedAttachesRaiseTheServerText) {
  TempDir dir;
  struct Case {
    std::string database;
    std::string expected_text;
  } cases[] = {
      {dir.File("missing.fdb"), "No such file or directory"},
      {dir.path() + "/", "I/O error"},
      // Nothing listens on this port: refused at once, no hang.
      {"127.0.0.1/3059:" + dir.File("x.fdb"), "Unable to complete network request"},
  };
  // An attachment that asks for an embedded cache first tries the engine of
  // this process alone; its failure must not hide the usual report.
  for (const int32_t cache_pages : {0, 300}) {
    for (const Case& c : cases) {
      Connection connection;
      connection.SetDatabaseName(c.database);
      connection.SetUserName("SYSDBA");
      connection.SetEmbeddedCachePages(cache_pages);
      try {
        connection.Attach();
        ADD_FAILURE() << "attached to " << c.database;
      } catch (const EDatabaseError& error) {
        EXPECT_NE(std::string(error.what()).find(c.expected_text), std::string::npos)
            << c.database << " (cache " << cache_pages << "): " << error.what();
        EXPECT_NE(error.GDSCode(), 0);
        EXPECT_FALSE(connection.Connected());
      }
    }
  }
}

TEST(ConnectionTest, WrongPasswordOnTheServerIsRefused) {
  auto server = test::Server();
  TANDELO_NEEDS(::tandelo::test::TNeed::kServer, server.has_value());
  Connection connection;
  connection.SetDatabaseName(server->Remote("db-wrong-password.fdb"));
  connection.SetUserName(server->user);
  connection.SetPassword(server->password);
  connection.CreateDatabase(0, TCharacterSet::csNONE);
  connection.Detach();

  connection.SetPassword(server->password + "x");
  try {
    connection.Attach();
    FAIL() << "attached with a wrong password";
  } catch (const EDatabaseError& error) {
    EXPECT_NE(std::string(error.what()).find("Your user name and password are not defined"),
              std::string::npos)
        << error.what();
    EXPECT_EQ(error.GDSCode(), 335544472);  // isc_login
  }
  connection.SetPassword(server->password);
  connection.Attach();
  EXPECT_EQ(connection.Info().page_size > 0, true);
  connection.Drop();
}

}  // namespace
}  // namespace tandelo::db

namespace tandelo::db {
namespace {

TEST(ConnectionTest, PlainUserAttachesEvenWhenTriggersCannotBeSkipped) {
  auto server = test::Server();
  TANDELO_NEEDS(::tandelo::test::TNeed::kServer, server.has_value());
  const std::string database =
      server->Remote("plain-user-" + std::to_string(getpid()) + ".fdb");
  test::RunIsql("",
                "create database '" + database + "' user '" + server->user + "' password '" +
                    server->password + "';\n"
                    "create or alter user TANDELO_PLAIN password 'plain-pw';\n"
                    "create table T (A integer);\ngrant select on T to TANDELO_PLAIN;\ncommit;\n",
                false, server->password);
  Connection connection;
  connection.SetDatabaseName(database);
  connection.SetUserName("TANDELO_PLAIN");
  connection.SetPassword("plain-pw");
  connection.SetNoDatabaseTriggers(true);
  connection.Attach();  // refused with the item, so it attaches without it
  Transaction transaction(connection, TransactionOptions::ReadOnlySnapshot());
  Statement statement(transaction);
  statement.SetSQL("select count(*) from T");
  statement.Open();
  EXPECT_EQ(statement.AsInt32(0), 0);
  transaction.Commit();
  connection.Detach();

  // The owner drops the database: a second run on the same server starts
  // afresh.
  Connection owner;
  owner.SetDatabaseName(database);
  owner.SetUserName(server->user);
  owner.SetPassword(server->password);
  owner.Attach();
  owner.Drop();
}

}  // namespace
}  // namespace tandelo::db
