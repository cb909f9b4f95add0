// The new target of a full clone, created with a password: one of every
// default character set the program knows (db/character_set_table.h), on
// the embedded engine and through the server, judged by isql alone (the
// copy's default set, its column's set, and a row of text of that set, byte
// count included); and sources of the two sets whose creation failed when it
// went through an attachment of their own set, GBK (with a password) and
// GB18030, copied like gbak copies them.
//
// On the embedded engine the password holds letters that most sets lack
// and a quote: it must reach no statement text of any set.
#include <fstream>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "db/character_set.h"
#include "db/character_set_table.h"
#include "tests/e2e/e2e_sources.h"
#include "tests/e2e/e2e_support.h"
#include "tests/support/test_needs.h"
#include "tests/support/test_support.h"

namespace tandelo::test {
namespace {

constexpr const char* kEmbeddedPassword = "Пароль'密码é";

// A word each set holds, written in UTF-8.
struct Sample {
  std::string text;
  int bytes = 0;  // its length in the set's own encoding
};

// Every set of the program's table needs a sample; one added without it
// fails below by name. NONE and NEXT keep the UTF-8 bytes the client sent
// (NEXT reads them as its own letters).
const std::map<std::string, Sample>& Samples() {
  static const std::map<std::string, Sample> samples = {
      {"NONE", {"abé", 4}},          {"ASCII", {"abc", 3}},
      {"BIG_5", {"中文", 4}},        {"CYRL", {"Жук", 3}},
      {"DOS437", {"café", 4}},       {"DOS850", {"café", 4}},
      {"DOS852", {"Łódź", 4}},       {"DOS857", {"Işık", 4}},
      {"DOS860", {"São", 3}},        {"DOS861", {"Þór", 3}},
      {"DOS863", {"Québec", 6}},     {"DOS865", {"Øl", 2}},
      {"EUCJ_0208", {"日本", 4}},    {"GB_2312", {"中文", 4}},
      {"ISO8859_1", {"café", 4}},    {"ISO8859_2", {"Łódź", 4}},
      {"KSC_5601", {"한국", 4}},     {"NEXT", {"abé", 3}},
      {"OCTETS", {"ab", 2}}, {"SJIS_0208", {"日本", 4}},
      {"UNICODE_FSS", {"中文", 6}},  {"UTF8", {"中文", 6}},
      {"WIN1250", {"Łódź", 4}},      {"WIN1251", {"Жук", 3}},
      {"WIN1252", {"café", 4}},      {"WIN1253", {"αβγ", 3}},
      {"WIN1254", {"Işık", 4}},      {"DOS737", {"αβγ", 3}},
      {"DOS775", {"Ąžuolas", 7}},    {"DOS858", {"€5", 2}},
      {"DOS862", {"שלום", 4}},       {"DOS864", {"ﺱﻼﻡ", 3}},
      {"DOS866", {"Жук", 3}},        {"DOS869", {"αβγ", 3}},
      {"WIN1255", {"שלום", 4}},      {"WIN1256", {"سلام", 4}},
      {"WIN1257", {"Ąžuolas", 7}},   {"ISO8859_3", {"Ħaġar", 5}},
      {"ISO8859_4", {"Ąžuolas", 7}}, {"ISO8859_5", {"Жук", 3}},
      {"ISO8859_6", {"سلام", 4}},    {"ISO8859_7", {"αβγ", 3}},
      {"ISO8859_8", {"שלום", 4}},    {"ISO8859_9", {"Işık", 4}},
      {"ISO8859_13", {"Ąžuolas", 7}}, {"KOI8R", {"Жук", 3}},
      {"KOI8U", {"Їжак", 4}},        {"WIN1258", {"Đà", 2}},
      {"TIS620", {"ไทย", 3}},        {"GBK", {"中文", 4}},
      {"CP943C", {"日本", 4}},       {"GB18030", {"中文𠮷", 8}},
  };
  return samples;
}

enum class Place { kEmbedded, kServer };

struct CreationCase {
  std::string charset;
  Place place;
};

// Every set of the table, each in both places.
std::vector<CreationCase> EverySetInBothPlaces() {
  std::vector<CreationCase> cases;
  for (const CharacterSetEntry& entry : kCharacterSets)
    for (Place place : {Place::kEmbedded, Place::kServer})
      cases.push_back({std::string(entry.name), place});
  return cases;
}

std::string PlaceName(Place place) { return place == Place::kEmbedded ? "embedded" : "server"; }

void PrintTo(const CreationCase& c, std::ostream* out) {
  *out << c.charset << " " << PlaceName(c.place);
}

// Where a test's databases go, and the password they are made and copied
// with.
class Databases {
 public:
  explicit Databases(Place place) {
    if (place == Place::kServer && Server()) {
      server_files_.emplace(*Server());
      password_ = Server()->password;
    }
  }
  std::string At(const std::string& name) {
    return server_files_ ? server_files_->Remote(name) : dir_.File(name);
  }
  const std::string& password() const { return password_; }

