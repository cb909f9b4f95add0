// What cmake --install puts in place: the program, which runs, and its manual
// page, which documents every option the program takes.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "app/option_table.h"
#include "tests/support/test_support.h"

namespace tandelo {
namespace {

// A name as the manual page writes it: every hyphen escaped.
std::string Roff(std::string_view name) {
  std::string text;
  for (const char c : name) {
    if (c == '-') text += '\\';
    text += c;
  }
  return text;
}

TEST(InstallTest, InstallsTheProgramAndAManualPageNamingEveryOption) {
  test::TempDir prefix;
  const test::ProcessResult install =
      test::RunProcess({"cmake", "--install", TANDELO_BUILD_DIR, "--prefix", prefix.path()});
  ASSERT_EQ(install.exit_code, 0) << install.out << install.err;

  const test::ProcessResult version = test::RunProcess({prefix.File("bin/tandelo"), "-version"});
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.out.rfind("tandelo ", 0), 0u) << version.out;

  std::ifstream file(prefix.File("share/man/man1/tandelo.1"), std::ios::binary);
  ASSERT_TRUE(file) << "no manual page installed";
  const std::string page((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  for (const OptionEntry& option : kOptions) {
    const std::string entry =
        ".BR \\-" + Roff(option.short_name) + " \", \" \\-" + Roff(option.long_name);
    EXPECT_NE(page.find(entry), std::string::npos) << "-" << option.short_name << " is missing";
  }
  for (const char* section : {".SH ENVIRONMENT", ".B ISC_USER", ".B ISC_PASSWORD",
                              ".SH EXIT STATUS", ".B 130", ".B 143"})
    EXPECT_NE(page.find(section), std::string::npos) << section;
  // groff, where the machine has it, reads the page without a warning, as
  // man shows it on a UTF-8 terminal (the page names letters of many
  // scripts).
  if (std::filesystem::exists("/usr/bin/groff")) {
    const test::ProcessResult groff =
        test::RunProcess({"/usr/bin/groff", "-k", "-Tutf8", "-man", "-ww", "-z",
                          prefix.File("share/man/man1/tandelo.1")});
    EXPECT_EQ(groff.exit_code, 0);
    EXPECT_EQ(groff.err, "");
  }
}

}  // namespace
}  // namespace tandelo
