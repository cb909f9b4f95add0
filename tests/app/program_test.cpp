/*
 * Drives the program entry, RunProgram, in process and checks its exact output, its exit status
 * and the settings it hands to the run, without touching a database. Each test passes a command
 * line to Call, which supplies a fake environment lookup and a fake run, then returns everything
 * observed in an Outcome. The expected answers are built from the constants and small formatters
 * at the top, so a change of wording in the program must be matched there. Taken together, the
 * cases also fix an order of work: parsing, help, missing parameters, conflicts, warnings,
 * building the settings, the run, and last the exit status.
 */
#include "app/program.h"

#include <csignal>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "clone/interruption.h"
#include "tests/support/test_support.h"

namespace tandelo {
namespace {

// The seventeen original options keep their text; later ones follow them.
const std::string kOriginalSyntax =
    "Syntaxe : tandelo [-h <>] [-v <>] [-po <>] [-d <file>] [-ps <page size>] "
    "-s <database> [-su <user>] [-sp <password>] -t <database> [-tu <user>] "
    "[-tp <password>] [-c <charset>] [-mc <charset>] [-u <user>] "
    "[-p <password>] [-f <>] [-ci <number>]";
// The leading space joins this text to the closing bracket of the original syntax, which has no
// trailing blank. The order of the entries matters, because the whole line is compared byte for
// byte in each answer that ends with it.
const std::string kAddedSyntax =
    " [-fr <number>] [-spf <file>] [-tpf <file>] [-pf <file>] [-e <>] [-z <>] [-m <>] "
    "[-sd <pattern>] [-x <file>] [-cmp <>] [-vr <>] [-se <charset>] [-rr <route>] "
    "[-ss <database>] [-nc <>]";
// Ends with its own line end, so whatever is appended starts on a new line. Constants of one
// source file are initialized from top to bottom, so this one must stay below its two halves and
// above the constants that append it.
const std::string kSyntax = kOriginalSyntax + kAddedSyntax + "\r\n";

// Each entry has one shape: a space, the short and long names, a tab and [optional] unless the
// option is required, a line end, a tab and the description, then a blank line. Only -s and -t
// lack the [optional] mark. The text is compared as a whole, so spelling, tabs and carriage
// returns all count.
const std::string kOriginalHelp =
    "Arguments pris en charge par l'application : \r\n"
    " -h, -help\t[optional]\r\n\tShow this help message\r\n\r\n"
    " -v, -verbose\t[optional]\r\n\tShow details\r\n\r\n"
    " -po, -pump-only\t[optional]\r\n\tPump data only from source database "
    "into target database (source database and target database must chare "
    "the same metadata structure)\r\n\r\n"
    " -d, -dump\t[optional]\r\n\tDump SQL script into file\r\n\r\n"
    " -ps, -page-size\t[optional]\r\n\tOverrides target database page size\r\n\r\n"
    " -s, -source\r\n\tSource database connection string\r\n\r\n"
    " -su, -source-user\t[optional]\r\n\tSource database user name\r\n\r\n"
    " -sp, -source-password\t[optional]\r\n\tSource database password\r\n\r\n"
    // The one original entry that changed: the target is needed for a copy only.
    " -t, -target\r\n\tTarget database connection string (needed for a copy, not "
    "for a script alone)\r\n\r\n"
    " -tu, -target-user\t[optional]\r\n\tTarget database user name\r\n\r\n"
    " -tp, -target-password\t[optional]\r\n\tTarget database password\r\n\r\n"
    " -c, -charset\t[optional]\r\n\tCharacter set for data transfer\r\n\r\n"
    " -mc, -metadata-charset\t[optional]\r\n\tCharacter set used to access "
    "source database metadata\r\n\r\n"
    " -u, -user\t[optional]\r\n\tSource and target databases user name\r\n\r\n"
    " -p, -password\t[optional]\r\n\tSource and target databases password\r\n\r\n"
    " -f, -failsafe\t[optional]\r\n\tCommit transaction every record (same as "
    "using -ci 1)\r\n\r\n"
    " -ci, -commit-interval\t[optional]\r\n\tCommit transaction every <number> "
    "record\r\n\r\n";
// Follows the original entries in the same shape and in the order of the added syntax. The default
// of 100 stated for -fr is also checked as a value, in the minimal command line of the settings
// test.
const std::string kAddedHelp =
    " -fr, -failed-rows\t[optional]\r\n\tStop copying a table after <number> failed "
    "records (default 100)\r\n\r\n"
    " -spf, -source-password-file\t[optional]\r\n\tRead the source database password "
    "from the first line of file\r\n\r\n"
    " -tpf, -target-password-file\t[optional]\r\n\tRead the target database password "
    "from the first line of file\r\n\r\n"
    " -pf, -password-file\t[optional]\r\n\tRead the source and target databases "
    "password from the first line of file\r\n\r\n"
    " -e, -empty\t[optional]\r\n\tEmpty the target database tables before pumping "
    "data (with -po)\r\n\r\n"
    " -z, -version\t[optional]\r\n\tShow the version of the program and of the "
    "Firebird client library\r\n\r\n"
    " -m, -metadata-only\t[optional]\r\n\tCopy the metadata only, without any "
    "record (generators still get their values)\r\n\r\n"
    " -sd, -skip-data\t[optional]\r\n\tCopy no record of the tables whose name "
    "matches <pattern> (SQL SIMILAR TO, as the source server evaluates it)\r\n\r\n"
    " -x, -extract\t[optional]\r\n\tExtract the metadata into file as a script isql "
    "can run\r\n\r\n"
    " -cmp, -compare\t[optional]\r\n\tCompare the source and target databases, "
    "metadata and records, and change neither (each difference on standard error; "
    "-fr: differences shown per table)\r\n\r\n"
    " -vr, -verify-rows\t[optional]\r\n\tAfter the copy, compare every record of "
    "the target with the source\r\n\r\n"
    " -se, -source-encoding\t[optional]\r\n\tCharacter set the text of a source "
    "database of character set NONE is written in (with -c or -cmp)\r\n\r\n"
    " -rr, -rows-route\t[optional]\r\n\tHow the records go: engine (read from the "
    "source by the target's server) or client (through this program); default: engine "
    "where the target's server can read the source\r\n\r\n"
    " -ss, -server-source\t[optional]\r\n\tThe source database's connection string as "
    "the target's server sees it (for the engine route)\r\n\r\n"
    " -nc, -no-new-collations\t[optional]\r\n\tWith -c UTF8 (or -cmp): create no "
    "collation; text whose collation UTF8 has no namesake for keeps its character set, "
    "and the old default collation becomes UTF8's own\r\n\r\n";
// The blank line that ends the last original entry is what separates it from -fr, so the two
// halves need nothing between them.
const std::string kHelp = kOriginalHelp + kAddedHelp;

// The syntax already ends its line, so the extra line end leaves one blank line before the list of
// options.
const std::string kHelpAnswer = kSyntax + "\r\n" + kHelp;

// Puts the message on the same line as the fixed heading and the syntax directly below, with no
// blank line between. For "Option non supportée : -q" the first line reads "Error on command line
// Option non supportée : -q".
std::string CommandLineError(const std::string& message) {
  return "Error on command line " + message + "\r\n" + kSyntax;
}

// Gives the heading on one line, the detail on the next behind a single space, then a blank line.
// A notice that stops the program is followed by the syntax; one that only warns stands alone, so
// two warnings can follow each other directly.
std::string Notice(const std::string& heading, const std::string& detail) {
  return heading + "\r\n " + detail + "\r\n\r\n";
}

// The message names the short flags even when the command line used -user and -target-user. It
// also names both -tu and -su when only one of them was given, since the text is fixed.
const std::string kUserConflict =
    Notice("Conflict between parameters on command line:",
           "Flags -tu and -su cannot be used with -u") + kSyntax;
// Covers only a password typed with -sp or -tp beside -p. Password files beside -p have a
// different message, which the table below spells out.
const std::string kPasswordConflict =
    Notice("Conflict between parameters on command line:",
           "Flags -tp and -sp cannot be used with -p") + kSyntax;
// Has no syntax after it because the run still takes place. When the commit interval warning
// applies too, this one comes first, whatever the order of the options on the command line.
const std::string kPageSizeWarning =
    Notice("Useless flag on command line:",
           "The flag -ps (Page Size) will be ignored if -po (Pump Only Mode) is specified");
// A warning only: the interval given with -ci still reaches the settings next to the failsafe
// flag. The value is parsed all the same, so "-f -ci x" prints this notice and then stops on the
// bad number.
const std::string kCommitIntervalWarning =
    Notice("Useless flag on command line:",
           "The flag -ci (Commit Interval) will be ignored if -f (Failsafe Mode) is specified");
// The reverse of the page size warning: here it is the absence of -po that makes the flag useless,
// so "-e -po" is silent and "-e" alone in a copy warns.
const std::string kEmptyWarning =
    Notice("Useless flag on command line:",
           "The flag -e (Empty) will be ignored if -po (Pump Only Mode) is not specified");
// Tied to -c in a copy: "-se WIN1252" warns, and adding "-c UTF8" silences it.
const std::string kSourceEncodingWarning =
    Notice("Useless flag on command line:",
           "The flag -se (Source Encoding) will be ignored if -c (Charset) is not specified");
// Silent when either -c or -cmp is present, since a comparison refuses -c but still accepts -nc.
const std::string kNoNewCollationsWarning =
    Notice("Useless flag on command line:",
           "The flag -nc (No New Collations) will be ignored if -c (Charset) is not specified");

// One call of the program entry with a fake environment and a fake run.
struct Outcome {
  // Starts at a value that none of the tests expects, so it cannot pass for a status the program
  // returned.
  int status = -1;
  // Output and errors are kept apart because the summary of a quiet failed run belongs on standard
  // error alone, while notices and command line errors belong here.
  std::string out;
  std::string err;
  std::vector<CloneSettings> runs;      // settings of every run started
  std::vector<std::string> env_lookups;  // variables asked for, in order
};

// Picks what the fake run does once it has recorded its settings: return success, return the
// caller's failed outcome, throw an ordinary exception, or throw the interruption that carries a
// signal number. It has no effect on a command line that stops before the run.
enum class RunResult { kSucceeds, kFails, kRaises, kInterrupted };

// `failed` tells how a failing run ended; a raising one raises `raised`.
Outcome Call(std::vector<std::string> args,
             const std::map<std::string, std::string>& env = {},
             RunResult result = RunResult::kSucceeds,
             const std::string& raised = "", TRunOutcome failed = {}) {
  // RunProgram receives the program path as its first argument, as main does. Adding it here lets
  // the cases list options only, and the "no arguments" case still passes one element.
  args.insert(args.begin(), "/opt/tandelo/bin/tandelo");
  Outcome outcome;
  std::ostringstream out, err;
  outcome.status = RunProgram(
      args, out, err,
      [&](const char* name) -> std::optional<std::string> {
        // Recorded before the search, so a variable that is not set is listed as well. The tests
        // rely on this to see which lookups were made and in what order, whatever they found.
        outcome.env_lookups.push_back(name);
        auto it = env.find(name);
        // An absent variable gives no value at all, whereas one that is set but empty gives an
        // empty string. The environment test covers both and expects the same empty credentials.
        if (it == env.end()) return std::nullopt;
        return it->second;
      },
      [&](const CloneSettings& settings) {
        // Must come before the throws below, so that a run that raises or is interrupted still
        // counts as started. Tests of refused command lines depend on the list staying empty.
        outcome.runs.push_back(settings);
        if (result == RunResult::kRaises) throw std::runtime_error(raised);
        // The signal number travels with the exception and decides the exit status: SIGTERM is 15,
        // and 128 + 15 gives the 143 expected further down.
        if (result == RunResult::kInterrupted) throw EInterrupted(SIGTERM, raised);
        // The three values are success, the number of errors and the reason for an early end. A
        // failing run returns the caller's outcome instead, and when the caller gives none, the
        // default-constructed one is expected to count as a failure with status 1.
        if (result == RunResult::kSucceeds) return TRunOutcome{true, 0, ""};
        return failed;
      });
  // Read only after RunProgram has returned, so the text includes what it writes once the run is
  // over, such as an exception message or the failure summary.
  outcome.out = out.str();
  outcome.err = err.str();
  return outcome;
}

// One command line with the whole standard output and the status it must give. That no run was
// started is checked for each case by the loop, so it needs no field.
struct StopCase {
  const char* label;
  std::vector<std::string> args;
  std::string out;
  int status;
};

// Command lines that end before the run, with their exact answer.
TEST(ProgramCommandLineTest, StopsBeforeTheRunWithItsAnswer) {
  // Each missing switch has its own line, indented by two spaces, and a blank line precedes the
  // syntax. The cases where a single switch is missing write the same text with the other line
  // left out.
  const std::string kMissingBoth =
      "Missing parameters on command line:\r\n"
      "  -s <database>\r\n"
      "  -t <database>\r\n"
      "\r\n" + kSyntax;
  // Ends with the hyphen so that a case only appends the short name: adding "s" gives "-s". The
  // long form -source is reported under its short name too.
  const std::string kNoValue = "Vous devez fournir une valeur pour le paramètre -";
  // Several cases hold two mistakes to fix which answer wins. An unknown option beats -h, but -h
  // beats missing switches, conflicts and bad numbers, and a missing switch beats a conflict. A
  // value that spells an option is taken as that option: in "-s /t b", /t is read as -t, so -s is
  // left without a value. Flags in a conflict message follow a fixed order, not the one typed:
  // "-sd ... -failsafe ... -po" is still reported starting with -po.
  const std::vector<StopCase> cases = {
      {"no arguments", {}, kMissingBoth, 2},
      {"help alone", {"-h"}, kHelpAnswer, 0},
      {"help by slash", {"/h"}, kHelpAnswer, 0},
      {"help by long name", {"-help"}, kHelpAnswer, 0},
      {"help wins over missing and conflicts", {"-u", "a", "-su", "b", "-h"},
       kHelpAnswer, 0},
      {"help wins over a bad number", {"-h", "-ci", "abc"}, kHelpAnswer, 0},
      {"parse error wins over help", {"-h", "-q"},
       CommandLineError("Option non supportée : -q"), 2},
      {"double dash", {"--help"},
       CommandLineError("Option non supportée : --help"), 2},
      {"upper case", {"-H"}, CommandLineError("Option non supportée : -H"), 2},
      {"lone dash", {"-"}, CommandLineError("Option non supportée : -"), 2},
      {"lone slash", {"/"}, CommandLineError("Option non supportée : /"), 2},
      {"target switch last", {"-s", "a", "-t"},
       "Missing parameters on command line:\r\n  -t <database>\r\n\r\n" + kSyntax,
       2},
      {"switch then option", {"-s", "-t", "x"}, CommandLineError(kNoValue + "s"), 2},
      {"long switch then option", {"-source", "-t", "x"},
       CommandLineError(kNoValue + "s"), 2},
      {"flag twice", {"-v", "-v"}, CommandLineError("Doublons non autorisés"), 2},
      {"switch under both names", {"-s", "a", "-source", "b"},
       CommandLineError("Doublons non autorisés"), 2},
      {"bare word", {"-s", "a", "-t", "b", "word"},
       CommandLineError("Paramètre non reconnu word"), 2},
      {"empty argument ends the list before -v", {"a", "", "-v"},
       CommandLineError("Paramètre non reconnu a"), 2},
      {"a script needs a source", {"-d", "schema.sql"},
       "Missing parameters on command line:\r\n  -s <database>\r\n\r\n" + kSyntax, 2},
      {"a copy needs a target", {"-s", "a", "-m"},
       "Missing parameters on command line:\r\n  -t <database>\r\n\r\n" + kSyntax, 2},
      {"missing wins over a conflict", {"-s", "a", "-u", "x", "-su", "y"},
       "Missing parameters on command line:\r\n  -t <database>\r\n\r\n" + kSyntax,
       2},
      {"-u with -su", {"-s", "a", "-t", "b", "-u", "x", "-su", "y"},
       kUserConflict, 2},
      {"-user with -target-user",
       {"-s", "a", "-t", "b", "-user", "x", "-target-user", "y"}, kUserConflict, 2},
      {"-p with -tp", {"-s", "a", "-t", "b", "-p", "x", "-tp", "y"},
       kPasswordConflict, 2},
      {"-p with -sp", {"-s", "a", "-t", "b", "-sp", "x", "-p", "y"},
       kPasswordConflict, 2},
      {"the -u conflict wins",
       {"-s", "a", "-t", "b", "-p", "x", "-sp", "y", "-u", "x", "-tu", "y"},
       kUserConflict, 2},
      {"commit interval not a number", {"-s", "a", "-t", "b", "-ci", "abc"},
       CommandLineError("''abc'' n'est pas une valeur entière valide"), 2},
      {"page size not a number", {"-s", "a", "-t", "b", "-ps", "x"},
       CommandLineError("''x'' n'est pas une valeur entière valide"), 2},
      {"commit interval 0", {"-s", "a", "-t", "b", "-ci", "0"},
       CommandLineError("The commit interval must not be 0"), 2},
      {"commit interval +0", {"-s", "a", "-t", "b", "-ci", "+0"},
       CommandLineError("The commit interval must not be 0"), 2},
      {"commit interval below 1", {"-s", "a", "-t", "b", "-ci", "-5"},
       CommandLineError("The commit interval (-ci) must be a whole number of at least 1, "
                        "not -5"),
       2},
      {"failed-row limit 0", {"-s", "a", "-t", "b", "-fr", "0"},
       CommandLineError("The failed record limit (-fr) must be a whole number of at least 1, "
                        "not 0"),
       2},
      {"failed-row limit not a number", {"-s", "a", "-t", "b", "-fr", "many"},
       CommandLineError("''many'' n'est pas une valeur entière valide"), 2},
      // Checked even where -po will ignore it: the value is wrong all the same.
      {"page size a server cannot create", {"-s", "a", "-t", "b", "-ps", "1024"},
       CommandLineError("The page size (-ps) must be 4096, 8192, 16384 or 32768, not 1024"), 2},
      {"page size 0", {"-s", "a", "-t", "b", "-po", "-ps", "0"},
       kPageSizeWarning +
           CommandLineError("The page size (-ps) must be 4096, 8192, 16384 or 32768, not 0"),
       2},
      {"page size 65536", {"-s", "a", "-t", "b", "-ps", "65536"},
       CommandLineError("The page size (-ps) must be 4096, 8192, 16384 or 32768, not 65536"), 2},
      {"unknown data character set", {"-s", "a", "-t", "b", "-c", "UTF-8"},
       CommandLineError("CharacterSet UTF-8 not found."), 2},
      {"unknown metadata character set", {"-s", "a", "-t", "b", "-mc", "LATIN1"},
       CommandLineError("CharacterSet LATIN1 not found."), 2},
      {"script switch without its value", {"-s", "a", "-t", "b", "-d"},
       CommandLineError(kNoValue + "d"), 2},
      {"page size switch without its value", {"-s", "a", "-t", "b", "-ps"},
       CommandLineError(kNoValue + "ps"), 2},
      {"-pf with -p", {"-s", "a", "-t", "b", "-pf", "f", "-p", "x"},
       Notice("Conflict between parameters on command line:",
              "Flags -p, -sp, -tp, -spf and -tpf cannot be used with -pf") + kSyntax,
       2},
      {"-pf with -spf", {"-s", "a", "-t", "b", "-spf", "f", "-pf", "g"},
       Notice("Conflict between parameters on command line:",
              "Flags -p, -sp, -tp, -spf and -tpf cannot be used with -pf") + kSyntax,
       2},
      {"-p with -tpf", {"-s", "a", "-t", "b", "-p", "x", "-tpf", "f"},
       Notice("Conflict between parameters on command line:",
              "Flags -tpf and -spf cannot be used with -p") + kSyntax,
       2},
      {"-sp with -spf", {"-s", "a", "-t", "b", "-sp", "x", "-spf", "f"},
       Notice("Conflict between parameters on command line:",
              "Flags -sp and -spf cannot be used together") + kSyntax,
       2},
      {"-tp with -tpf", {"-s", "a", "-t", "b", "-tpf", "f", "-tp", "x"},
       Notice("Conflict between parameters on command line:",
              "Flags -tp and -tpf cannot be used together") + kSyntax,
       2},
      {"password file that does not exist",
       {"-s", "a", "-t", "b", "-pf", "/nonexistent/tandelo-password"},
       CommandLineError("Cannot read the password file /nonexistent/tandelo-password"), 2},
      {"absolute path that names an option", {"-s", "/t", "b"},
       CommandLineError(kNoValue + "s"), 2},
      // A script alone copies nothing, so the options that only shape a
      // copy are refused there, under either name.
      {"-m with a script alone", {"-s", "a", "-d", "schema.sql", "-m"},
       Notice("Conflict between parameters on command line:",
              "Flag -m cannot be used without -t") + kSyntax,
       2},
      {"copy-only options with the isql script alone",
       {"-sd", "LOG", "-x", "schema.sql", "-failsafe", "-s", "a", "-po", "-e", "-ci", "9", "-fr",
        "3"},
       Notice("Conflict between parameters on command line:",
              "Flags -po, -ci, -f, -fr, -e and -sd cannot be used without -t") + kSyntax,
       2},
      // Compare mode reads both databases and writes nothing, so what only
      // shapes a copy or a script is refused with it.
      {"copy options with -cmp",
       {"-s", "a", "-t", "b", "-cmp", "-po", "-d", "f", "-x", "g", "-ps", "8192", "-e",
        "-verify-rows"},
       Notice("Conflict between parameters on command line:",
              "Flags -po, -d, -x, -ps, -e and -vr cannot be used with -cmp") + kSyntax,
       2},
      {"data character sets with -compare",
       {"-compare", "-s", "a", "-t", "b", "-c", "UTF8", "-mc", "UTF8", "-m", "-sd", "L", "-f",
        "-ci", "5", "-se", "WIN1252"},
       Notice("Conflict between parameters on command line:",
              "Flags -m, -sd, -f, -ci, -c and -mc cannot be used with -cmp") + kSyntax,
       2},
      {"-cmp without a target", {"-s", "a", "-cmp"},
       "Missing parameters on command line:\r\n  -t <database>\r\n\r\n" + kSyntax, 2},
      {"-vr with a script alone", {"-s", "a", "-d", "schema.sql", "-vr"},
       Notice("Conflict between parameters on command line:",
              "Flag -vr cannot be used without -t") + kSyntax,
       2},
      // Warnings come before the settings are built, so they stay in front.
      {"warning then a bad number", {"-s", "a", "-t", "b", "-f", "-ci", "x"},
       kCommitIntervalWarning +
           CommandLineError("''x'' n'est pas une valeur entière valide"),
       2},
  };
  for (const StopCase& c : cases) {
    // The cases share the assertions below, so a failure would otherwise not tell which command
    // line caused it.
    SCOPED_TRACE(c.label);
    Outcome outcome = Call(c.args);
    EXPECT_EQ(outcome.out, c.out);
    EXPECT_EQ(outcome.status, c.status);
    // Proves that the answer came before any work on a database: a refused command line must not
    // have started the run, and neither may a request for help.
    EXPECT_TRUE(outcome.runs.empty());
  }
}

// Follows options from the command line into the fields of CloneSettings. Distinct values are used
// for the two sides, such as alice and bob, so that a mix-up of source and target would show.
// Later parts cover comparison and verification, values that look like options, the empty argument
// and the defaults.
TEST(ProgramSettingsTest, EveryOptionReachesTheRunSettings) {
  // Kept for the minimal command line at the end, which compares against a fresh object instead of
  // repeating the values of the page size and the commit interval.
  const CloneSettings defaults;
  struct Case {
    const char* label;
    std::vector<std::string> args;
  };
  // The same command line under short and long names, in another order.
  for (const Case& c : std::vector<Case>{
           {"short names",
            {"-v", "-po", "-d", "dump.sql", "-ps", "16384", "-s", "host/3050:/src.fdb",
             "-su", "alice", "-sp", "pa", "-t", "/data/dst.fdb", "-tu", "bob",
             "-tp", "pb", "-c", "WIN1252", "-mc", "UTF8", "-f", "-ci", "250", "-fr", "7", "-e"}},
           {"long names",
            {"-failed-rows", "7", "/commit-interval", "250", "-failsafe", "-metadata-charset", "UTF8",
             "-charset", "WIN1252", "-target-password", "pb", "-target-user",
             "bob", "-target", "/data/dst.fdb", "-source-password", "pa",
             "-source-user", "alice", "-source", "host/3050:/src.fdb", "-page-size",
             "16384", "-dump", "dump.sql", "-pump-only", "-verbose", "-empty"}}}) {
    SCOPED_TRACE(c.label);
    // The environment holds a user and a password on purpose: if a value on the command line were
    // lost or overridden, "env" or "envpw" would appear in its place.
    Outcome outcome = Call(c.args, {{"ISC_USER", "env"}, {"ISC_PASSWORD", "envpw"}});
    // The long form gives the commit interval before the page size, yet the output is the same for
    // both, so the order of the warnings does not depend on the order typed.
    EXPECT_EQ(outcome.out, kPageSizeWarning + kCommitIntervalWarning);
    EXPECT_EQ(outcome.status, 0);
    ASSERT_EQ(outcome.runs.size(), 1u);
    const CloneSettings& s = outcome.runs[0];
    EXPECT_EQ(s.SourceDatabase.ConnectionString, "host/3050:/src.fdb");
    EXPECT_EQ(s.SourceDatabase.Username, "alice");
    EXPECT_EQ(s.SourceDatabase.Password, "pa");
    EXPECT_EQ(s.TargetDatabase.ConnectionString, "/data/dst.fdb");
    EXPECT_EQ(s.TargetDatabase.Username, "bob");
    EXPECT_EQ(s.TargetDatabase.Password, "pb");
    // The page size is announced as ignored because of -po but is still passed on, so the code
    // that receives the settings must give PumpOnly precedence.
    EXPECT_EQ(s.PageSize, 16384);
    EXPECT_EQ(s.Charset, "WIN1252");
    EXPECT_EQ(s.MetadataCharset, "UTF8");
    EXPECT_TRUE(s.Verbose);
    EXPECT_TRUE(s.PumpOnly);
    EXPECT_TRUE(s.Failsafe);
    EXPECT_TRUE(s.EmptyTarget);
    // Likewise kept at 250 although Failsafe is set. The command line does not turn failsafe mode
    // into an interval of 1; both values arrive as typed.
    EXPECT_EQ(s.CommitInterval, 250);
    EXPECT_EQ(s.DumpFile, "dump.sql");
    EXPECT_EQ(s.FailedRowLimit, 7);
    // Nothing was left empty, so the environment was not consulted.
    EXPECT_TRUE(outcome.env_lookups.empty());
  }

  // -fr and -v are accepted with a comparison, unlike the options that shape a copy. Both name
  // forms are tried, with -cmp at a different place in each.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-s", "a", "-t", "b", "-cmp", "-fr", "3", "-v"},
        std::vector<std::string>{"-verbose", "-failed-rows", "3", "-compare", "-source", "a",
                                 "-target", "b"}}) {
    Outcome compare = Call(args);
    EXPECT_EQ(compare.out, "");
    ASSERT_EQ(compare.runs.size(), 1u);
    EXPECT_TRUE(compare.runs[0].Compare);
    // Comparing and verifying are separate settings: -cmp does not imply -vr, and the check after
    // the next call shows the reverse.
    EXPECT_FALSE(compare.runs[0].VerifyRows);
    EXPECT_EQ(compare.runs[0].FailedRowLimit, 3);
  }
  Outcome verify = Call({"-s", "a", "-t", "b", "-verify-rows"});
  ASSERT_EQ(verify.runs.size(), 1u);
  EXPECT_TRUE(verify.runs[0].VerifyRows);
  EXPECT_FALSE(verify.runs[0].Compare);
  EXPECT_FALSE(verify.runs[0].NoNewCollations);
  Outcome kept = Call({"-s", "a", "-t", "b", "-c", "UTF8", "-no-new-collations"});
  ASSERT_EQ(kept.runs.size(), 1u);
  EXPECT_TRUE(kept.runs[0].NoNewCollations);

