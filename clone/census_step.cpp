#include "clone/census_step.h"

#include <exception>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "clone/interruption.h"
#include "clone/row_compare.h"
#include "db/character_set.h"
#include "db/connection.h"
#include "db/statement.h"
#include "db/transaction.h"
#include "metadata/census/census.h"

namespace tandelo {
namespace {

std::function<void(db::Connection&)>& BeforeCensusHook() {
  static std::function<void(db::Connection&)> hook;
  return hook;
}

void AttachForCensus(db::Connection& connection, const TDatabase& side, TCharacterSet charset) {
  connection.SetDatabaseName(side.ConnectionString);
  connection.SetUserName(side.Username);
  connection.SetPassword(side.Password);
  connection.SetCharacterSet(charset);
  connection.SetNoDatabaseTriggers(true);
  connection.Attach();
  // The client library takes SIGINT and SIGTERM at its first attach.
  ReclaimInterruptionSignals();
}

// The source's default character set, in which its catalogue's NONE text
// (exception messages, file and module names) was written; NONE when the
// set is not one the program knows.
TCharacterSet SourceTextCharset(db::Connection& source) {
  db::Transaction transaction(source, db::TransactionOptions::ReadOnlySnapshot());
  db::Statement statement(transaction);
  statement.SetSQL("select trim(RDB$CHARACTER_SET_NAME) from RDB$DATABASE");
  statement.Open();
  try {
    return statement.IsNull(0) ? TCharacterSet::csNONE : StrToCharacterSet(statement.AsString(0));
  } catch (const std::runtime_error&) {
    return TCharacterSet::csNONE;
  }
}

}  // namespace

void SetBeforeCensusHook(std::function<void(db::Connection& target)> hook) {
  BeforeCensusHook() = std::move(hook);
}

std::vector<std::string> TakeCensus(const CloneSettings& settings,
                                    const std::map<std::string, std::string>& generator_values) {
  db::Connection source, target;
  AttachForCensus(source, settings.SourceDatabase, TCharacterSet::csNONE);
  AttachForCensus(target, settings.TargetDatabase, TCharacterSet::csNONE);
  // Both sides read NONE text as the source's text, so that a line shows
  // it as the source's users read it.
  const TCharacterSet text_charset = SourceTextCharset(source);
  source.SetNoneTextCharset(text_charset);
  target.SetNoneTextCharset(text_charset);
  if (BeforeCensusHook()) BeforeCensusHook()(target);
  if (settings.PumpOnly) return CompareRowCounts(source, target);
  TCensusExpectations expectations;
  expectations.PageSize = settings.PageSize;
  expectations.GeneratorValues = generator_values;
  if (!settings.Charset.empty())
    expectations.DefaultCharset = CharacterSetName(StrToCharacterSet(settings.Charset));
  return CompareCatalogues(source, target, expectations);
}

void CloseWithCensus(const CloneSettings& settings, TRunLog& log,
                     const std::map<std::string, std::string>& generator_values) {
  std::vector<std::string> differences;
  try {
    differences = TakeCensus(settings, generator_values);
  } catch (const std::exception& error) {
    // A copy that could not be checked is not known to be whole.
    log.Log(std::string("Census: the copy could not be compared with its source\r\n") +
                error.what(),
            TLogLevel::llError);
    log.CountError();
    return;
  }
  for (const std::string& line : differences) {
    log.Log(line, TLogLevel::llError);
    log.CountError();
  }
}

int64_t CompareEveryRow(const CloneSettings& settings, TRunLog& log,
                        const std::function<void(const std::string&)>& report) {
  db::Connection source, target;
  AttachForCensus(source, settings.SourceDatabase, TCharacterSet::csUTF8);
  AttachForCensus(target, settings.TargetDatabase, TCharacterSet::csUTF8);
  if (BeforeCensusHook()) BeforeCensusHook()(target);
  return CompareRows(source, target, settings.FailedRowLimit, log, report);
}

void CloseWithRowComparison(const CloneSettings& settings, TRunLog& log) {
  int64_t differences = 0;
  try {
    differences = CompareEveryRow(settings, log, [&log](const std::string& line) {
      log.Log(line, TLogLevel::llError);
    });
  } catch (const std::exception& error) {
    log.Log(std::string("Compare: the rows of the copy could not be compared with its "
                        "source\r\n") +
                error.what(),
            TLogLevel::llError);
    log.CountError();
    return;
  }
  for (int64_t i = 0; i < differences; ++i) log.CountError();
}

}  // namespace tandelo
