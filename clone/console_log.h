// The console log of one run and its failure counter.
//
// Messages go to standard error at the error level and to standard output at
// any other level, each followed by CR LF; Log and LogFmt write only in
// verbose mode. ErrorCount counts every failed statement and row of the run,
// whether or not it was reported.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <string>
#include <string_view>
#include <variant>

#include "clone/clone_run.h"

namespace tandelo {

enum class TLogLevel { llError = 1, llInfo = 2 };

// One argument of a format: %s takes text, %d an integer.
using TFormatArg = std::variant<std::string_view, int64_t>;

// Fills "%s" and "%d" in order with the arguments; "%%" gives "%".
std::string FormatText(std::string_view format, std::initializer_list<TFormatArg> args);

class TRunLog {
 public:
  TRunLog(Console console, bool verbose) : console_(console), verbose_(verbose) {}

  bool Verbose() const { return verbose_; }
  // Writes the text and CR LF whatever Verbose says.
  void WriteMessage(std::string_view text, TLogLevel level);
  // WriteMessage in verbose mode only.
  void Log(std::string_view text, TLogLevel level);
  void LogFmt(std::string_view format, std::initializer_list<TFormatArg> args,
              TLogLevel level);

  int32_t ErrorCount() const { return error_count_; }
  void CountError() { ++error_count_; }

  // Standard output, for the texts that do not depend on Verbose (the
  // pump's progress lines).
  std::ostream& Out() { return console_.out; }
  // "    25000 records" and a carriage return alone on standard output, so
  // that the next one overwrites it on a terminal; flushed at once, as it
  // reports progress.
  void WriteProgress(int64_t rows);

 private:
  Console console_;
  bool verbose_;
  int32_t error_count_ = 0;
};

}  // namespace tandelo