  // Values may begin with a prefix character when they name no option.
  Outcome prefixed = Call({"-s", "/data/app.fdb", "-t", "/data/copy.fdb", "-p",
                           "-secret", "-ci", "+5", "-ps", "+8192"});
  // "/data/app.fdb" begins with a slash and "-secret" with a hyphen, but neither spells an option,
  // so both are taken as values. Contrast "/t" in the table above, which does name one.
  ASSERT_EQ(prefixed.runs.size(), 1u);
  EXPECT_EQ(prefixed.runs[0].SourceDatabase.ConnectionString, "/data/app.fdb");
  EXPECT_EQ(prefixed.runs[0].TargetDatabase.ConnectionString, "/data/copy.fdb");
  EXPECT_EQ(prefixed.runs[0].SourceDatabase.Password, "-secret");
  // The single -p fills both sides, so the same text is expected here as for the source.
  EXPECT_EQ(prefixed.runs[0].TargetDatabase.Password, "-secret");
  // A leading plus sign is accepted in numbers: "+5" becomes 5 and "+8192" becomes 8192, which
  // then passes the check against the allowed page sizes.
  EXPECT_EQ(prefixed.runs[0].CommitInterval, 5);
  EXPECT_EQ(prefixed.runs[0].PageSize, 8192);

