#include "clone/compare_run.h"

#include <string>
#include <vector>

#include "clone/census_step.h"
#include "clone/console_log.h"

namespace tandelo {

TRunOutcome CompareDatabases(const CloneSettings& settings, Console console) {
  TRunLog log(console, settings.Verbose);
  const auto report = [&log](const std::string& line) {
    log.WriteMessage(line, TLogLevel::llError);
  };
  log.Log("Compare Catalogues", TLogLevel::llInfo);
  // A database moved into another default set (-c) is equal to its source
  // when its text arrived as the same characters.
  for (const std::string& line : TakeCensus(settings, {}, MoveBetweenDefaultSets(settings))) {
    report(line);
    log.CountError();
  }
  log.Log("\r\nCompare Rows", TLogLevel::llInfo);
  const int64_t differences = CompareEveryRow(settings, log, report);
  for (int64_t i = 0; i < differences; ++i) log.CountError();
  return {log.ErrorCount() == 0, log.ErrorCount(), {}};
}

}  // namespace tandelo