 private:
  TempDir dir_;
  std::optional<ServerFiles> server_files_;
  std::string password_ = kEmbeddedPassword;
};

// isql's output for `script` on `database`, attached in UTF8.
std::string IsqlInUtf8(const std::string& database, const std::string& password,
                       const std::string& script) {
  TempDir dir;
  const std::string file = dir.File("query.sql");
  std::ofstream(file, std::ios::binary) << script;
  const ProcessResult result = RunProcess(
      {"isql-fb", "-q", "-ch", "UTF8", "-user", "SYSDBA", "-password", password, "-i", file,
       database},
      CleanEnvironment());
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.err, "");
  return result.out;
}

std::string Hexadecimal(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (unsigned char byte : bytes) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  return text;
}

class TargetCreationTest : public ::testing::TestWithParam<CreationCase> {};

TEST_P(TargetCreationTest, CopyHasTheDefaultSetAndItsText) {
  const CreationCase& c = GetParam();
  if (c.place == Place::kServer) TANDELO_NEEDS(TNeed::kServer, Server().has_value());
  const auto sample = Samples().find(c.charset);
  ASSERT_NE(sample, Samples().end()) << "no sample text for " << c.charset;
  Databases databases(c.place);
  const std::string source = databases.At("source.fdb");
  const std::string copy = databases.At("copy.fdb");
  const std::string& password = databases.password();
  CreateDatabaseFromScript(source, c.charset,
                           "create table WORDS (ID integer not null primary key, "
                           "TEXT varchar(20));\n"
                           "insert into WORDS values (1, '" + sample->second.text + "');\n",
                           password);
  ASSERT_FALSE(HasFailure());

  const ProcessResult run =
      RunTandelo({"-v", "-s", source, "-t", copy, "-u", "SYSDBA", "-p", password},
                 CleanEnvironment());
  EXPECT_EQ(run.exit_code, 0) << run.out;
  EXPECT_EQ(run.err, "");

  const std::string query =
      "set list on;\n"
      "select trim(RDB$CHARACTER_SET_NAME) as DEFAULT_SET from RDB$DATABASE;\n"
      "select trim(S.RDB$CHARACTER_SET_NAME) as COLUMN_SET\n"
      "  from RDB$RELATION_FIELDS R\n"
      "  join RDB$FIELDS F on F.RDB$FIELD_NAME = R.RDB$FIELD_SOURCE\n"
      "  join RDB$CHARACTER_SETS S on S.RDB$CHARACTER_SET_ID = F.RDB$CHARACTER_SET_ID\n"
      "  where R.RDB$RELATION_NAME = 'WORDS' and R.RDB$FIELD_NAME = 'TEXT';\n"
      "select TEXT, octet_length(TEXT) as BYTES from WORDS;\n";
  // isql shows OCTETS text as hexadecimal digits.
  const std::string shown = c.charset == "OCTETS" ? Hexadecimal(sample->second.text)
                                                  : sample->second.text;
  const std::vector<std::string> expected = {
      "DEFAULT_SET " + c.charset, "COLUMN_SET " + c.charset, "TEXT " + shown,
      "BYTES " + std::to_string(sample->second.bytes)};
  EXPECT_EQ(ListedValues(IsqlInUtf8(source, password, query)), expected) << "source";
  EXPECT_EQ(ListedValues(IsqlInUtf8(copy, password, query)), expected) << "copy";
}

INSTANTIATE_TEST_SUITE_P(EverySet, TargetCreationTest, ::testing::ValuesIn(EverySetInBothPlaces()),
                         [](const ::testing::TestParamInfo<CreationCase>& info) {
                           return info.param.charset + "_" + PlaceName(info.param.place);
                         });

// GBK and GB18030 sources as the fixtures build them, copied with a
// password: the same schema and rows as gbak's copy.
struct LikeGbakCase {
  std::string name;
  Place place;
  void (*build)(const std::string& database, const std::string& password);
};

void BuildGb18030Source(const std::string& database, const std::string& password) {
  CreateDatabaseFromScript(database, "GB18030", FixtureScript("gb18030_schema.sql"), password);
}

void PrintTo(const LikeGbakCase& c, std::ostream* out) {
  *out << c.name << " " << PlaceName(c.place);
}

class TargetCreationLikeGbakTest : public ::testing::TestWithParam<LikeGbakCase> {};

TEST_P(TargetCreationLikeGbakTest, CopyWithPasswordMatchesGbakCopy) {
  const LikeGbakCase& c = GetParam();
  if (c.place == Place::kServer) TANDELO_NEEDS(TNeed::kServer, Server().has_value());
  Databases databases(c.place);
  const std::string source = databases.At("source.fdb");
  const std::string gbak_copy = databases.At("gbak_copy.fdb");
  const std::string copy = databases.At("copy.fdb");
  const std::string& password = databases.password();
  c.build(source, password);
  GbakCopy(source, gbak_copy, /*metadata_only=*/false, password);
  ASSERT_FALSE(HasFailure());

  const ProcessResult run =
      RunTandelo({"-v", "-s", source, "-t", copy, "-u", "SYSDBA", "-p", password},
                 CleanEnvironment());
  EXPECT_EQ(run.exit_code, 0) << run.out;
  EXPECT_EQ(run.err, "");
  const std::string difference =
      TextDifference(ComparableSchema(gbak_copy, password), ComparableSchema(copy, password));
  EXPECT_TRUE(difference.empty()) << difference;
  const std::vector<std::string> differences = DataDifferences(gbak_copy, copy, password);
  EXPECT_TRUE(differences.empty()) << Lines(differences);
}

INSTANTIATE_TEST_SUITE_P(
    GbkAndGb18030, TargetCreationLikeGbakTest,
    ::testing::Values(LikeGbakCase{"gbk", Place::kEmbedded, BuildGbkSource},
                      LikeGbakCase{"gbk", Place::kServer, BuildGbkSource},
                      LikeGbakCase{"gb18030", Place::kEmbedded, BuildGb18030Source},
                      LikeGbakCase{"gb18030", Place::kServer, BuildGb18030Source}),
    [](const ::testing::TestParamInfo<LikeGbakCase>& info) {
      return info.param.name + "_" + PlaceName(info.param.place);
    });

}  // namespace
}  // namespace tandelo::test
