/*
 * Runs TGetOpt over lists of arguments and compares what it recorded, what it refused and what
 * Validate then finds missing. For the table of parses, ParserFixture registers a fixed set of
 * options, Run turns the way the parse ended into an ParseOutcome of plain strings, and each
 * ParseCase holds the outcome expected. The render tests skip parsing: they register options, or
 * build them by hand, and compare the printed syntax and help to the byte, line ends included. The
 * last test pins which exception types a caller can catch together.
 */
#include "getopt/get_opt.h"

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tandelo {
namespace {

// How a parse ended: which error family, with which message.
enum class Ending { kParsed, kGetOptError, kStateError, kOtherError };

// Run fills the last two fields after a failed parse too, so a case can show what was recorded
// before the error: -d f followed by an unknown word still gives "d=f".
struct ParseOutcome {
  Ending ending = Ending::kParsed;
  std::string message;
  std::vector<std::string> given;  // "name=value" of every recorded option, sorted
  std::string missing;  // names Validate reports, each followed by a space
};

// Positional parameters have no short name, so they show their short description in angle
// brackets, as in "<first>". An option with only a long name would show its description in the
// same way.
std::string NameOf(const TOption& option) {
  return option.Short.empty() ? "<" + option.ShortDescription + ">" : option.Short;
}

// A parser shaped like the program's: flags h and v, optional switch d,
// mandatory switches s and t, and, when asked, two positional parameters.
class ParserFixture {
 public:
  // The order of registration matters to the expectations: Missing reports in this order ("s t
  // <first> <second> "), and bare words fill "first" before "second".
  ParserFixture(std::vector<std::string> args, bool with_parameters)
      : opt_(WithProgram(std::move(args)), out_) {
    opt_.RegisterFlag("h", "help", "", "Show this help message", false);
    opt_.RegisterFlag("v", "verbose", "", "Show details", false);
    opt_.RegisterSwitch("d", "dump", "file", "Dump SQL script into file", false);
    opt_.RegisterSwitch("s", "source", "database", "Source", true);
    opt_.RegisterSwitch("t", "target", "database", "Target", true);
    if (with_parameters) {
      opt_.RegisterParameter("first", "First word");
      opt_.RegisterParameter("second", "Second word");
    }
  }

  // EGetOptErrorState is also an EGetOptError, so its handler has to stand first; otherwise the
  // "Impossible" case would end as kGetOptError. When nothing is thrown, ending keeps its initial
  // kParsed and message stays empty.
  ParseOutcome Run() {
    ParseOutcome outcome;
    try {
      opt_.Parse();
    } catch (const EGetOptErrorState& error) {
      outcome.ending = Ending::kStateError;
      outcome.message = error.what();
    } catch (const EGetOptError& error) {
      outcome.ending = Ending::kGetOptError;
      outcome.message = error.what();
    } catch (const std::exception& error) {
      outcome.ending = Ending::kOtherError;
      outcome.message = error.what();
    }
    // Validate fills the list that Missing returns, so it must run before the loop below. It runs
    // after errors as well, and its result is not needed because the names say more.
    opt_.Validate();
    for (POption option : opt_.Missing()) outcome.missing += NameOf(*option) + " ";
    for (const auto& [option, value] : opt_.Parameters())
      outcome.given.push_back(NameOf(*option) + "=" + value);
    // Sorting makes the comparison independent of the order in which Parameters yields its
    // entries. The expected lists must be sorted the same way, by byte: "<first>=x" comes before
    // "v=" because '<' precedes the letters.
    std::sort(outcome.given.begin(), outcome.given.end());
    return outcome;
  }

  TGetOpt& opt() { return opt_; }
  std::string out() const { return out_.str(); }

 private:
  // The parser takes the program's path as its first argument and does not read it as an option.
  // Without it the first real argument of each case would be skipped. The function is static
  // because it runs while the members are still being built.
  static std::vector<std::string> WithProgram(std::vector<std::string> args) {
    args.insert(args.begin(), "/usr/local/bin/tool");
    return args;
  }
  // Must stay declared before opt_: members are built in the order of declaration, and opt_
  // receives this stream in its constructor.
  std::ostringstream out_;
  TGetOpt opt_;
};

// One row of the parse table. The field missing needs the trailing space that Run adds after each
// name, so two absent switches read "s t ".
struct ParseCase {
  const char* label;
  std::vector<std::string> args;
  bool with_parameters;
  Ending ending;
  std::string message;
  std::vector<std::string> given;  // sorted "name=value"
  std::string missing;
};

TEST(GetOptParseTest, ArgumentsGiveOptionsOrTheFirstError) {
  // The start of the message for a switch without a value; a case appends the short name, even
  // where the long one was typed, so -source followed by -t ends in "-s".
  const std::string kValue = "Vous devez fournir une valeur pour le paramètre -";
  // The cases turn on whether a word names a registered option. In "-s -t x" the word -t does, so
  // s has no value and the parse fails; in "-d -secret" the word does not, so it becomes d's
  // value. A switch at the very end raises nothing, and only Validate reveals it: "-t b -s" parses
  // and leaves "s " missing. A repeated option keeps its first value and raises an error at the
  // second.
  const std::vector<ParseCase> cases = {
      {"nothing", {}, false, Ending::kParsed, "", {}, "s t "},
      {"both names and prefixes",
       {"-s", "a", "/target", "b", "/v", "-dump", "x y"}, false,
       Ending::kParsed, "", {"d=x y", "s=a", "t=b", "v="}, ""},
      {"slash prefix", {"/h"}, false, Ending::kParsed, "", {"h="}, "s t "},
      {"long name with slash", {"/help"}, false, Ending::kParsed, "", {"h="}, "s t "},
      {"double dash is not a prefix", {"--help"}, false, Ending::kGetOptError,
       "Option non supportée : --help", {}, "s t "},
      {"names are case-sensitive", {"-H"}, false, Ending::kGetOptError,
       "Option non supportée : -H", {}, "s t "},
      {"no attached value", {"-sfoo"}, false, Ending::kGetOptError,
       "Option non supportée : -sfoo", {}, "s t "},
      {"no equals value", {"-s=foo"}, false, Ending::kGetOptError,
       "Option non supportée : -s=foo", {}, "s t "},
      {"lone dash", {"-"}, false, Ending::kGetOptError,
       "Option non supportée : -", {}, "s t "},
      {"lone slash", {"/"}, false, Ending::kGetOptError,
       "Option non supportée : /", {}, "s t "},
      {"lone dash finds a positional parameter", {"-"}, true,
       Ending::kStateError, "Impossible", {}, "s t <first> <second> "},
      {"switch last is not recorded", {"-t", "b", "-s"}, false,
       Ending::kParsed, "", {"t=b"}, "s "},
      {"switch then option", {"-s", "-t", "x"}, false, Ending::kGetOptError,
       kValue + "s", {}, "s t "},
      {"long switch then option names the short one",
       {"-source", "-t", "x"}, false, Ending::kGetOptError, kValue + "s", {},
       "s t "},
      {"switch then slash option", {"-d", "/v"}, false, Ending::kGetOptError,
       kValue + "d", {}, "s t "},
      // After a switch, a word that names no option is its value.
      {"absolute path as a value", {"-s", "/data/app.fdb", "-t", "/x"}, false,
       Ending::kParsed, "", {"s=/data/app.fdb", "t=/x"}, ""},
      {"dash word as a value", {"-d", "-secret", "-v"}, false,
       Ending::kParsed, "", {"d=-secret", "v="}, "s t "},
      {"lone prefix as a value", {"-d", "/"}, false, Ending::kParsed, "",
       {"d=/"}, "s t "},
      {"unknown word outside a switch is still refused",
       {"-d", "f", "/data/app.fdb"}, false, Ending::kGetOptError,
       "Option non supportée : /data/app.fdb", {"d=f"}, "s t "},
      {"flag twice", {"-v", "-v"}, false, Ending::kOtherError,
       "Doublons non autorisés", {"v="}, "s t "},
      {"switch twice under both names", {"-s", "a", "-source", "b"}, false,
       Ending::kOtherError, "Doublons non autorisés", {"s=a"}, "t "},
      {"bare word without parameters", {"-v", "word"}, false,
       Ending::kGetOptError, "Paramètre non reconnu word", {"v="}, "s t "},
      {"empty argument ends the list", {"a", "", "-v"}, false,
       Ending::kGetOptError, "Paramètre non reconnu a", {}, "s t "},
      {"nothing after an empty argument is read", {"-v", "", "-x", "-v"},
       false, Ending::kParsed, "", {"v="}, "s t "},
      {"empty value ends the list too", {"-s", "", "a"}, false,
       Ending::kParsed, "", {}, "s t "},
      {"words fill parameters in order", {"x", "-v", "y"}, true,
       Ending::kParsed, "", {"<first>=x", "<second>=y", "v="}, "s t "},
      {"a word too many", {"x", "y", "z"}, true, Ending::kGetOptError,
       "Paramètre non reconnu z", {"<first>=x", "<second>=y"}, "s t "},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case needs a parser of its own, since recorded options stay in it and a second -v would
    // count as a duplicate.
    ParserFixture parser(c.args, c.with_parameters);
    ParseOutcome outcome = parser.Run();
    EXPECT_EQ(outcome.ending, c.ending);
    EXPECT_EQ(outcome.message, c.message);
    EXPECT_EQ(outcome.given, c.given);
    EXPECT_EQ(outcome.missing, c.missing);
    // The parser reports through exceptions only.
    EXPECT_EQ(parser.out(), "");
  }
}

// The flag is typed by its long name and asked for by its short one, which is the only name
// HasFlag answers to. The mandatory target is left out, which does not disturb the parse.
TEST(GetOptParseTest, HasFlagAnswersForGivenFlagsOnly) {
  ParserFixture parser({"-verbose", "-s", "a", "-dump", "f"}, false);
  parser.Run();
  EXPECT_TRUE(parser.opt().HasFlag("v"));
  EXPECT_FALSE(parser.opt().HasFlag("h"));        // a flag not given
  EXPECT_FALSE(parser.opt().HasFlag("s"));        // a switch given
  EXPECT_FALSE(parser.opt().HasFlag("verbose"));  // long names do not count
}

// Run has already called Validate once, so the calls here are the second and third. With both
// mandatory switches given, each returns true and leaves the list empty.
TEST(GetOptParseTest, ValidateForgetsWhatItReportedBefore) {
  ParserFixture parser({"-s", "a", "-t", "b"}, false);
  parser.Run();
  EXPECT_TRUE(parser.opt().Validate());
  EXPECT_TRUE(parser.opt().Missing().empty());
  EXPECT_TRUE(parser.opt().Validate());
  EXPECT_TRUE(parser.opt().Missing().empty());
}

TEST(GetOptRenderTest, OptionSyntaxAndHelpOfEveryKind) {
  struct Case {
    TOption option;
    std::string syntax;
    std::string help;
  };
  // Square brackets and the [optional] mark both come from the last member, false meaning
  // optional. The syntax prefers the short name and falls back to the long one. A flag has no
  // value description, hence the empty "<>", and a positional parameter has no names, hence the
  // lone space that opens its help.
  const std::vector<Case> cases = {
      {{"h", "help", "", "Show this help message", oFlag, false},
       " [-h <>]", " -h, -help\t[optional]\r\n\tShow this help message\r\n"},
      {{"s", "source", "database", "Source", oSwitch, true},
       " -s <database>", " -s, -source\r\n\tSource\r\n"},
      {{"d", "dump", "file", "Dump SQL script into file", oSwitch, false},
       " [-d <file>]",
       " -d, -dump\t[optional]\r\n\tDump SQL script into file\r\n"},
      {{"", "only-long", "n", "Long", oSwitch, false},
       " [-only-long <n>]", " -only-long\t[optional]\r\n\tLong\r\n"},
      {{"x", "", "", "Short", oFlag, true}, " -x <>", " -x\r\n\tShort\r\n"},
      {{"", "", "file", "Input", oParameter, true}, " <file>", " \r\n\tInput\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.syntax);
    EXPECT_EQ(OptionSyntax(c.option), c.syntax);
    EXPECT_EQ(OptionHelp(c.option), c.help);
  }
}

TEST(GetOptRenderTest, SyntaxLineNamesTheProgramFileWithoutItsFolder) {
  struct Case {
    std::string program;
    std::string name;
  };
  // The name is what follows the last slash; an extension and spaces within the name are kept, so
  // "./build/my tool" gives "my tool".
  for (const Case& c : std::vector<Case>{{"/opt/x/bin/tandelo", "tandelo"},
                                         {"tool.exe", "tool.exe"},
                                         {"./build/my tool", "my tool"}}) {
    std::ostringstream out;
    TGetOpt opt({c.program}, out);
    opt.RegisterFlag("h", "help", "", "Help", false);
    opt.RegisterSwitch("s", "source", "database", "Source", true);
    opt.RegisterParameter("file", "Input");
    // Needs no Parse before it: the line is made from the registered options, in their order, each
    // bringing its own leading space.
    opt.PrintSyntax();
    EXPECT_EQ(out.str(), "Syntaxe : " + c.name + " [-h <>] -s <database> <file>\r\n");
  }
}

TEST(GetOptRenderTest, HelpBlockSeparatesEntriesByEmptyLines) {
  std::ostringstream out;
  TGetOpt opt({"tool"}, out);
  opt.RegisterFlag("h", "help", "", "Help", false);
  opt.RegisterSwitch("s", "source", "database", "Source", true);
  opt.PrintHelp();
  // Each entry ends its own line and is followed by an empty one, the last entry included.
  EXPECT_EQ(out.str(),
            "Arguments pris en charge par l'application : \r\n"
            " -h, -help\t[optional]\r\n\tHelp\r\n"
            "\r\n"
            " -s, -source\r\n\tSource\r\n"
            "\r\n");
}

TEST(GetOptErrorTest, StateErrorIsAGetOptErrorButDuplicatesAreNot) {
  ParserFixture lone_dash({"-"}, true);
  // EXPECT_THROW accepts derived types, so this passes for the EGetOptErrorState that a lone dash
  // raises and proves one handler is enough for both.
  EXPECT_THROW(lone_dash.opt().Parse(), EGetOptError);

  ParserFixture twice({"-v", "-verbose"}, false);
  try {
    // Parse is called directly because Run would swallow the exception. Both words name the same
    // option, so the second one is the duplicate.
    twice.opt().Parse();
    FAIL() << "no error";
  } catch (const EGetOptError&) {
    FAIL() << "a duplicate is not a parse error";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "Doublons non autorisés");
  }
}

}  // namespace
}  // namespace tandelo
