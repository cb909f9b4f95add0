// Grants on PSQL functions and packages, and functions and packages as
// grantees of any grant: grouping, statements and display names.
#include "metadata/nodes/meta_grant.h"

#include <gtest/gtest.h>

#include <vector>

#include "metadata/nodes/meta_database.h"
#include "metadata/nodes/meta_function.h"
#include "metadata/nodes/meta_package.h"
#include "metadata/nodes/meta_procedure.h"
#include "metadata/nodes/meta_table.h"

namespace tandelo {
namespace {

// Loads rows of grants onto a function, a package, a table and a procedure, then checks how they
// are grouped and written. Row defaults to privilege 'X', which is written as EXECUTE, with no
// grant option, so only table grants and grants with the option need more than a grantee. Each
// test adds an object to the fixture's database, passes it with its rows to the loader for that
// kind, and reads the grants back from the object.
TGrantRow Row(std::string user, int32_t user_type, char privilege = 'X',
              int32_t option = 0) {
  return {std::move(user), "SYSDBA", privilege, option, user_type, ""};
}

class FunctionAndPackageGrantTest : public ::testing::Test {
 protected:
  TMetaDatabase database_;
};

TEST_F(FunctionAndPackageGrantTest, ExecuteOnAFunctionGroupsGranteesByOption) {
  auto& function = database_.AddChild<TMetaFunction>(TMetaDatabase::kFunctions);
  function.SetName("\"Add\"");
  // The rows are out of order on purpose of the check below: ANNE comes fourth here but first in
  // the statement. BOB's option of 1 puts him in a second grant although the privilege is the
  // same.
  LoadFunctionGrants(function, std::vector<TGrantRow>{
                                   Row("SP1", kGranteeProcedure),
                                   Row("F2", kGranteeFunction),
                                   Row("PK", kGranteePackage),
                                   Row("ANNE", kGranteeUser),
                                   Row("BOB", kGranteeUser, 'X', 1),
                               });
  ASSERT_EQ(function.GrantsCount(), 2);
  // Users, roles, procedures, triggers, views, then functions and packages.
  EXPECT_EQ(function.Grants(0).AsFullDDL(),
            "GRANT EXECUTE ON FUNCTION \"Add\" TO ANNE, PROCEDURE SP1, FUNCTION F2, PACKAGE PK;");
  EXPECT_EQ(function.Grants(0).Name(), "\"Add\" : EXECUTE");
  EXPECT_EQ(function.Grants(1).AsFullDDL(),
            "GRANT EXECUTE ON FUNCTION \"Add\" TO BOB WITH GRANT OPTION;");
  EXPECT_EQ(function.Grants(1).Name(), "\"Add\" : EXECUTE [GRANT]");
}

TEST_F(FunctionAndPackageGrantTest, ExecuteOnAPackage) {
  auto& package = database_.AddChild<TMetaPackage>(TMetaDatabase::kPackages);
  package.SetName("PK_TOOLS");
  // Grantee names are in catalogue form, without quotes. Fn has a lower-case letter, so the
  // statement has to quote it, while CLERK stays bare.
  LoadPackageGrants(package, std::vector<TGrantRow>{Row("CLERK", kGranteeRole),
                                                    Row("Fn", kGranteeFunction)});
  ASSERT_EQ(package.GrantsCount(), 1);
  EXPECT_EQ(package.Grants(0).AsFullDDL(),
            "GRANT EXECUTE ON PACKAGE PK_TOOLS TO CLERK, FUNCTION \"Fn\";");
  EXPECT_EQ(package.Grants(0).Name(), "PK_TOOLS : EXECUTE");
}

TEST_F(FunctionAndPackageGrantTest, FunctionsAndPackagesHoldPrivilegesOnTablesAndProcedures) {
  auto& table = database_.AddChild<TMetaTable>(TMetaDatabase::kTables);
  table.SetName("T");
  // 'S' becomes SELECT. Both rows carry the same privilege and option, so a function and a package
  // share one statement.
  LoadTableGrants(table, std::vector<TGrantRow>{Row("F_TXT", kGranteeFunction, 'S'),
                                                Row("P_A", kGranteePackage, 'S')});
  ASSERT_EQ(table.GrantsCount(), 1);
  EXPECT_EQ(table.Grants(0).AsFullDDL(), "GRANT SELECT ON T TO FUNCTION F_TXT, PACKAGE P_A;");

  auto& procedure = database_.AddChild<TMetaProcedure>(TMetaDatabase::kProcedures);
  procedure.SetName("SP1");
  // The privilege is left at its default 'X', since a procedure is granted for EXECUTE.
  LoadProcedureGrants(procedure, std::vector<TGrantRow>{Row("F_ADD", kGranteeFunction)});
  EXPECT_EQ(procedure.Grants(0).AsFullDDL(),
            "GRANT EXECUTE ON PROCEDURE SP1 TO FUNCTION F_ADD;");
}

}  // namespace
}  // namespace tandelo
