// A full clone made through the Firebird server on 127.0.0.1, source and
// target both remote, against the copy gbak makes through the same server:
// rows, blobs and arrays then travel over the wire protocol, whose
// descriptors and blob and array calls differ from the embedded engine's.
// The source is fixtures/wire_schema.sql: 30,000 rows of every plain type
// (names with blanks, keywords and non-ASCII letters; UTF8, ASCII, OCTETS,
// NONE and UNICODE_FSS text), blobs of 0 bytes to 3 MB and NULL, arrays of
// seven element kinds, a self-referencing foreign key, a view, a procedure,
// a trigger, an exception, a generator at 5000000000, a role and grants.
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/e2e_sources.h"
#include "tests/e2e/e2e_support.h"
#include "tests/support/test_support.h"
#include "tests/support/test_needs.h"

namespace tandelo::test {
namespace {

TEST(ServerCopyTest, FullCloneThroughTheServerMatchesGbakCopy) {
  const std::optional<TestServer> server = Server();
  TANDELO_NEEDS(::tandelo::test::TNeed::kServer, server.has_value());
  const std::string& password = server->password;
  ServerFiles files(*server);
  const std::string source = files.Remote("source.fdb");
  const std::string gbak_copy = files.Remote("gbak_copy.fdb");
  const std::string copy = files.Remote("tandelo_copy.fdb");
  BuildWireSource(source, password);
  GbakCopy(source, gbak_copy, /*metadata_only=*/false, password);
  ASSERT_FALSE(HasFailure());
  const DatabaseSnapshot before = TakeSnapshot(source, password);

  const ProcessResult run = RunTandelo(
      {"-v", "-s", source, "-t", copy, "-u", server->user, "-p", password}, CleanEnvironment());
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.err, "") << "failures reported";

  const std::string schema_difference =
      TextDifference(ComparableSchema(gbak_copy, password), ComparableSchema(copy, password));
  EXPECT_TRUE(schema_difference.empty()) << schema_difference;
  const std::vector<std::string> differences = DataDifferences(gbak_copy, copy, password);
  EXPECT_TRUE(differences.empty()) << Lines(differences);
  EXPECT_EQ(TakeSnapshot(source, password), before) << "the source changed";
}

}  // namespace
}  // namespace tandelo::test