  // 32 KiB pages pass the command line; the run asks the target's server.
  Outcome large_pages = Call({"-s", "a", "-t", "b", "-ps", "32768"});
  ASSERT_EQ(large_pages.runs.size(), 1u);
  EXPECT_EQ(large_pages.runs[0].PageSize, 32768);
  EXPECT_EQ(large_pages.out, "");

  // An empty argument ends the command line: what follows is never read.
  Outcome cut = Call({"-s", "a", "-t", "b", "", "-x", "-v"});
  // Had parsing gone on, "-x" followed by "-v" would have been refused for want of a value. A
  // started run, Verbose left false and no output show that it stopped at the empty argument.
  ASSERT_EQ(cut.runs.size(), 1u);
  EXPECT_FALSE(cut.runs[0].Verbose);
  EXPECT_EQ(cut.out, "");

  // The least a run needs: everything else keeps its default.
  Outcome minimal = Call({"-s", "a", "-t", "b"});
  ASSERT_EQ(minimal.runs.size(), 1u);
  const CloneSettings& s = minimal.runs[0];
  EXPECT_EQ(s.PageSize, defaults.PageSize);
  EXPECT_EQ(s.CommitInterval, defaults.CommitInterval);
  EXPECT_EQ(s.Charset, "");
  EXPECT_EQ(s.MetadataCharset, "");
  EXPECT_EQ(s.DumpFile, "");
  // Written as a number and not taken from the defaults object, because the help text promises 100
  // to the user.
  EXPECT_EQ(s.FailedRowLimit, 100);
  EXPECT_FALSE(s.Verbose || s.PumpOnly || s.Failsafe || s.EmptyTarget || s.MetadataOnly);
  EXPECT_EQ(s.SkipDataPattern, "");
  EXPECT_EQ(minimal.out, "");
}

