// Generator nodes: CREATE and SET GENERATOR, values held in full 64 bits.
#include "metadata/nodes/meta_generator.h"

#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include "metadata/nodes/meta_database.h"

namespace tandelo {
namespace {

// Builds generator nodes in an in-memory database node and checks their statements and their
// lookup by name. The CREATE and SET texts are checked apart first, then joined by a line break as
// the node's whole text.
TEST(GeneratorDDLTest, NodeTextIsCreateThenSetOnTwoLines) {
  const struct {
    const char* name;
    int64_t value;
    const char* value_text;
  } cases[] = {
      {"GEN_ID", 0, "0"},
      {"GEN_ID", 42, "42"},
      {"GEN_ID", -7, "-7"},
      // Beyond 32 bits: a value cut short would hand out keys twice.
      {"GEN_BIG", 5000000000LL, "5000000000"},
      {"GEN_BIG", -5000000000LL, "-5000000000"},
      {"GEN_MAX", std::numeric_limits<int64_t>::max(), "9223372036854775807"},
      {"GEN_MIN", std::numeric_limits<int64_t>::min(), "-9223372036854775808"},
      {"\"gen\"", 1, "1"},
  };
  for (const auto& c : cases) {
    // A fresh database for each case keeps the repeated GEN_ID rows from meeting in one list.
    TMetaDatabase database;
    auto& generator = database.AddChild<TMetaGenerator>(TMetaDatabase::kGenerators);
    generator.SetName(c.name);
    generator.SetValue(c.value);
    // The name goes into the statement as the node holds it, so the last case, already quoted,
    // must not gain a second pair of quotes.
    const std::string create = std::string("CREATE GENERATOR ") + c.name + ";";
    const std::string set =
        std::string("SET GENERATOR ") + c.name + " TO " + c.value_text + ";";
    EXPECT_EQ(generator.AsCreateDLL(), create);
    EXPECT_EQ(generator.AsAlterDDL(), set);
    EXPECT_EQ(generator.AsDDL(), create + "\r\n" + set);
    EXPECT_EQ(generator.AsFullDDL(), create + "\r\n" + set);
  }
}

TEST(GeneratorDDLTest, DatabaseFindsGeneratorsIgnoringCase) {
  TMetaDatabase database;
  auto& first = database.AddChild<TMetaGenerator>(TMetaDatabase::kGenerators);
  first.SetName("GEN_A");
  auto& second = database.AddChild<TMetaGenerator>(TMetaDatabase::kGenerators);
  second.SetName("GEN_B");
  // Addresses are compared, not names, so the lookup must return the very node that was added.
  // Indexes start at 0 in the order of adding, and a name with no match gives a null pointer.
  EXPECT_EQ(&database.Generators(1), &second);
  EXPECT_EQ(database.FindGeneratorName("gen_a"), &first);
  EXPECT_EQ(database.FindGeneratorName("GEN_C"), nullptr);
}

}  // namespace
}  // namespace tandelo
