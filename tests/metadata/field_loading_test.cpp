// Procedure parameters and external-function arguments loaded from a real
// database through the parameter and argument queries, and parameter
// clauses the server accepts back.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "db/connection.h"
#include "db/statement.h"
#include "db/transaction.h"
#include "metadata/nodes/meta_database.h"
#include "metadata/nodes/meta_field.h"
#include "tests/support/test_support.h"

namespace tandelo {
namespace {

// Runs the catalogue queries against a throwaway database and compares each loaded field's DDL
// text with what the script declared. Open builds that database, attaches to it and prepares the
// two lookup statements; Load then runs one query, turns each row into a child node of a Holder
// and collects the texts in row order. Open has to come first, because Load uses the transaction
// and both lookups that it creates. One test goes a step further and feeds the texts to a second
// database as a new procedure.
class FieldLoadingTest : public ::testing::Test {
 protected:
  void Open(const std::string& script) {
    path_ = dir_.File("fields.fdb");
    test::CreateDatabase(path_, script);
    connection_.SetDatabaseName(path_);
    connection_.SetUserName("SYSDBA");
    connection_.SetCharacterSet(TCharacterSet::csUTF8);
    connection_.Attach();
    transaction_ = std::make_unique<db::Transaction>(
        connection_, db::TransactionOptions::ReadOnlySnapshot());
    charsets_ = std::make_unique<db::Statement>(*transaction_);
    charsets_->SetKeepRows(true);
    charsets_->SetSQL(
        "select   RDB$CHARACTER_SET_ID, RDB$CHARACTER_SET_NAME, "
        "RDB$BYTES_PER_CHARACTER from   RDB$CHARACTER_SETS");
    dimensions_ = std::make_unique<db::Statement>(*transaction_);
    dimensions_->SetSQL(std::string(kArrayDimensionQuery));
  }

  // Each row of `query` (bound with `procedure` and `kind` when given)
  // into a new field of `owner`, rendered with SaveToDDL.
  template <class T>
  std::vector<std::string> Load(TMetaNode& owner, std::string_view query,
                                const std::string& name, int16_t kind = -1) {
    db::Statement fields(*transaction_);
    fields.SetSQL(std::string(query));
    fields.SetParam(0, name);
    // A negative kind means the query has no second parameter, as with kUDFArgumentQuery. The
    // procedure tests pass 0 for inputs and 1 for outputs.
    if (kind >= 0) fields.SetParam(1, kind);
    std::vector<std::string> texts;
    for (fields.Open(); !fields.Eof(); fields.Next()) {
      T& field = owner.AddChild<T>(0);
      field.LoadFieldRow(fields, *charsets_, *dimensions_,
                         TCharacterSet::csUTF8);
      texts.push_back(field.AsDDL());
    }
    return texts;
  }