// Checks -m and -sd under both names, then the one combination with -m that leaves nothing to do.
TEST(ProgramSettingsTest, SchemaOnlyAndSkippedTablesReachTheRunSettings) {
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"-s", "a", "-t", "b", "-m", "-sd", "LOG|AUDIT_%"},
           {"-skip-data", "LOG|AUDIT_%", "-metadata-only", "-target", "b", "-source", "a"}}) {
    Outcome outcome = Call(args);
    EXPECT_EQ(outcome.out, "");
    ASSERT_EQ(outcome.runs.size(), 1u);
    EXPECT_TRUE(outcome.runs[0].MetadataOnly);
    // The pattern arrives unchanged, bar and underscore included. The help says the source server
    // evaluates it, so the command line must neither split nor interpret it.
    EXPECT_EQ(outcome.runs[0].SkipDataPattern, "LOG|AUDIT_%");
  }
  // A copy of rows only that copies no rows is refused.
  Outcome refused = Call({"-s", "a", "-t", "b", "-po", "-m"});
  // Each flag is valid alone, so this is reported as a conflict, with the syntax after it and
  // status 2, and not as a useless flag that lets the run go on.
  EXPECT_EQ(refused.out, Notice("Conflict between parameters on command line:",
                                "Flags -m and -po cannot be used together") +
                             kSyntax);
  EXPECT_EQ(refused.status, 2);
  EXPECT_TRUE(refused.runs.empty());
}

