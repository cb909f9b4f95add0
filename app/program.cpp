#include "app/program.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <ostream>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "app/option_table.h"
#include "app/password_file.h"
#include "app/run_summary.h"
#include "app/whole_number.h"
#include "clone/interruption.h"
#include "db/character_set.h"
#include "db/client_version.h"
#include "getopt/get_opt.h"

namespace tandelo {
namespace {

constexpr std::string_view kEndOfLine = "\r\n";
constexpr std::string_view kCommandLineError = "Error on command line ";
constexpr std::string_view kMissing = "Missing parameters on command line:";
constexpr std::string_view kConflict =
    "Conflict between parameters on command line:";
constexpr std::string_view kUserConflict =
    "Flags -tu and -su cannot be used with -u";
constexpr std::string_view kPasswordConflict =
    "Flags -tp and -sp cannot be used with -p";
constexpr std::string_view kPasswordFileConflict =
    "Flags -p, -sp, -tp, -spf and -tpf cannot be used with -pf";
constexpr std::string_view kPasswordFilesConflict =
    "Flags -tpf and -spf cannot be used with -p";
constexpr std::string_view kSourcePasswordConflict =
    "Flags -sp and -spf cannot be used together";
constexpr std::string_view kTargetPasswordConflict =
    "Flags -tp and -tpf cannot be used together";
constexpr std::string_view kMetadataOnlyConflict =
    "Flags -m and -po cannot be used together";
constexpr std::string_view kUseless = "Useless flag on command line:";
constexpr std::string_view kPageSizeIgnored =
    "The flag -ps (Page Size) will be ignored if -po (Pump Only Mode) is "
    "specified";
constexpr std::string_view kCommitIntervalIgnored =
    "The flag -ci (Commit Interval) will be ignored if -f (Failsafe Mode) is "
    "specified";
constexpr std::string_view kEmptyIgnored =
    "The flag -e (Empty) will be ignored if -po (Pump Only Mode) is not "
    "specified";
constexpr std::string_view kSourceEncodingIgnored =
    "The flag -se (Source Encoding) will be ignored if -c (Charset) is not specified";
constexpr std::string_view kNoNewCollationsIgnored =
    "The flag -nc (No New Collations) will be ignored if -c (Charset) is not specified";
constexpr std::string_view kZeroCommitInterval =
    "The commit interval must not be 0";
// The page sizes a Firebird server creates databases with; 32768 needs
// Firebird 4 or later, which the run checks once it knows the target's server.
constexpr int32_t kPageSizes[] = {4096, 8192, 16384, 32768};
constexpr std::string_view kProgramVersion = TANDELO_VERSION;
constexpr std::string_view kUnknownRunError = "The run ended with an unknown error";

// The options given, by short name, with their values (empty for a flag).
using GivenOptions = std::map<std::string, std::string, std::less<>>;

void RegisterOptions(TGetOpt& opt) {
  for (const OptionEntry& entry : kOptions) {
    if (entry.is_switch)
      opt.RegisterSwitch(entry.short_name, entry.long_name, entry.value_name,
                         entry.description, entry.mandatory);
    else
      opt.RegisterFlag(entry.short_name, entry.long_name, entry.value_name,
                       entry.description, entry.mandatory);
  }
}

GivenOptions Given(const TGetOpt& opt) {
  GivenOptions given;
  for (const auto& [option, value] : opt.Parameters())
    given.emplace(option->Short, value);
  return given;
}

// The mandatory options the command line lacks. The target is mandatory for
// a copy only: a run that writes a script and nothing else does without it.
std::vector<POption> MissingOptions(TGetOpt& opt, const GivenOptions& given) {
  if (opt.Validate()) return {};
  std::vector<POption> missing = opt.Missing();
  if (given.contains("d") || given.contains("x"))
    std::erase_if(missing, [](POption option) { return option->Short == "t"; });
  return missing;
}

// "Flag -m cannot be used without -t", "Flags -po, -f and -m cannot ...".
std::string FlagsConflict(const std::vector<std::string>& flags, std::string_view other) {
  std::string text = flags.size() == 1 ? "Flag " : "Flags ";
  for (size_t i = 0; i < flags.size(); ++i) {
    if (i > 0) text += i + 1 == flags.size() ? " and " : ", ";
    text += flags[i];
  }
  return text + " cannot be used " + std::string(other);
}

// A heading, one indented line that says why, and an empty line.
void WriteNotice(std::ostream& out, std::string_view heading,
                 std::string_view detail) {
  out << heading << kEndOfLine << ' ' << detail << kEndOfLine << kEndOfLine;
}

CloneSettings SettingsFrom(const GivenOptions& given) {
  CloneSettings settings;
  auto copy = [&given](std::string_view name, std::string& field) {
    if (auto it = given.find(name); it != given.end()) field = it->second;
  };
  copy("s", settings.SourceDatabase.ConnectionString);
  copy("su", settings.SourceDatabase.Username);
  copy("sp", settings.SourceDatabase.Password);
  copy("t", settings.TargetDatabase.ConnectionString);
  copy("tu", settings.TargetDatabase.Username);
  copy("tp", settings.TargetDatabase.Password);
  // The conflict checks let -u (and -p) through only without the per-side
  // options, so nothing is overwritten here.
  copy("u", settings.SourceDatabase.Username);
  copy("u", settings.TargetDatabase.Username);
  copy("p", settings.SourceDatabase.Password);
  copy("p", settings.TargetDatabase.Password);
  copy("c", settings.Charset);
  copy("mc", settings.MetadataCharset);
  copy("se", settings.SourceEncoding);
  copy("d", settings.DumpFile);
  settings.Verbose = given.contains("v");
  settings.PumpOnly = given.contains("po");
  settings.Failsafe = given.contains("f");
  settings.EmptyTarget = given.contains("e");
  settings.MetadataOnly = given.contains("m");
  settings.Compare = given.contains("cmp");
  settings.VerifyRows = given.contains("vr");
  settings.NoNewCollations = given.contains("nc");
  copy("sd", settings.SkipDataPattern);
  copy("x", settings.ExtractFile);
  copy("ss", settings.SourceForServer);
  if (auto it = given.find("rr"); it != given.end()) {
    if (it->second == "engine")
      settings.RowsRoute = TRowsRoute::kEngine;
    else if (it->second == "client")
      settings.RowsRoute = TRowsRoute::kClient;
    else
      throw std::runtime_error("The rows route (-rr) must be engine or client, not " +
                               it->second);
  }
  // Every value is checked here, before the run opens any database: a bad
  // one found later would come after an existing target was dropped.
  if (auto it = given.find("ps"); it != given.end()) {
    settings.PageSize = ToWholeNumber(it->second);
    if (std::find(std::begin(kPageSizes), std::end(kPageSizes), settings.PageSize) ==
        std::end(kPageSizes))
      throw std::runtime_error("The page size (-ps) must be 4096, 8192, 16384 or 32768, not " +
                               it->second);
  }
  if (auto it = given.find("ci"); it != given.end()) {
    settings.CommitInterval = ToWholeNumber(it->second);
    // The pump commits when the row count is a multiple of the interval:
    // 0 would divide by zero.
    if (settings.CommitInterval == 0)
      throw std::runtime_error(std::string(kZeroCommitInterval));
    if (settings.CommitInterval < 1)
      throw std::runtime_error(
          "The commit interval (-ci) must be a whole number of at least 1, not " + it->second);
  }
  if (auto it = given.find("fr"); it != given.end()) {
    settings.FailedRowLimit = ToWholeNumber(it->second);
    if (settings.FailedRowLimit < 1)
      throw std::runtime_error(
          "The failed record limit (-fr) must be a whole number of at least 1, not " +
          it->second);
  }
  // Raise "CharacterSet %s not found." for a name the program does not know.
  StrToCharacterSet(settings.Charset);
  StrToCharacterSet(settings.MetadataCharset);
  StrToCharacterSet(settings.SourceEncoding);
  // The conflict checks let one password source through for each side.
  if (auto it = given.find("pf"); it != given.end())
    settings.SourceDatabase.Password = settings.TargetDatabase.Password =
        ReadPasswordFile(it->second);
  if (auto it = given.find("spf"); it != given.end())
    settings.SourceDatabase.Password = ReadPasswordFile(it->second);
  if (auto it = given.find("tpf"); it != given.end())
    settings.TargetDatabase.Password = ReadPasswordFile(it->second);
  return settings;
}

void FillFromEnvironment(
    TDatabase& database,
    const std::function<std::optional<std::string>(const char*)>& getenv) {
  if (database.Username.empty())
    database.Username = getenv("ISC_USER").value_or("");
  if (database.Password.empty())
    database.Password = getenv("ISC_PASSWORD").value_or("");
}

// Reads the command line into `settings`. Returns the exit status when the
// program must stop here (help given, or the command line refused).
std::optional<int> ReadCommandLine(
    const std::vector<std::string>& argv, std::ostream& out,
    const std::function<std::optional<std::string>(const char*)>& getenv,
    CloneSettings& settings) {
  TGetOpt opt(argv, out);
  RegisterOptions(opt);
  try {
    // Parsing comes first: a bad option wins over -h.
    opt.Parse();
    if (opt.HasFlag("h")) {
      opt.PrintSyntax();
      out << kEndOfLine;
      opt.PrintHelp();
      return kExitSuccess;
    }
    if (opt.HasFlag("z")) {
      out << "tandelo " << kProgramVersion << kEndOfLine << "Firebird client library "
          << db::ClientVersion() << kEndOfLine;
      return kExitSuccess;
    }
    const GivenOptions given = Given(opt);
    if (const std::vector<POption> missing = MissingOptions(opt, given); !missing.empty()) {
      out << kMissing << kEndOfLine;
      for (POption option : missing) out << ' ' << OptionSyntax(*option) << kEndOfLine;
      out << kEndOfLine;
      opt.PrintSyntax();
      return kExitCommandLine;
    }
    // A switch at the very end, without its value (-d), is refused as when
    // an option follows it.
    opt.RequireSwitchValue();
    if (given.contains("u") && (given.contains("su") || given.contains("tu"))) {
      WriteNotice(out, kConflict, kUserConflict);
      opt.PrintSyntax();
      return kExitCommandLine;
    }
    if (given.contains("p") && (given.contains("sp") || given.contains("tp"))) {
      WriteNotice(out, kConflict, kPasswordConflict);
      opt.PrintSyntax();
      return kExitCommandLine;
    }
    const auto conflict = [&](std::string_view detail) {
      WriteNotice(out, kConflict, detail);
      opt.PrintSyntax();
      return kExitCommandLine;
    };
    if (given.contains("pf") && (given.contains("p") || given.contains("sp") ||
                                 given.contains("tp") || given.contains("spf") ||
                                 given.contains("tpf")))
      return conflict(kPasswordFileConflict);
    if (given.contains("p") && (given.contains("spf") || given.contains("tpf")))
      return conflict(kPasswordFilesConflict);
    if (given.contains("sp") && given.contains("spf")) return conflict(kSourcePasswordConflict);
    if (given.contains("tp") && given.contains("tpf")) return conflict(kTargetPasswordConflict);
    // Pump-only copies nothing but rows; without them it would do nothing.
    if (given.contains("m") && given.contains("po")) {
      WriteNotice(out, kConflict, kMetadataOnlyConflict);
      opt.PrintSyntax();
      return kExitCommandLine;
    }
    // A script alone copies nothing: the options that only shape a copy
    // would do nothing there, and the user would not know.
    if (!given.contains("t")) {
      std::vector<std::string> copy_only;
      for (const char* name : {"po", "ci", "f", "fr", "e", "m", "sd", "vr", "rr", "ss"})
        if (given.contains(name)) copy_only.push_back(std::string("-") + name);
      if (!copy_only.empty()) return conflict(FlagsConflict(copy_only, "without -t"));
    }
    // Compare mode reads both databases and writes nothing: every option
    // that shapes a copy or a script would be ignored without a word.
    if (given.contains("cmp")) {
      std::vector<std::string> copy_only;
      for (const char* name :
           {"po", "d", "x", "ps", "e", "m", "sd", "f", "ci", "c", "mc", "vr", "rr", "ss"})
        if (given.contains(name)) copy_only.push_back(std::string("-") + name);
      if (!copy_only.empty()) return conflict(FlagsConflict(copy_only, "with -cmp"));
    }
    if (given.contains("po") && given.contains("ps"))
      WriteNotice(out, kUseless, kPageSizeIgnored);
    if (given.contains("f") && given.contains("ci"))
      WriteNotice(out, kUseless, kCommitIntervalIgnored);
    if (given.contains("e") && !given.contains("po"))
      WriteNotice(out, kUseless, kEmptyIgnored);
    if (given.contains("se") && !given.contains("c") && !given.contains("cmp"))
      WriteNotice(out, kUseless, kSourceEncodingIgnored);
    if (given.contains("nc") && !given.contains("c") && !given.contains("cmp"))
      WriteNotice(out, kUseless, kNoNewCollationsIgnored);
    settings = SettingsFrom(given);
    FillFromEnvironment(settings.SourceDatabase, getenv);
    FillFromEnvironment(settings.TargetDatabase, getenv);
  } catch (const std::exception& error) {
    out << kCommandLineError << error.what() << kEndOfLine;
    opt.PrintSyntax();
    return kExitCommandLine;
  }
  return std::nullopt;
}

}  // namespace

int RunProgram(
    const std::vector<std::string>& argv, std::ostream& out, std::ostream& err,
    const std::function<std::optional<std::string>(const char*)>& getenv,
    const std::function<TRunOutcome(const CloneSettings&)>& run_clone) {
  CloneSettings settings;
  if (std::optional<int> status = ReadCommandLine(argv, out, getenv, settings))
    return *status;
  TRunOutcome outcome;
  try {
    outcome = run_clone(settings);
  } catch (const EInterrupted& interruption) {
    // Its one line says what was stopped and what was left.
    out << interruption.Message() << kEndOfLine;
    return interruption.ExitStatus();
  } catch (const std::exception& error) {
    out << error.what() << kEndOfLine;
    outcome.ended_by = error.what();
  } catch (...) {
    out << kUnknownRunError << kEndOfLine;
    outcome.ended_by = kUnknownRunError;
  }
  if (outcome.succeeded) return kExitSuccess;
  out.flush();
  // Compare mode has written each difference on `err` already.
  const bool differences_shown = settings.Compare && outcome.ended_by.empty();
  if (!settings.Verbose && !differences_shown) WriteFailureSummary(err, outcome.ended_by, outcome.error_count);
  return kExitRunFailed;
}

}  // namespace tandelo
