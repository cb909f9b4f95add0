// A schema of a few hundred tables, each with a primary key, a foreign key
// to the one before, an index and a trigger: steps large enough for the run
// to measure the new target's catalogue before them. The copy is gbak's.
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "clone/clone_run.h"
#include "clone/catalogue_statistics.h"
#include "tests/e2e/e2e_support.h"
#include "tests/support/test_support.h"

namespace tandelo::test {
namespace {

constexpr int kTables = static_cast<int>(kStatementsOfAMeasuredStep) + 20;

std::string ChainOfTables() {
  std::string script;
  for (int t = 1; t <= kTables; ++t) {
    const std::string name = "T" + std::to_string(t);
    script += "create table " + name +
              " (ID integer not null primary key, PARENT_ID integer, LABEL varchar(20));\n"
              "create index " + name + "_LABEL on " + name + " (LABEL);\n";
    if (t > 1)
      script += "alter table " + name + " add constraint " + name +
                "_FK foreign key (PARENT_ID) references T" + std::to_string(t - 1) + " (ID);\n";
    script += "set term ^;\ncreate trigger " + name + "_BI for " + name +
              " before insert as begin new.LABEL = coalesce(new.LABEL, 'none'); end^\n"
              "set term ;^\n"
              "insert into " + name + " values (1, " + (t > 1 ? "1" : "null") + ", 'row');\n"
              "commit;\n";
  }
  return script;
}

TEST(LargeSchemaTest, CopyOfAMeasuredCatalogueIsGbaks) {
  TempDir dir;
  const std::string source = dir.File("chain.fdb");
  const std::string target = dir.File("copy.fdb");
  const std::string gbak = dir.File("gbak.fdb");
  CreateDatabaseFromScript(source, "UTF8", ChainOfTables());
  CloneSettings settings;
  settings.SourceDatabase = {source, "SYSDBA", ""};
  settings.TargetDatabase = {target, "SYSDBA", ""};
  std::ostringstream out, err;
  const TRunOutcome outcome = CloneDatabase(settings, Console{out, err});
  EXPECT_TRUE(outcome.succeeded) << err.str();
  EXPECT_EQ(err.str(), "");
  GbakCopy(source, gbak);
  EXPECT_EQ(ComparableSchema(target), ComparableSchema(gbak))
      << TextDifference(ComparableSchema(gbak), ComparableSchema(target));
  for (const std::string& line : DataDifferences(gbak, target)) ADD_FAILURE() << line;
}

}  // namespace
}  // namespace tandelo::test