// The route is turned from its word into a TRowsRoute value, while the server's view of the source
// is passed on as text. Leaving out -rr gives kAutomatic, which is a choice of its own and not the
// same as typing either word.
TEST(ProgramSettingsTest, TheRowsRouteReachesTheRunSettings) {
  struct Case {
    std::vector<std::string> args;
    TRowsRoute route;
    std::string server_source;
  };
  for (const Case& c : std::vector<Case>{
           {{"-s", "a", "-t", "b"}, TRowsRoute::kAutomatic, ""},
           {{"-s", "a", "-t", "b", "-rr", "engine", "-ss", "db1:/x.fdb"}, TRowsRoute::kEngine,
            "db1:/x.fdb"},
           {{"-rows-route", "client", "-s", "a", "-t", "b"}, TRowsRoute::kClient, ""}}) {
    const Outcome outcome = Call(c.args);
    EXPECT_EQ(outcome.out, "");
    ASSERT_EQ(outcome.runs.size(), 1u);
    EXPECT_EQ(outcome.runs[0].RowsRoute, c.route);
    EXPECT_EQ(outcome.runs[0].SourceForServer, c.server_source);
  }
  const Outcome refused = Call({"-s", "a", "-t", "b", "-rr", "server"});
  // The refused word is repeated at the end of the message. The heading is the one
  // CommandLineError writes, here spelled out in full.
  EXPECT_EQ(refused.out, "Error on command line The rows route (-rr) must be engine or client, "
                         "not server\r\n" + kSyntax);
  EXPECT_EQ(refused.status, 2);
  EXPECT_TRUE(refused.runs.empty());
}