  // Declaration order matters here: members are destroyed in reverse, so the statements go before
  // their transaction, the transaction before the connection, and the directory holding the
  // database file last.
  test::TempDir dir_;
  std::string path_;
  db::Connection connection_;
  std::unique_ptr<db::Transaction> transaction_;
  std::unique_ptr<db::Statement> charsets_;
  std::unique_ptr<db::Statement> dimensions_;
};

// A node with one child list, to hold loaded fields.
class Holder : public TMetaNode {
 public:
  // The list added here is number 0, the one Load passes to AddChild.
  Holder() : TMetaNode(nullptr) { AddChildList(); }
};

// The terminator is switched to ^ so that the semicolon after suspend does not end the procedure
// statement early. The external function is declared but never called, so its module name is only
// text here.
constexpr const char* kProcedures = R"(
create domain D_TEXT as varchar(8) character set win1252 default 'd';
set term ^;
create procedure P (
  Z D_TEXT,
  X varchar(10) character set win1252 collate pxw_intl default 'q',
  Y integer default 3,
  A numeric(9,2) = 1.5,
  "lower" varchar(4) default 'ab')
returns (R integer, "Out" blob sub_type 1, S char(2) character set utf8)
as begin suspend; end^
set term ;^
declare external function F
  cstring(20) character set win1252, integer by descriptor, double precision,
  blob
  returns integer by value
  entry_point 'f' module_name 'nowhere';
)";

TEST_F(FieldLoadingTest, ProcedureParametersWithTheirDefaults) {
  Open(kProcedures);
  Holder inputs, outputs;
  // The parameters are expected in declared order, with Z first and A fourth, so a sort by name
  // would fail. A is declared with an equals sign, yet comes back with the DEFAULT keyword.
  EXPECT_EQ(Load<TMetaProcInField>(inputs, kProcedureParameterQuery, "P", 0),
            (std::vector<std::string>{
                // The domain keeps its default: the parameter names it.
                "Z D_TEXT",
                "X VARCHAR(10) CHARACTER SET WIN1252 COLLATE PXW_INTL "
                "DEFAULT 'q'",
                "Y INTEGER DEFAULT 3",
                "A NUMERIC(9,2) DEFAULT 1.5",
                "\"lower\" VARCHAR(4) DEFAULT 'ab'",
            }));
  // S is declared as utf8, which is the default set Load passes to LoadFieldRow, so its clause is
  // left out. The blob gains a segment size that the script does not spell out.
  EXPECT_EQ(Load<TMetaProcOutField>(outputs, kProcedureParameterQuery, "P", 1),
            (std::vector<std::string>{
                "R INTEGER",
                "\"Out\" BLOB SUB_TYPE 1 SEGMENT SIZE 80",
                "S CHAR(2)",
            }));
}

TEST_F(FieldLoadingTest, ParameterClausesAreAcceptedBack) {
  Open(kProcedures);
  Holder inputs;
  const std::vector<std::string> texts =
      Load<TMetaProcInField>(inputs, kProcedureParameterQuery, "P", 0);
  std::string create = "create procedure P2 (";
  for (size_t i = 0; i < texts.size(); ++i)
    create += (i > 0 ? ", " : "") + texts[i];
  create += ") as begin end";

  db::Connection target;
  const std::string target_path = dir_.File("target.fdb");
  // The first parameter is written as Z D_TEXT, so the target needs that domain before the
  // procedure can be created.
  test::CreateDatabase(target_path,
                       "create domain D_TEXT as varchar(8) character set win1252 default 'd';");
  target.SetDatabaseName(target_path);
  target.SetUserName("SYSDBA");
  target.SetCharacterSet(TCharacterSet::csUTF8);
  target.Attach();
  // Creating a procedure changes the database, so the read-only snapshot used by Open would not do
  // here.
  db::Transaction transaction(target,
                              db::TransactionOptions::ReadCommittedWrite());
  EXPECT_NO_THROW(db::ExecuteImmediate(transaction, create)) << create;
  // Firebird completes DDL work at commit, so a refusal can still surface here; the exception
  // would then fail the test.
  transaction.Commit();
}

TEST_F(FieldLoadingTest, ExternalFunctionArguments) {
  Open(kProcedures);
  Holder arguments;
  const std::vector<std::string> texts =
      Load<TMetaUDFField>(arguments, kUDFArgumentQuery, "F");
  // Position 0 is the returned value.
  EXPECT_EQ(texts, (std::vector<std::string>{
                       "INTEGER BY VALUE",
                       "CSTRING(20) CHARACTER SET WIN1252",
                       "INTEGER BY DESCRIPTOR",
                       "DOUBLE PRECISION",
                       "BLOB",
                   }));
  // The returned value takes index 0, so a child's index equals its argument position: index 1 is
  // the CSTRING, named after its position.
  EXPECT_EQ(arguments.Child<TMetaUDFField>(0, 1).Name(), "Field 1");
  // Index 2 is the integer passed by descriptor, the counterpart of the third text above.
  EXPECT_EQ(arguments.Child<TMetaUDFField>(0, 2).Mechanism(), 2);
}

}  // namespace
}  // namespace tandelo
