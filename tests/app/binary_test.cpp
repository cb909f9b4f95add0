#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/test_support.h"

namespace tandelo {
namespace {

// The real main(): arguments, standard output and the exit status reach the
// program entry and back.
TEST(BinaryTest, NoArgumentsListTheMissingOptions) {
  test::ProcessResult result = test::RunTandelo({});
  EXPECT_EQ(result.out,
            "Missing parameters on command line:\r\n"
            "  -s <database>\r\n"
            "  -t <database>\r\n"
            "\r\n"
            "Syntaxe : tandelo [-h <>] [-v <>] [-po <>] [-d <file>] "
            "[-ps <page size>] -s <database> [-su <user>] [-sp <password>] "
            "-t <database> [-tu <user>] [-tp <password>] [-c <charset>] "
            "[-mc <charset>] [-u <user>] [-p <password>] [-f <>] "
            "[-ci <number>] [-fr <number>] [-spf <file>] [-tpf <file>] "
            "[-pf <file>] [-e <>] [-z <>] [-m <>] [-sd <pattern>] [-x <file>] "
            "[-cmp <>] [-vr <>] [-se <charset>] [-rr <route>] [-ss <database>] [-nc <>]\r\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exit_code, 2);
}

// -version answers whatever else the command line lacks: no source or
// target is needed to ask which program and client library are installed.
TEST(BinaryTest, VersionNamesTheProgramAndTheClientLibrary) {
  // The library's text names the Firebird it belongs to, such as
  // "LI-V6.3.5.3140 Firebird 4.0".
  const std::regex expected("tandelo [0-9]+\\.[0-9]+\\.[0-9]+\r\n"
                            "Firebird client library [^\r\n]*Firebird " +
                            std::to_string(test::FirebirdMajorVersion()) +
                            "\\.[0-9]+[^\r\n]*\r\n");
  for (const char* spelling : {"-version", "-z", "/version"}) {
    SCOPED_TRACE(spelling);
    test::ProcessResult result = test::RunTandelo({spelling});
    EXPECT_TRUE(std::regex_match(result.out, expected)) << result.out;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exit_code, 0);
  }
}

}  // namespace
}  // namespace tandelo