// With -d or -x the target may be left out, because the source alone is enough to write a script.
// The refusal of copy-only options in that mode is covered by the table of stopped command lines.
TEST(ProgramSettingsTest, AScriptAloneNeedsNoTarget) {
  Outcome dump = Call({"-s", "a", "-d", "schema.sql"});
  EXPECT_EQ(dump.out, "");
  EXPECT_EQ(dump.status, 0);
  ASSERT_EQ(dump.runs.size(), 1u);
  EXPECT_EQ(dump.runs[0].DumpFile, "schema.sql");
  // An empty connection string is how the settings express that there is no target; no separate
  // flag is checked here.
  EXPECT_EQ(dump.runs[0].TargetDatabase.ConnectionString, "");

  Outcome extract = Call({"-extract", "schema-isql.sql", "-s", "a"});
  EXPECT_EQ(extract.out, "");
  ASSERT_EQ(extract.runs.size(), 1u);
  EXPECT_EQ(extract.runs[0].ExtractFile, "schema-isql.sql");
  // The two kinds of script have separate fields. Asking for the isql script must not fill the
  // file name of the other one, or the run would be told to write both.
  EXPECT_EQ(extract.runs[0].DumpFile, "");
  EXPECT_EQ(extract.runs[0].TargetDatabase.ConnectionString, "");

  // The page size and the data character set shape the isql script's header.
  Outcome shaped = Call({"-s", "a", "-x", "schema.sql", "-ps", "16384", "-c", "UTF8"});
  // -ps and -c are accepted without -t and give no warning, unlike -po, -ci, -f, -fr, -e and -sd,
  // which are refused there.
  EXPECT_EQ(shaped.out, "");
  ASSERT_EQ(shaped.runs.size(), 1u);
  EXPECT_EQ(shaped.runs[0].PageSize, 16384);
  EXPECT_EQ(shaped.runs[0].Charset, "UTF8");
}

// Pairs command lines that warn with close variants that must stay silent, and requires exactly
// one run with status 0 in each case. The exact comparison of the output also catches an
// additional warning.
TEST(ProgramSettingsTest, WarningsDoNotStopTheRun) {
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  for (const Case& c : std::vector<Case>{
           {{"-s", "a", "-t", "b", "-po", "-ps", "8192"}, kPageSizeWarning},
           {{"-s", "a", "-t", "b", "-f", "-ci", "5"}, kCommitIntervalWarning},
           {{"-ci", "5", "-f", "-ps", "8192", "-po", "-s", "a", "-t", "b"},
            kPageSizeWarning + kCommitIntervalWarning},
           // Each warning needs both of its options.
           {{"-s", "a", "-t", "b", "-ps", "8192", "-f"}, ""},
           {{"-s", "a", "-t", "b", "-po", "-ci", "5"}, ""},
           {{"-s", "a", "-t", "b", "-e"}, kEmptyWarning},
           {{"-s", "a", "-t", "b", "-empty", "-po"}, ""},
           {{"-s", "a", "-t", "b", "-se", "WIN1252"}, kSourceEncodingWarning},
           {{"-s", "a", "-t", "b", "-c", "UTF8", "-se", "WIN1252"}, ""},
           {{"-s", "a", "-t", "b", "-nc"}, kNoNewCollationsWarning},
           {{"-s", "a", "-t", "b", "-c", "UTF8", "-nc"}, ""},
           {{"-s", "a", "-t", "b", "-cmp", "-nc"}, ""},
       }) {
    // The last argument serves as the label. It is not unique among the cases, so a failure may
    // need the printed output as well to tell which one it was.
    SCOPED_TRACE(c.args.back());
    Outcome outcome = Call(c.args);
    EXPECT_EQ(outcome.out, c.out);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.runs.size(), 1u);
  }
}

// Checks which credentials are filled from the environment and also which variables are asked for,
// in order. Each field left empty by the command line causes its own lookup; a field already set
// causes none.
TEST(ProgramSettingsTest, EmptyUsersAndPasswordsComeFromTheEnvironment) {
  struct Case {
    const char* label;
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    std::string source_user, source_password, target_user, target_password;
    std::vector<std::string> lookups;
  };
  const std::vector<std::string> kBoth = {"-s", "a", "-t", "b"};
  // Puts the required switches in front of the options under test. The reference to kBoth is valid
  // because the lambda is used only inside this test.
  auto with = [&kBoth](std::vector<std::string> extra) {
    extra.insert(extra.begin(), kBoth.begin(), kBoth.end());
    return extra;
  };
  // The order is source user, source password, target user, target password. Each variable appears
  // twice because the two sides are looked up separately.
  const std::vector<std::string> kAllLookups = {"ISC_USER", "ISC_PASSWORD",
                                                "ISC_USER", "ISC_PASSWORD"};
  // Take "only -su": the source user is set, so the lookups are the source password, the target
  // user and the target password, and the target user becomes U while the source keeps alice. With
  // -u both users are set, which leaves two lookups of ISC_PASSWORD. These find nothing, so both
  // passwords stay empty and the run still starts.
  const std::vector<Case> cases = {
      {"nothing set", kBoth, {}, "", "", "", "", kAllLookups},
      {"both variables", kBoth, {{"ISC_USER", "U"}, {"ISC_PASSWORD", "P"}},
       "U", "P", "U", "P", kAllLookups},
      {"only -su", with({"-su", "alice"}), {{"ISC_USER", "U"}},
       "alice", "", "U", "", {"ISC_PASSWORD", "ISC_USER", "ISC_PASSWORD"}},
      {"only -tp", with({"-tp", "pb"}), {{"ISC_PASSWORD", "P"}},
       "", "P", "", "pb", {"ISC_USER", "ISC_PASSWORD", "ISC_USER"}},
      {"-u is never replaced", with({"-u", "alice"}), {{"ISC_USER", "U"}},
       "alice", "", "alice", "", {"ISC_PASSWORD", "ISC_PASSWORD"}},
      {"-p is never replaced", with({"-p", "pw"}), {{"ISC_PASSWORD", "P"}},
       "", "pw", "", "pw", {"ISC_USER", "ISC_USER"}},
      {"a set but empty variable", kBoth, {{"ISC_USER", ""}},
       "", "", "", "", kAllLookups},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Outcome outcome = Call(c.args, c.env);
    ASSERT_EQ(outcome.runs.size(), 1u);
    const CloneSettings& s = outcome.runs[0];
    EXPECT_EQ(s.SourceDatabase.Username, c.source_user);
    EXPECT_EQ(s.SourceDatabase.Password, c.source_password);
    EXPECT_EQ(s.TargetDatabase.Username, c.target_user);
    EXPECT_EQ(s.TargetDatabase.Password, c.target_password);
    EXPECT_EQ(outcome.env_lookups, c.lookups);
  }
}

// Status 0 means success and 1 a run that failed or raised; the 2 seen in other tests is for a
// refused command line. Callers such as scripts can therefore tell a bad call from a failed copy.
TEST(ProgramRunTest, TheRunDecidesTheExitStatus) {
  const std::vector<std::string> args = {"-s", "a", "-t", "b"};

  Outcome succeeded = Call(args, {}, RunResult::kSucceeds);
  EXPECT_EQ(succeeded.status, 0);
  EXPECT_EQ(succeeded.out, "");

  Outcome failed = Call(args, {}, RunResult::kFails);
  EXPECT_EQ(failed.status, 1);
  // A failure returned as an outcome adds nothing to standard output. Only a raised message is
  // printed there, as the next case shows.
  EXPECT_EQ(failed.out, "");

  // The message alone, nothing added but the line end, even over lines.
  Outcome raised = Call(args, {}, RunResult::kRaises,
                        "I/O error during \"open\" operation\r\nError Code: 335544344");
  EXPECT_EQ(raised.status, 1);
  EXPECT_EQ(raised.out, "I/O error during \"open\" operation\r\nError Code: 335544344\r\n");
  // One entry shows that the run was started and not tried again after the exception.
  EXPECT_EQ(raised.runs.size(), 1u);
}

// Covers how a password is cut from a file and how it combines with the other sources: a side with
// neither a file nor an option falls back to the environment.
TEST(ProgramSettingsTest, PasswordsCanComeFromFiles) {
  test::TempDir dir;
  // Binary mode keeps "\r\n" and "\n" as written on any platform. The stream is a temporary that
  // closes at the end of its statement, so the content is on disk before the path is returned and
  // read by the program.
  auto write = [&dir](const std::string& name, const std::string& text) {
    std::ofstream(dir.File(name), std::ios::binary) << text;
    return dir.File(name);
  };
  // The space inside must survive; only the line end is removed, which gives "s3cr et".
  const std::string both = write("both", "s3cr et\n");
  // Both characters of the line end must go: a leftover carriage return would make the password
  // differ from "from file". The second line must not be read into it.
  const std::string source = write("source", "from file\r\nsecond line\n");
  // Two edges in one file: the text ends without a line end, and it starts with a hyphen. Text
  // from a file is not parsed as an argument, so it cannot be mistaken for an option.
  const std::string target = write("target", "-no line end");
  const std::string empty = write("empty", "\nsecond line\n");
  // With -spf alone, the source takes its file's text and the target takes "env". This shows that
  // a file for one side does not switch off the fallback for the other.
  const std::map<std::string, std::string> env = {{"ISC_PASSWORD", "env"}};
  struct Case {
    const char* label;
    std::vector<std::string> args;
    std::string source_password, target_password;
  };
  for (const Case& c : std::vector<Case>{
           {"both sides", {"-pf", both}, "s3cr et", "s3cr et"},
           {"the source only", {"-spf", source}, "from file", "env"},
           {"the target, and the source on the command line",
            {"-target-password-file", target, "-sp", "pw"}, "pw", "-no line end"},
           {"one file for each side", {"-spf", source, "-tpf", target}, "from file",
            "-no line end"},
       }) {
    SCOPED_TRACE(c.label);
    std::vector<std::string> args = {"-s", "a", "-t", "b"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Outcome outcome = Call(args, env);
    EXPECT_EQ(outcome.out, "");
    ASSERT_EQ(outcome.runs.size(), 1u);
    EXPECT_EQ(outcome.runs[0].SourceDatabase.Password, c.source_password);
    EXPECT_EQ(outcome.runs[0].TargetDatabase.Password, c.target_password);
  }
  // A file whose first line is empty gives no password: refused, rather
  // than attaching without one or with the environment's.
  Outcome refused = Call({"-s", "a", "-t", "b", "-pf", empty}, env);
  EXPECT_EQ(refused.status, 2);
  // The message names the file, not its content. It is a command line error with status 2, so the
  // run does not start even though the environment has a password to offer.
  EXPECT_EQ(refused.out, CommandLineError("The password file " + empty + " holds no password"));
  EXPECT_TRUE(refused.runs.empty());
}

// An interruption is told apart from other exceptions by its status: 143 for SIGTERM instead of 1.
// Its message is printed on standard output like theirs, with only a line end added.
TEST(ProgramRunTest, AnInterruptedRunExitsWithTheSignalStatus) {
  Outcome outcome = Call({"-s", "a", "-t", "b"}, {}, RunResult::kInterrupted,
                         "Interrupted by SIGTERM during Create Tables (T). The unfinished "
                         "target database b was dropped.");
  EXPECT_EQ(outcome.status, 143);
  EXPECT_EQ(outcome.out,
            "Interrupted by SIGTERM during Create Tables (T). The unfinished target database b "
            "was dropped.\r\n");
}

// A quiet run that fails says so in one line on standard error; a verbose
// one has already told everything. Standard output is the same either way.
TEST(ProgramRunTest, AQuietFailedRunLeavesOneSummaryLine) {
  // A plain C string, which is why the cases wrap the text before it in std::string: adding two C
  // strings with + does not compile.
  constexpr const char* kDetails = "; run it again with -v for the details\r\n";
  struct Case {
    const char* label;
    RunResult result;
    TRunOutcome failed;
    std::string raised;
    std::string out;
    std::string quiet_err;
  };
  // The summary uses the reason when there is one and the error count otherwise: {false, 3, ""}
  // gives "with 3 error(s)", while {false, 2, "Impossible ..."} gives only the reason. A raised
  // message of several lines is cut at its first line end on standard error, so the error code
  // line appears on standard output alone.
  const std::vector<Case> cases = {
      {"errors counted", RunResult::kFails, {false, 3, ""}, "", "",
       std::string("The run failed with 3 error(s)") + kDetails},
      {"ended early", RunResult::kFails,
       {false, 0, "Cannot connect source database /data/missing.fdb"}, "", "",
       std::string("The run failed: Cannot connect source database /data/missing.fdb") +
           kDetails},
      {"ended early after errors", RunResult::kFails,
       {false, 2, "Impossible de supprimer la base de données cible /data/t.fdb"}, "", "",
       std::string("The run failed: Impossible de supprimer la base de données cible "
                   "/data/t.fdb") +
           kDetails},
      {"raised over lines", RunResult::kRaises, {}, "Connection lost\r\nError Code: 335544721",
       "Connection lost\r\nError Code: 335544721\r\n",
       std::string("The run failed: Connection lost") + kDetails},
      {"succeeded", RunResult::kSucceeds, {}, "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Outcome quiet = Call({"-s", "a", "-t", "b"}, {}, c.result, c.raised, c.failed);
    EXPECT_EQ(quiet.out, c.out);
    EXPECT_EQ(quiet.err, c.quiet_err);
    // The same case is run again with -v: the summary must vanish, while the output and the exit
    // status stay what they were in the quiet run.
    Outcome verbose = Call({"-s", "a", "-t", "b", "-v"}, {}, c.result, c.raised, c.failed);
    EXPECT_EQ(verbose.out, c.out);
    EXPECT_EQ(verbose.err, "");
    EXPECT_EQ(verbose.status, quiet.status);
  }
}

// A comparison has written each difference on standard error: no summary
// follows them. One that could not be made is summed up as any failed run.
TEST(ProgramRunTest, AComparisonThatFoundDifferencesAddsNoSummary) {
  // In a copy, the same outcome of 2 errors without a reason would give "The run failed with 2
  // error(s)". With -cmp it stays silent but still gives status 1, so differences can be detected
  // by status alone.
  Outcome differs = Call({"-s", "a", "-t", "b", "-cmp"}, {}, RunResult::kFails, "",
                         {false, 2, ""});
  EXPECT_EQ(differs.status, 1);
  EXPECT_EQ(differs.out, "");
  EXPECT_EQ(differs.err, "");
  // An exception means the comparison was not completed, so the usual summary with the hint to use
  // -v comes back even with -cmp.
  Outcome unreadable = Call({"-s", "a", "-t", "b", "-cmp"}, {}, RunResult::kRaises,
                            "Cannot attach b");
  EXPECT_EQ(unreadable.status, 1);
  EXPECT_EQ(unreadable.err,
            "The run failed: Cannot attach b; run it again with -v for the details\r\n");
}

// Runs command lines that carry a password through many different endings and searches standard
// output for it. Add a line here when a new message can quote an argument.
TEST(ProgramRunTest, PasswordsAreNeverWritten) {
  const std::string kSecret = "S3cr3t";
  // The lines end in different ways: missing switches, a conflict, a duplicate, help, bad numbers,
  // an unknown character set, a switch without its value, and runs that start. In some, the
  // password begins with a hyphen or slash, so the parser has to decide whether it is an option,
  // which is where an error message would be most likely to repeat it.
  const std::vector<std::vector<std::string>> command_lines = {
      {"-p", kSecret},
      {"-s", "a", "-p", kSecret},
      {"-s", "a", "-t", "b", "-sp", kSecret, "-p", kSecret},
      {"-s", "a", "-t", "b", "-p", kSecret, "-p", kSecret},
      {"-s", "a", "-t", "b", "-tp", "-" + kSecret},
      {"-s", "a", "-t", "b", "-sp", "/" + kSecret},
      {"-s", "a", "-t", "b", "-password", "--" + kSecret, "-x"},
      {"-s", "a", "-t", "b", "-p", kSecret, "-u"},
      {"-h", "-p", kSecret},
      {"-s", "a", "-t", "b", "-p", kSecret, "-ci", "0"},
      {"-s", "a", "-t", "b", "-tp", kSecret, "-ps", "x"},
      {"-s", "a", "-t", "b", "-sp", kSecret, "-ps", "512"},
      {"-s", "a", "-t", "b", "-p", kSecret, "-c", "NOSUCH"},
      {"-s", "a", "-t", "b", "-p", kSecret, "-d"},
  };
  for (const auto& args : command_lines) {
    SCOPED_TRACE(args.back());
    // The environment holds the same password, so a side left without one on the command line can
    // pick it up there, and that path is searched as well.
    Outcome outcome = Call(args, {{"ISC_PASSWORD", kSecret}});
    EXPECT_EQ(outcome.out.find(kSecret), std::string::npos) << outcome.out;
  }
}

}  // namespace
}  // namespace tandelo
