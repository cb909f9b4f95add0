// CloneDatabase: attaches both sides, reads the source schema, creates the
// target, recreates every object in dependency-safe phases around the data
// pump, and reports what failed.
#include "clone/clone_run.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "clone/catalogue_statistics.h"
#include "clone/census_step.h"
#include "clone/console_log.h"
#include "clone/data_pump.h"
#include "clone/engine_route.h"
#include "clone/execute_ddl.h"
#include "clone/inactive_triggers.h"
#include "clone/interruption.h"
#include "clone/pump_sql.h"
#include "clone/run_end.h"
#include "clone/schema_extract.h"
#include "clone/script_file_guard.h"
#include "clone/skipped_tables.h"
#include "clone/statements_at_once.h"
#include "clone/target_rows.h"
#include "clone/zoned_values.h"
#include "db/client_version.h"
#include "db/connection.h"
#include "db/database_error.h"
#include "db/lost_connection.h"
#include "db/server_version.h"
#include "db/statement.h"
#include "db/stored_settings.h"
#include "db/text_codec.h"
#include "db/transaction.h"
#include "metadata/kinds/object_kinds.h"
#include "metadata/names/identifier_quoting.h"
#include "metadata/nodes/charset_move.h"
#include "metadata/nodes/dialect1_names.h"
#include "metadata/nodes/index_key_length.h"
#include "metadata/nodes/meta_constraint.h"
#include "metadata/nodes/meta_database.h"
#include "metadata/nodes/meta_field.h"
#include "metadata/nodes/meta_generator.h"
#include "metadata/nodes/meta_table.h"
#include "metadata/nodes/reader_limits.h"
#include "metadata/orders/pump_order.h"

namespace tandelo {
namespace {

constexpr TLogLevel kInfo = TLogLevel::llInfo;
constexpr TLogLevel kError = TLogLevel::llError;

// Page caches of the two databases when the engine runs in this process
// (a plain path), where they count in the program's own memory. The
// engine's default, 2048 pages each, is 32 MiB at 8 KiB a page, and both
// caches are full by the time the target builds its indices after the
// rows, while the sort of each build needs memory of its own (some 36
// bytes a row, up to the engine's temporary-space limit). Below these counts
// the engine reads and writes through the system's file cache all the same,
// and a copy touches most pages once: the source is read table by table
// (256 pages still hold the catalogue of a large schema while it loads),
// the new target is written once and read back in order for each index.
// A count stored in the database wins (the target of -po keeps its 50).
constexpr int32_t kSourceCachePages = 256;
constexpr int32_t kTargetCachePages = 128;

// The largest page size a Firebird server of this major version creates:
// 32 KiB came with Firebird 4. Firebird 3 answers PAGE_SIZE 32768 with
// "Short integer expected", which would come after an existing target was
// dropped. 0: a version the run could not read, which is let try.
int32_t LargestPageSize(int server_major) {
  return server_major == 0 || server_major >= 4 ? 32768 : 16384;
}

// The types of a view's columns as its catalogue holds them, in their order,
// as one text to compare; empty when the view is not there. Parameter 0: the
// view's catalogue name.
constexpr std::string_view kViewColumnTypes =
    "select trim(RF.RDB$FIELD_NAME), F.RDB$FIELD_TYPE, F.RDB$FIELD_LENGTH, "
    "coalesce(F.RDB$CHARACTER_LENGTH, 0), coalesce(F.RDB$CHARACTER_SET_ID, 0), "
    "coalesce(F.RDB$FIELD_SCALE, 0) from RDB$RELATION_FIELDS RF "
    "join RDB$FIELDS F on F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
    "where RF.RDB$RELATION_NAME = ? order by RF.RDB$FIELD_POSITION";

std::string ViewColumnTypes(db::Transaction& transaction, const std::string& view) {
  db::Statement statement(transaction);
  statement.SetSQL(std::string(kViewColumnTypes));
  statement.SetParam(0, view);
  std::string types;
  for (statement.Open(); !statement.Eof(); statement.Next())
    for (int i = 0; i < statement.ColumnCount(); ++i)
      types += statement.AsString(i) + (i + 1 < statement.ColumnCount() ? ":" : ";");
  return types;
}

// The Firebird identifier of a character set, as the source's catalogue
// gives it.
int CharacterSetId(db::Transaction& transaction, std::string_view charset) {
  db::Statement statement(transaction);
  statement.SetSQL(
      "select RDB$CHARACTER_SET_ID from RDB$CHARACTER_SETS where RDB$CHARACTER_SET_NAME = ?");
  statement.SetParam(0, CharacterSetName(StrToCharacterSet(charset)));
  statement.Open();
  return statement.AsInt32(0);
}

// Writes the script next to its final place and renames it there, so that a
// failed write never leaves a half-written file behind.
void SaveScript(const std::string& path, const std::string& text) {
  const std::string partial = path + ".partial";
  {
    std::ofstream file(partial, std::ios::binary | std::ios::trunc);
    if (file) file.write(text.data(), static_cast<std::streamsize>(text.size()));
    file.close();
    if (!file) {
      std::error_code ignored;
      std::filesystem::remove(partial, ignored);
      throw std::runtime_error("Cannot write the script file " + path + ".");
    }
  }
  std::error_code error;
  std::filesystem::rename(partial, path, error);
  if (error) {
    std::filesystem::remove(partial, error);
    throw std::runtime_error("Cannot write the script file " + path + ".");
  }
}

// What tells one database from another whatever connection string names it:
// the file the server opened and the moment the database was created.
std::string AskIdentity(db::Connection& connection) {
  db::Transaction transaction(connection, db::TransactionOptions::ReadOnlySnapshot());
  db::Statement statement(transaction);
  statement.SetSQL("select MON$DATABASE_NAME, MON$CREATION_DATE from MON$DATABASE");
  statement.Open();
  return statement.AsString(0) + "|" + statement.AsString(1);
}

std::string DatabaseIdentity(db::Connection& connection) {
  // A database we cannot ask is taken as a different one; the attach and
  // drop rules still protect it.
  try {
    return AskIdentity(connection);
  } catch (const std::exception&) {
    return "unknown identity of " + connection.DatabaseName();
  }
}

// The attachments of this program to `connection`'s database besides
// `connection` itself, as the server's monitoring tables list them.
int OtherAttachmentsOfThisProgram(db::Connection& connection) {
  db::Transaction transaction(connection, db::TransactionOptions::ReadOnlySnapshot());
  db::Statement statement(transaction);
  statement.SetSQL(
      "select count(*) from MON$ATTACHMENTS where MON$ATTACHMENT_ID <> CURRENT_CONNECTION "
      "and MON$REMOTE_PID = ?");
  statement.SetParam(0, static_cast<int32_t>(getpid()));
  statement.Open();
  return statement.AsInt32(0);
}

// Before a target is dropped through a new attachment: waits, ten seconds at
// most, until the server lists no other attachment of this program to it.
// A drop sent at once after the run had cut its lost attachment was
// answered with success while the server, still ending the old attachment,
// kept the file with a blank header (about one run in seven of the test
// that kills the connection); with the monitoring tables read first, never.
// A server that cannot say goes on to the drop, which reports for itself.
void WaitForOtherAttachmentsToEnd(db::Connection& connection) {
  constexpr auto kStep = std::chrono::milliseconds(20);
  try {
    for (auto waited = kStep * 0; waited < std::chrono::seconds(10); waited += kStep) {
      if (OtherAttachmentsOfThisProgram(connection) == 0) return;
      std::this_thread::sleep_for(kStep);
    }
  } catch (const std::exception&) {
  }
}

class CloneRun {
 public:
  CloneRun(const CloneSettings& settings, TRunLog& log) : settings_(settings), log_(log) {}

  TRunOutcome Run();

 private:
  enum class Outcome { kDone, kEndedEarly };

  Outcome Steps();
  // A phase header: logged, and where a stop would be reported.
  void Phase(std::string_view header);
  // What is left of the run once it stops early (a signal, a run-ending
  // error): rolls back what is open on the target and drops a target the
  // run created. Returns the sentence that tells the user what is left.
  std::string AbandonTarget();
  void DropTarget();
  [[noreturn]] void StopInterrupted(const EInterrupted& interruption);
  bool AttachSource();
  bool PrepareTarget();
  // Learns the version of the target's server, through the attachment when
  // the target is attached, through its services manager otherwise. False,
  // with the reason told, when that server cannot create the page size asked
  // for.
  bool LearnTargetServer();
  // Settles the SQL dialect the run writes in and names objects for.
  void ChooseDialect();
  // The major version of the server that reads the run's statements and
  // scripts (TMetaDatabase::ReaderMajorVersion).
  int ReaderMajorVersion(bool script_only);
  void LoadSchema();
  // False, with the objects named, when the copy must be written in dialect
  // 1 and some names cannot be written there.
  bool NamesFitDialect();
  // False, having named every object the target's server cannot hold, when
  // the copy would lose any of them.
  bool SchemaFitsTargetServer(int reader);
  // A client older than Firebird 4 carries Firebird 4's values as text: a
  // time that text would move names its columns and ends the run.
  bool ValuesFitClient();
  // Settles how the rows go (rows_route_); false, with the reason told, when
  // -rr engine asks for a route the run cannot take.
  bool ChooseRoute();
  // -c into another default set: moves the schema's text of the source's
  // default set (charset_move.h), names what keeps the old set, and, for a
  // copy, false with them named when some key would no longer fit a page.
  bool MoveDefaultText(bool script_only);
  bool TargetReadyForRows(const TPumpOrder& order);
  // False, with the table named, when rows of a table read parent first
  // reference each other in a circle (or the source cannot order them).
  bool RowsOrderParentFirst(const TPumpOrder& order);
  void ReattachTarget(TCharacterSet charset);
  void CreateTarget();
  void ReadGeneratorValues();
  // The values the step of generator values gave the copy, for the census.
  std::map<std::string, std::string> CopiedGeneratorValues() const;
  void WriteReport(std::string_view title, db::Connection& connection, const TDatabase& side);
  // A statement of the kind table; one that cannot be recreated is reported
  // by name and counted instead.
  void Execute(const TKindStatement& statement, std::string_view line_format);
  // The same after its line: executes it and its follow-up, or reports
  // its refusal.
  void ExecuteAfterLine(const TKindStatement& statement);
  // How many target attachments execute a parallel step's statements.
  int StatementAttachments() const;
  // The statements of a parallel step on that many target attachments at
  // once (statements_at_once.h), the run's own among them.
  void ExecuteStepAtOnce(const TKindStep& step,
                         const std::vector<const TKindStatement*>& statements, int attachments);
  // The steps of the kind table that belong to `stage`, each under its
  // header.
  void RunStage(TKindStage stage);
  // Compiles a view just created again in UTF8 when its columns came out
  // typed unlike the source's (see there).
  void MatchViewColumns(const TKindStatement& statement);
  void RestoreForcedWrites();
  // Lets go of the schema and of the run's attachments (kept as
  // connections, which a stop may attach again to drop the target), the
  // target's synchronous writes restored first: before the census, which
  // reads both databases on attachments of its own (the engine in this
  // process frees what it held of a database once its last attachment
  // ends, what the copy's statements compiled included), and as the run
  // ends (Release).
  void LetGoOfDatabases();
  void Release();

  const CloneSettings& settings_;
  TRunLog& log_;
  TCharacterSet connection_charset_ = TCharacterSet::csNONE;
  TCharacterSet data_charset_ = TCharacterSet::csNONE;
  bool writes_deferred_ = false;  // the new target still writes asynchronously
  bool target_created_ = false;   // the run made the target it writes
  bool writing_target_ = false;   // the target may hold some of the run's work
  std::string phase_;             // the phase under way, as its header says
  std::string activity_ = "while attaching the databases";  // for a stop's report
  TPumpProgress pump_progress_;
  std::set<std::string> tables_without_rows_;  // -sd: catalogue names
  std::string ended_by_;  // what ended the run early, for the caller's summary
  // The dialect of the statements the run writes: the source's for a new
  // target and the scripts, the existing target's for pump-only.
  int written_dialect_ = 3;
  std::optional<TDialect1Names> dialect1_names_;
  db::ServerVersion target_server_;  // known once the target is prepared
  // The server the names are written for: the target's, or the source's
  // for scripts written alone.
  std::optional<TReadingServer> reading_server_;
  std::optional<TCharsetMove> charset_move_;  // -c into another default set
  TRowsRouteChoice rows_route_;

  // Released in the order schema, query, source transaction, target
  // transaction, source, target (see LetGoOfDatabases and Release).
  std::unique_ptr<db::Connection> source_ = std::make_unique<db::Connection>();
  std::unique_ptr<db::Connection> target_ = std::make_unique<db::Connection>();
  std::unique_ptr<TMetaDatabase> schema_;
  std::unique_ptr<db::Transaction> source_transaction_;
  std::unique_ptr<db::Statement> source_query_;
  std::unique_ptr<db::Transaction> target_transaction_;
};

TRunOutcome CloneRun::Run() {
  Outcome outcome;
  try {
    outcome = Steps();
  } catch (const EInterrupted& interruption) {
    StopInterrupted(interruption);
  } catch (const EDatabaseError& error) {
    // The client library fails calls too once a signal has come.
    if (InterruptionRequested()) StopInterrupted(EInterrupted(SIGINT));
    if (writing_target_ && db::IsFatal(error)) {
      const std::string line = FatalErrorLine(error, activity_) + " " + AbandonTarget();
      Release();
      throw EDatabaseError(line, error.GDSCode(), error.SQLCode(), error.StatusCodes());
    }
    const std::string left = target_created_ ? AbandonTarget() : "";
    Release();
    if (left.empty()) throw;
    throw EDatabaseError(error.what() + std::string("\r\n") + left, error.GDSCode(),
                         error.SQLCode(), error.StatusCodes());
  } catch (const std::exception& error) {
    const std::string left = target_created_ ? AbandonTarget() : "";
    Release();
    if (left.empty()) throw;
    throw std::runtime_error(error.what() + std::string("\r\n") + left);
  } catch (...) {
    Release();
    throw;
  }
  Release();
  return {outcome == Outcome::kDone && log_.ErrorCount() == 0, log_.ErrorCount(), ended_by_};
}

void CloneRun::StopInterrupted(const EInterrupted& interruption) {
  // The signal the handler recorded, whichever error brought the run here.
  EInterrupted recorded = interruption;
  try {
    CheckInterruption();
  } catch (const EInterrupted& signal) {
    recorded = signal;
  }
  const std::string line = InterruptedLine(recorded, activity_) + " " + AbandonTarget();
  Release();
  throw EInterrupted(recorded.Signal(), line);
}

std::string CloneRun::AbandonTarget() {
  const std::string& name = settings_.TargetDatabase.ConnectionString;
  // Rows and statements not yet committed are not kept: a stop is no end.
  if (target_transaction_) {
    try {
      target_transaction_->Rollback();
    } catch (const std::exception&) {
      // A transaction on a lost attachment is gone with it.
    }
  }
  if (settings_.PumpOnly) {
    if (pump_progress_.rows_committed == 0 && pump_progress_.table.empty())
      return "The target database " + name + " was not changed.";
    std::string left = FormatText(
        "The target database %s was kept as it is, with the %d row(s) committed before the stop",
        {name, pump_progress_.rows_committed});
    if (!pump_progress_.table.empty() && !pump_progress_.table_done)
      left += "; table " + pump_progress_.table + " and the tables after it were not copied in full";
    return left + ".";
  }
  if (!target_created_) return "No target database was created.";
  // An unfinished copy must never pass for one: drop it, as a failed
  // restore is dropped.
  writes_deferred_ = false;
  try {
    DropTarget();
    target_created_ = false;
    return "The unfinished target database " + name + " was dropped.";
  } catch (const std::exception& error) {
    return "The unfinished target database " + name +
           " could not be dropped and must not be used: " + OneLine(error.what()) + ".";
  }
}

void CloneRun::DropTarget() {
  try {
    if (!target_->Connected()) {
      target_->Attach();
      WaitForOtherAttachmentsToEnd(*target_);
    }
    target_->Drop();
    return;
  } catch (const EDatabaseError&) {
    // The attachment may be the one that failed: a fresh one drops it.
  }
  try {
    target_->Detach();
  } catch (const std::exception&) {
    // Detached all the same.
  }
  target_->Attach();
  WaitForOtherAttachmentsToEnd(*target_);
  target_->Drop();
}

void CloneRun::Phase(std::string_view header) {
  CheckInterruption();
  phase_ = header.substr(header.starts_with("\r\n") ? 2 : 0);
  activity_ = "during " + phase_;
  log_.Log(header, kInfo);
}

void CloneRun::RestoreForcedWrites() {
  writes_deferred_ = false;
  try {
    target_transaction_.reset();
    target_->SetForcedWrites(true);
    target_->Attach();
  } catch (const std::exception& error) {
    log_.WriteMessage(std::string("Cannot switch synchronous writes back on for the target "
                                  "database ") +
                          settings_.TargetDatabase.ConnectionString + "\r\n" + error.what(),
                      kInfo);
    log_.CountError();
  }
}

void CloneRun::LetGoOfDatabases() {
  if (writes_deferred_) RestoreForcedWrites();
  schema_.reset();
  source_query_.reset();
  source_transaction_.reset();
  target_transaction_.reset();
  for (db::Connection* connection : {source_.get(), target_.get()}) {
    if (connection == nullptr) continue;  // released already
    try {
      connection->Detach();
    } catch (const std::exception&) {
      // Detached all the same; the census attaches anew and reports what
      // it cannot reach.
    }
  }
}

void CloneRun::Release() {
  LetGoOfDatabases();
  dialect1_names_.reset();
  reading_server_.reset();
  source_.reset();
  target_.reset();
  if (log_.ErrorCount() > 0)
    log_.LogFmt("--- %d error(s) ! ---", {int64_t{log_.ErrorCount()}}, kError);
}

CloneRun::Outcome CloneRun::Steps() {
  // Neither script may land on a database.
  for (const std::string& script : {settings_.DumpFile, settings_.ExtractFile}) {
    if (script.empty()) continue;
    if (const auto refusal = ScriptFileRefusal(script, settings_.SourceDatabase.ConnectionString,
                                               settings_.TargetDatabase.ConnectionString)) {
      ended_by_ = *refusal;
      log_.WriteMessage(*refusal, kInfo);
      return Outcome::kEndedEarly;
    }
  }
  if (!settings_.MetadataCharset.empty())
    connection_charset_ = StrToCharacterSet(settings_.MetadataCharset);
  // Without a target the run writes the script and touches no other database.
  const bool script_only = settings_.TargetDatabase.ConnectionString.empty();
  CheckInterruption();
  const bool source_attached = AttachSource();
  // The client library has taken SIGINT and SIGTERM at its first attach.
  ReclaimInterruptionSignals();
  if (!source_attached) return Outcome::kEndedEarly;
  // A pattern the server refuses ends the run before the target is touched.
  if (!script_only && !settings_.SkipDataPattern.empty())
    tables_without_rows_ = TablesMatching(*source_, settings_.SkipDataPattern);
  if (!script_only && !settings_.MetadataOnly && !ChooseRoute()) return Outcome::kEndedEarly;
  if (!script_only && !PrepareTarget()) return Outcome::kEndedEarly;
  CheckInterruption();
  activity_ = "while reading the source schema";

  schema_ = std::make_unique<TMetaDatabase>();
  source_transaction_ = std::make_unique<db::Transaction>(
      *source_, db::TransactionOptions::ReadOnlySnapshot());
  source_query_ = std::make_unique<db::Statement>(*source_transaction_);
  source_query_->SetFetchArrays(true);
  target_transaction_ = std::make_unique<db::Transaction>(
      *target_, db::TransactionOptions::ReadCommittedWrite());

  ChooseDialect();
  // Names are quoted as the schema loads, for the server that will read them.
  const int reader = ReaderMajorVersion(script_only);
  reading_server_.emplace(reader);
  LoadSchema();
  if (!NamesFitDialect()) return Outcome::kEndedEarly;
  if (!script_only && !settings_.PumpOnly && !SchemaFitsTargetServer(reader))
    return Outcome::kEndedEarly;
  if (!script_only && !settings_.MetadataOnly && !ValuesFitClient()) return Outcome::kEndedEarly;
  schema_->SetReaderMajorVersion(reader);
  if (!settings_.PumpOnly && !MoveDefaultText(script_only)) return Outcome::kEndedEarly;

  if (!settings_.DumpFile.empty()) {
    std::string script;
    schema_->SaveToDDL(script, ddlFull);
    SaveScript(settings_.DumpFile, script);
  }

  data_charset_ = settings_.Charset.empty() ? schema_->DefaultCharset()
                                            : StrToCharacterSet(settings_.Charset);
  if (!settings_.ExtractFile.empty()) {
    // The database isql runs it in is the one this run would create.
    const int32_t page_size =
        settings_.PageSize != 0 ? settings_.PageSize : source_->Info().page_size;
    // Written in the database's own character set, as the copy sends its
    // statements: a text held in a column or message of character set NONE
    // arrives with the bytes the source holds.
    SaveScript(settings_.ExtractFile,
               db::TextCodec(data_charset_)
                   .Encode(SchemaExtractScript(*schema_, {settings_.SourceDatabase.ConnectionString,
                                                          page_size,
                                                          CharacterSetName(data_charset_)})));
  }
  if (script_only) return Outcome::kDone;
  if (!settings_.MetadataOnly) ChooseRoute();

  // Into an existing schema: the order (and its cycle error) and the
  // target's rows are settled before anything is written.
  std::optional<TPumpOrder> order;
  if (settings_.PumpOnly) {
    order = BuildPumpOrder(*schema_);
    if (!RowsOrderParentFirst(*order) || !TargetReadyForRows(*order)) return Outcome::kEndedEarly;
  }

  if (!settings_.PumpOnly) {
    CheckInterruption();
    activity_ = "while creating the target database";
    CreateTarget();
    RunStage(TKindStage::kBeforeRows);
  }

  Phase("\r\nPump Data");
  writing_target_ = true;
  target_transaction_->Commit();
  // The rows travel as stored (see AttachSource): the target takes them
  // with NONE and gets its own set back for the statements that follow.
  const TCharacterSet target_charset = target_->CharacterSet();
  const bool reattach_target =
      target_->Connected() && target_charset != TCharacterSet::csNONE;
  // -m copies the schema alone; the generators still get their values.
  if (!settings_.MetadataOnly) {
    if (reattach_target) ReattachTarget(TCharacterSet::csNONE);
    activity_ = "during Pump Data";
    try {
      // The target's triggers stay off while the rows go in, and get their
      // state back however this block is left.
      std::optional<TInactiveTriggers> inactive_triggers;
      if (settings_.PumpOnly) {
        inactive_triggers.emplace(*target_, log_);
        if (settings_.EmptyTarget) EmptyTables(*target_, *order);
      }
      // A NONE source's text travels named as the encoding -se gives it,
      // and the target converts it from there.
      if (charset_move_ && charset_move_->From == "NONE" && !settings_.SourceEncoding.empty())
        source_query_->SetNoneTextAs(CharacterSetId(*source_transaction_, settings_.SourceEncoding));
      std::optional<TEngineRoute> engine;
      if (rows_route_.engine) {
        log_.LogFmt("  Rows go by the target's server, which reads the source as %s",
                    {rows_route_.source_for_target}, kInfo);
        engine.emplace(*target_, settings_.SourceDatabase, rows_route_.source_for_target);
      } else {
        log_.LogFmt("  Rows go through this program: %s", {rows_route_.reason}, kInfo);
      }
      PumpData({*target_, *target_transaction_, *source_query_, *source_transaction_,
                engine ? &*engine : nullptr},
               *schema_,
               {settings_.PumpOnly, settings_.CommitInterval, settings_.Failsafe,
                settings_.FailedRowLimit, tables_without_rows_},
               log_, pump_progress_);
      if (engine) engine->Finish();
      if (inactive_triggers) inactive_triggers->Restore();
    } catch (...) {
      if (!pump_progress_.table.empty()) activity_ = "while copying table " + pump_progress_.table;
      throw;
    }
    if (reattach_target) ReattachTarget(target_charset);
  }

  // Generators live outside transactions: read after the last row, none of
  // them is behind the keys the copy holds.
  ReadGeneratorValues();
  RunStage(TKindStage::kValuesAfterRows);
  if (!settings_.PumpOnly) RunStage(TKindStage::kAfterRows);
  // A signal that came during the last statement is not lost either.
  CheckInterruption();
  const std::map<std::string, std::string> generator_values = CopiedGeneratorValues();
  LetGoOfDatabases();
  CloseWithCensus(settings_, log_, generator_values, charset_move_);
  if (settings_.VerifyRows) {
    Phase("\r\nCompare Rows");
    CloseWithRowComparison(settings_, log_);
  }
  return Outcome::kDone;
}

bool CloneRun::AttachSource() {
  const TDatabase& side = settings_.SourceDatabase;
  source_->SetDatabaseName(side.ConnectionString);
  source_->SetUserName(side.Username);
  source_->SetPassword(side.Password);
  // The schema and every row are read in one snapshot, hence through one
  // attachment, in NONE so that the rows travel as stored: the source hands
  // every text value in its own column's character set and names that set
  // in the row descriptor, and a target attached with NONE takes each value
  // in the set the descriptor names. Through one set for all, a value that
  // set lacks could not be copied at all (a UTF8 column of a WIN1252
  // database, an ISO8859_1 array of a UTF8 one). The catalogue's own text is
  // UNICODE_FSS, which arrives as UTF-8; its few NONE columns (exception
  // messages, file and module names) are read in the metadata character set.
  source_->SetCharacterSet(TCharacterSet::csNONE);
  source_->SetNoneTextCharset(connection_charset_);
  source_->SetNoGarbageCollect(true);
  source_->SetEmbeddedCachePages(kSourceCachePages);
  // The run reads; the source's own connect and transaction triggers must
  // not write anything while it does.
  source_->SetNoDatabaseTriggers(true);
  try {
    source_->Attach();
  } catch (const EDatabaseError& error) {
    log_.LogFmt("Cannot connect source database %s\r\n%s",
                {side.ConnectionString, std::string_view(error.what())}, kError);
    ended_by_ = "Cannot connect source database " + side.ConnectionString;
    return false;
  }
  WriteReport("Source connection", *source_, side);
  return true;
}

// Attaches an existing target; without pump-only it is dropped, so that a
// later failure leaves no stale target behind. A target that cannot be
// attached (most often: it does not exist yet) is no failure here.
bool CloneRun::PrepareTarget() {
  const TDatabase& side = settings_.TargetDatabase;
  target_->SetDatabaseName(side.ConnectionString);
  target_->SetUserName(side.Username);
  target_->SetPassword(side.Password);
  target_->SetCharacterSet(connection_charset_);
  target_->SetPageBuffers(50);
  target_->SetEmbeddedCachePages(kTargetCachePages);
  // The target's database and DDL triggers would fire on the run's own
  // statements (and, in pump-only mode, on every commit of the copy).
  target_->SetNoDatabaseTriggers(true);
  try {
    target_->Attach();
  } catch (const EDatabaseError& error) {
    target_->SetPageBuffers(0);
    // Pump-only writes into this target and nowhere else: without it every
    // table would fail for want of a connection, and only the attach error
    // tells why (a wrong password, a missing file).
    if (settings_.PumpOnly)
      throw EDatabaseError("Cannot connect target database " + side.ConnectionString + "\r\n" +
                               error.what(),
                           error.GDSCode(), error.SQLCode());
    return LearnTargetServer();
  } catch (const std::exception&) {
    target_->SetPageBuffers(0);
    return LearnTargetServer();
  }
  // Later attachments of the run leave the stored buffer count alone.
  target_->SetPageBuffers(0);
  // The source must never be dropped or written to: refuse when both
  // connection strings lead to the same database.
  if (DatabaseIdentity(*source_) == DatabaseIdentity(*target_)) {
    ended_by_ = "The target database " + side.ConnectionString +
                " is the source database: nothing was done.";
    log_.WriteMessage(ended_by_, kInfo);
    return false;
  }
  if (settings_.PumpOnly) {
    WriteReport("\r\nTarget connection", *target_, side);
    return LearnTargetServer();
  }
  // Nothing is dropped for a copy the target's server could not create.
  if (!LearnTargetServer()) return false;
  try {
    target_->Drop();
  } catch (const EDatabaseError& error) {
    ended_by_ = "Impossible de supprimer la base de données cible " + side.ConnectionString;
    log_.WriteMessage(ended_by_ + "\r\n" + error.what(), kInfo);
    return false;
  }
  return true;
}

bool CloneRun::LearnTargetServer() {
  const TDatabase& side = settings_.TargetDatabase;
  if (target_->Connected()) {
    std::string text = target_->Info().firebird_version;
    target_server_ = {db::MajorVersion(text), std::move(text)};
  } else {
    // A server that cannot be asked could not create the target either.
    try {
      target_server_ = db::AskServerVersion(side.ConnectionString, side.Username, side.Password);
    } catch (const EDatabaseError& error) {
      throw EDatabaseError("Cannot connect target database " + side.ConnectionString + "\r\n" +
                               error.what(),
                           error.GDSCode(), error.SQLCode(), error.StatusCodes());
    }
  }
  if (settings_.PumpOnly || settings_.PageSize <= LargestPageSize(target_server_.major))
    return true;
  ended_by_ = FormatText(
      "Page size %d (-ps) needs Firebird 4 or later, and the server of the target database %s "
      "is %s: nothing was done.",
      {int64_t{settings_.PageSize}, side.ConnectionString, target_server_.text});
  log_.WriteMessage(ended_by_, kInfo);
  return false;
}

void CloneRun::ChooseDialect() {
  const int source_dialect = db::ReadStoredSettings(*source_).sql_dialect;
  written_dialect_ = source_dialect;
  if (settings_.PumpOnly)
    written_dialect_ = target_->Connected() ? db::ReadStoredSettings(*target_).sql_dialect : 3;
  target_->SetDialect(written_dialect_);
  // Names written bare where they can be serve both dialects; the pump's
  // statements address both databases.
  if (source_dialect == 1 || written_dialect_ == 1) dialect1_names_.emplace();
}

// The target's server (learnt before the target is touched), or the
// source's for scripts without a target; 3 when neither says.
int CloneRun::ReaderMajorVersion(bool script_only) {
  const int major =
      script_only ? db::MajorVersion(source_->Info().firebird_version) : target_server_.major;
  return major == 0 ? 3 : major;
}

bool CloneRun::ChooseRoute() {
  TRouteFacts facts;
  facts.source_opens_here = source_->OpensInThisProcess();
  facts.target_opens_here = target_->OpensInThisProcess();
  // Before the schema is read (when a route asked for is checked), the
  // facts of the connection strings alone.
  if (schema_) {
    facts.dialect = schema_->SqlDialect();
    facts.none_text_moved = charset_move_ && charset_move_->From == "NONE" &&
                            !settings_.SourceEncoding.empty();
  }
  rows_route_ = ChooseRowsRoute(settings_, facts);
  if (rows_route_.engine || settings_.RowsRoute != TRowsRoute::kEngine) return true;
  ended_by_ = "The rows cannot go by the target's server (-rr engine): " + rows_route_.reason +
              ". Nothing was done.";
  log_.WriteMessage(ended_by_, kInfo);
  return false;
}

bool CloneRun::NamesFitDialect() {
  if (written_dialect_ != 1 || TDialect1Names::Unwritable().empty()) return true;
  std::string objects;
  for (const std::string& object : ObjectsNamed(*schema_, TDialect1Names::Unwritable()))
    objects += (objects.empty() ? "" : ", ") + object;
  const std::string& database = settings_.PumpOnly ? settings_.TargetDatabase.ConnectionString
                                                   : settings_.SourceDatabase.ConnectionString;
  ended_by_ = "The database " + database +
              " is in SQL dialect 1, where a name cannot be put between double quotes: " +
              objects + " cannot be written there. Nothing was done.";
  log_.WriteMessage(ended_by_, kInfo);
  return false;
}

bool CloneRun::SchemaFitsTargetServer(int reader) {
  const TUnheld unheld = ObjectsUnheldBy(*schema_, reader);
  if (unheld.lines.empty()) return true;
  for (const std::string& line : unheld.lines) log_.WriteMessage(line, kInfo);
  ended_by_ = FormatText(
      "The server of the target database %s is %s, which cannot hold %d object(s) of the "
      "source named above: nothing was created.",
      {settings_.TargetDatabase.ConnectionString, target_server_.text,
       int64_t{unheld.objects}});
  log_.WriteMessage(ended_by_, kInfo);
  return false;
}

bool CloneRun::ValuesFitClient() {
  if (db::ClientMajorVersion() >= 4 || db::MajorVersion(source_->Info().firebird_version) < 4)
    return true;
  const std::vector<std::string> moved =
      ColumnsTextWouldMove(*source_transaction_, *schema_, tables_without_rows_);
  if (moved.empty()) return true;
  std::string columns;
  for (const std::string& column : moved) columns += (columns.empty() ? "" : ", ") + column;
  ended_by_ = "The client library " + db::ClientVersion() +
              " reads a time with a time zone as its local time, which the region passes twice "
              "for a value of " + columns +
              ": the copy would hold the other instant, so nothing was done (Tandelo built with "
              "Firebird 4's client copies it).";
  log_.WriteMessage(ended_by_, kInfo);
  return false;
}

bool CloneRun::MoveDefaultText(bool script_only) {
  if (settings_.Charset.empty()) return true;
  const TCharacterSet from = schema_->DefaultCharset();
  const TCharacterSet to = StrToCharacterSet(settings_.Charset);
  if (to == from) return true;
  charset_move_ = ReadCharsetMove(*source_transaction_, CharacterSetName(from),
                                  CharacterSetName(to), !settings_.NoNewCollations);
  if (from == TCharacterSet::csNONE && !settings_.SourceEncoding.empty())
    charset_move_->SourceEncoding =
        CharacterSetName(StrToCharacterSet(settings_.SourceEncoding));
  for (const std::string& line : MoveDefaultCharset(*schema_, *charset_move_))
    log_.WriteMessage(line, kInfo);
  if (script_only) return true;
  const int32_t page_size =
      settings_.PageSize != 0 ? settings_.PageSize : source_->Info().page_size;
  const std::vector<std::string> beyond = KeysBeyondPage(*schema_, page_size, *charset_move_);
  if (beyond.empty()) return true;
  for (const std::string& line : beyond) log_.WriteMessage(line, kInfo);
  ended_by_ = FormatText(
      "%d key(s) and index(es) named above would not fit the copy's pages in %s: nothing was "
      "created.",
      {static_cast<int64_t>(beyond.size()), CharacterSetName(to)});
  log_.WriteMessage(ended_by_, kInfo);
  return false;
}

void CloneRun::LoadSchema() {
  if (connection_charset_ == TCharacterSet::csNONE) {
    // A first, minimal load tells the source's default character set; the
    // catalogue's NONE text is then read in it, in the same snapshot.
    schema_->OIDDatabases = TOIDDatabases{OIDDBCharset};
    schema_->LoadFromDatabase(*source_transaction_);
    connection_charset_ = schema_->DefaultCharset();
    schema_ = std::make_unique<TMetaDatabase>();
    source_->SetNoneTextCharset(connection_charset_);
  }
  // A NONE source whose text is in another encoding (-se) is read in it.
  if (connection_charset_ == TCharacterSet::csNONE && !settings_.SourceEncoding.empty())
    source_->SetNoneTextCharset(StrToCharacterSet(settings_.SourceEncoding));
  // Into another set, the catalogue's NONE text must come as characters:
  // what a UTF8 client wrote is UTF-8 whatever the database's set.
  source_->SetNoneTextUtf8First(
      !settings_.PumpOnly && !settings_.Charset.empty() &&
      StrToCharacterSet(settings_.Charset) != DefaultCharsetOf(*source_transaction_));
  schema_->OIDDatabases = TOIDDatabases::All();
  schema_->LoadFromDatabase(*source_transaction_);
}

// Pump-only: a target whose tables hold rows is refused, or emptied first
// when asked; triggers an earlier run left inactive are named.
bool CloneRun::RowsOrderParentFirst(const TPumpOrder& order) {
  for (const TMetaForeign* key : order.parent_first) {
    const auto& table = dynamic_cast<const TMetaTable&>(*key->Parent());
    db::Statement count(*source_transaction_);
    std::string why;
    try {
      count.SetSQL(ParentFirstCountText(table, *key));
      count.Open();
      if (count.AsInt64(0) == count.AsInt64(1)) continue;
    } catch (const EDatabaseError& error) {
      why = error.what();
      if (std::ranges::find(error.StatusCodes(), db::status::kReqMaxClonesExceeded) !=
          error.StatusCodes().end())
        why += "\r\nIts rows form a chain of references deeper than the 1024 levels a "
               "recursive query of the source's server follows.";
    }
    std::string columns;
    for (int i = 0; i < key->FieldsCount(); ++i)
      columns += (i > 0 ? ", " : "") + key->Fields(i).Name();
    ended_by_ = "Cycle detected in the rows of table " + table.Name() + ": through foreign key " +
                key->Name() + " (" + columns +
                "), which may not be NULL, some rows reference each other in a circle and no "
                "order can copy them. Nothing was done.";
    if (!why.empty())
      ended_by_ = "The rows of table " + table.Name() + " cannot be read parent first through "
                  "foreign key " + key->Name() + " (" + columns + "): " + why +
                  "\r\nNothing was done.";
    log_.WriteMessage(ended_by_, kInfo);
    return false;
  }
  return true;
}

bool CloneRun::TargetReadyForRows(const TPumpOrder& order) {
  const TDatabase& side = settings_.TargetDatabase;
  const std::vector<std::string> left_inactive = TriggersLeftInactive(*target_);
  if (!left_inactive.empty()) {
    std::string names;
    for (const std::string& name : left_inactive) names += (names.empty() ? "" : ", ") + name;
    log_.WriteMessage("The target database " + side.ConnectionString +
                          " holds triggers an earlier run made inactive and never made "
                          "active again: " + names + ".",
                      kInfo);
  }
  if (settings_.EmptyTarget) return true;
  const std::vector<std::string> filled = TablesHoldingRows(*target_, order);
  if (filled.empty()) return true;
  std::string names;
  for (const std::string& name : filled) names += (names.empty() ? "" : ", ") + name;
  ended_by_ = "The target database " + side.ConnectionString + " already holds rows in " +
              names + ": nothing was done (-e empties its tables first).";
  log_.WriteMessage(ended_by_, kInfo);
  return false;
}

void CloneRun::ReattachTarget(TCharacterSet charset) {
  target_->Detach();
  target_->SetCharacterSet(charset);
  target_->Attach();
}

void CloneRun::CreateTarget() {
  const TDatabase& side = settings_.TargetDatabase;
  const db::DatabaseInfo source_info = source_->Info();
  int32_t page_size = settings_.PageSize;
  if (page_size == 0) page_size = source_info.page_size;
  // The user and password go in the creation's parameters, and the
  // creation speaks UTF8 whatever the default set (see CreateDatabase); the
  // attachment below speaks the data's set.
  target_->CreateDatabase(page_size, data_charset_);
  target_created_ = true;
  writing_target_ = true;
  WriteReport("\r\nCreate Target", *target_, side);
  // The creation's own attachment fires every database trigger the run
  // will create; a fresh one skips them. The new database is filled without
  // synchronous writes, which cost the copy several times its time, and
  // gets them back before the run lets it go (Release).
  target_->SetForcedWrites(false);
  writes_deferred_ = true;
  // The sweep interval and the page buffer count have no statement; the
  // owner's attachment stores them.
  target_->SetSweepInterval(schema_->SweepInterval());
  target_->SetPageBuffers(source_info.stored_page_buffers);
  ReattachTarget(data_charset_);
  target_->SetSweepInterval(std::nullopt);
  target_->SetPageBuffers(0);
  // Firebird 4 stores the count in the header but, as long as the attachment
  // that stored it keeps the database open, reports its smallest cache to
  // every attachment that asks: opened again, the copy reports what it keeps.
  if (source_info.stored_page_buffers > 0) ReattachTarget(data_charset_);
}

void CloneRun::WriteReport(std::string_view title, db::Connection& connection,
                           const TDatabase& side) {
  const db::DatabaseInfo info = connection.Info();
  log_.LogFmt(std::string(title) +
                  "\r\n  Database %s\r\n  Username %s\r\n  Page Size %d\r\n  Client %s"
                  "\r\n  Server %s",
              {side.ConnectionString, side.Username, int64_t{info.page_size}, info.version,
               info.firebird_version},
              kInfo);
}

// An object without its source is reported by name and counted instead of
// failing with an empty body.
void CloneRun::Execute(const TKindStatement& statement, std::string_view line_format) {
  CheckInterruption();
  activity_ = "during " + phase_ + " (" + statement.name + ")";
  log_.LogFmt(line_format, {statement.name}, kInfo);
  ExecuteAfterLine(statement);
}

void CloneRun::ExecuteAfterLine(const TKindStatement& statement) {
  if (statement.refusal.empty()) {
    // A statement that needs dialect 3 (a generator's 64-bit value) runs in
    // it on a dialect 1 target; any dialect reads it alike otherwise.
    ExecuteDDL(log_, *target_transaction_, statement.sql,
               std::max(target_->Dialect(), statement.dialect));
    if (!statement.followup.empty())
      ExecuteDDL(log_, *target_transaction_, statement.followup);
    return;
  }
  log_.Log(statement.refusal, kError);
  log_.CountError();
}

int CloneRun::StatementAttachments() const {
  if (settings_.StatementAttachments > 0) return settings_.StatementAttachments;
  // The engine in this process sorts each index in this process's memory,
  // up to one limit for all its sorts: on two processors, building side by
  // side took as long or longer, half as much processor time again and a
  // peak of 87 MiB instead of 60 (an order-entry copy of 1.1 million rows).
  if (target_->OpensInThisProcess()) return 1;
  const int processors = static_cast<int>(std::thread::hardware_concurrency());
  return std::clamp(processors, 1, kMostStatementAttachments);
}

// The statements of a parallel step on one target attachment, in its
// transaction (statements_at_once.h).
class TTargetStatements : public TStatementRunner {
 public:
  TTargetStatements(db::Transaction& transaction,
                    const std::vector<const TKindStatement*>& statements)
      : transaction_(transaction), statements_(statements) {}

  bool Execute(size_t index, TRunLog& log, const std::function<void()>& executed) override {
    const TKindStatement& statement = *statements_[index];
    if (!statement.refusal.empty()) {
      executed();
      log.Log(statement.refusal, kError);
      log.CountError();
      return true;
    }
    const int dialect = std::max(transaction_.GetConnection().Dialect(), statement.dialect);
    if (!ExecuteDDLBeside(log, transaction_, statement.sql, dialect, executed)) return false;
    if (!statement.followup.empty()) ExecuteDDL(log, transaction_, statement.followup);
    return true;
  }

 private:
  db::Transaction& transaction_;
  const std::vector<const TKindStatement*>& statements_;
};

// The same on an attachment of its own, attached as the run's target
// attachment is, and closed with the step.
class TOwnAttachmentStatements : public TStatementRunner {
 public:
  TOwnAttachmentStatements(std::unique_ptr<db::Connection> connection,
                           const std::vector<const TKindStatement*>& statements)
      : connection_(std::move(connection)) {
    connection_->Attach();
    transaction_ = std::make_unique<db::Transaction>(
        *connection_, db::TransactionOptions::ReadCommittedWrite());
    statements_ = std::make_unique<TTargetStatements>(*transaction_, statements);
  }
  ~TOwnAttachmentStatements() override {
    // What a stop left open is not kept.
    try {
      transaction_->Rollback();
    } catch (const std::exception&) {
      // Gone with a lost attachment.
    }
  }

  bool Execute(size_t index, TRunLog& log, const std::function<void()>& executed) override {
    return statements_->Execute(index, log, executed);
  }

 private:
  std::unique_ptr<db::Connection> connection_;
  std::unique_ptr<db::Transaction> transaction_;
  std::unique_ptr<TTargetStatements> statements_;
};

void CloneRun::ExecuteStepAtOnce(const TKindStep& step,
                                 const std::vector<const TKindStatement*>& statements,
                                 int attachments) {
  TStatementsAtOnce work;
  work.count = statements.size();
  work.attachments = std::min(attachments, static_cast<int>(statements.size()));
  // Set up here, attached on their own threads.
  std::vector<std::unique_ptr<db::Connection>> others;
  for (int i = 1; i < work.attachments; ++i) {
    others.push_back(std::make_unique<db::Connection>());
    others.back()->TakeSettingsOf(*target_);
  }
  work.open = [&](int number) -> std::unique_ptr<TStatementRunner> {
    if (number == 0) return std::make_unique<TTargetStatements>(*target_transaction_, statements);
    return std::make_unique<TOwnAttachmentStatements>(std::move(others[number - 1]), statements);
  };
  work.announce = [&](size_t index) {
    const TKindStatement& statement = *statements[index];
    activity_ = "during " + phase_ + " (" + statement.name + ")";
    log_.LogFmt(step.lines[static_cast<size_t>(statement.part)], {statement.name}, kInfo);
  };
  work.alone = [&](size_t index) { ExecuteAfterLine(*statements[index]); };
  ExecuteAtOnce(work, log_);
}

// A view's column of an expression is typed by the server as it compiles
// the view, and a text literal takes the character set of the attachment
// that sends it, at its bytes per character: NOM || ' ' || PRENOM of a
// WIN1252 database is one character longer compiled in WIN1252 than in UTF8.
// The source's script was sent in a set the copy cannot know; the view is
// compiled in the run's set first and, when its columns differ from the
// source's, again in UTF8. A view still unlike its source after that is
// compiled once more as the run first did, for the census to name.
void CloneRun::MatchViewColumns(const TKindStatement& statement) {
  if (data_charset_ == TCharacterSet::csUTF8) return;
  const std::string view = UnquoteIdentifier(statement.name);
  const std::string wanted = ViewColumnTypes(*source_transaction_, view);
  auto made = [&] {
    const std::string types = ViewColumnTypes(*target_transaction_, view);
    target_transaction_->Commit();
    return types;
  };
  const std::string first = made();
  if (first.empty() || first == wanted) return;
  const std::string drop = "DROP VIEW " + statement.name;
  const int dialect = std::max(target_->Dialect(), statement.dialect);
  for (const TCharacterSet charset : {TCharacterSet::csUTF8, data_charset_}) {
    ReattachTarget(charset);
    ExecuteDDL(log_, *target_transaction_, drop, dialect);
    ExecuteDDL(log_, *target_transaction_, statement.sql, dialect);
    if (!statement.followup.empty())
      ExecuteDDL(log_, *target_transaction_, statement.followup);
    if (charset == data_charset_ || made() == wanted) break;
  }
  ReattachTarget(data_charset_);
}

void CloneRun::ReadGeneratorValues() {
  TMetaDatabase& db = *schema_;
  for (int i = 0; i < db.GeneratorsCount(); ++i) db.Generators(i).LoadValue(*source_transaction_);
  for (int t = 0; t < db.TablesCount(); ++t) db.Tables(t).LoadIdentityValues(*source_transaction_);
}

std::map<std::string, std::string> CloneRun::CopiedGeneratorValues() const {
  const TMetaDatabase& db = *schema_;
  std::map<std::string, std::string> values;
  for (int i = 0; i < db.GeneratorsCount(); ++i)
    values[UnquoteIdentifier(db.Generators(i).Name())] = std::to_string(db.Generators(i).Value());
  for (int t = 0; t < db.TablesCount(); ++t) {
    const TMetaTable& table = db.Tables(t);
    for (int i = 0; i < table.FieldsCount(); ++i)
      if (table.Fields(i).IsIdentity())
        values["identity of " + UnquoteIdentifier(table.Name()) + "." +
               UnquoteIdentifier(table.Fields(i).Name())] =
            std::to_string(table.Fields(i).IdentityValue());
  }
  return values;
}

// Every step of the kind table that belongs to `stage`, in the table's
// order; a step whose header stands only with objects is left out
// without them.
void CloneRun::RunStage(TKindStage stage) {
  for (const TKindStep& step : KindSteps()) {
    if (step.stage != stage) continue;
    const std::vector<TKindStatement> statements = step.statements(*schema_, ddlFull);
    const bool any = std::any_of(statements.begin(), statements.end(),
                                 [](const TKindStatement& s) { return !s.script_only; });
    if (!SectionShown(step.shown, step, *schema_, any)) continue;
    Phase("\r\n" + std::string(step.phase));
    std::vector<const TKindStatement*> executed;
    for (const TKindStatement& statement : statements)
      if (!statement.script_only) executed.push_back(&statement);
    // An existing target's statistics are its owner's.
    if (target_created_ && executed.size() >= kStatementsOfAMeasuredStep) {
      CheckInterruption();
      MeasureCatalogue(*target_);
    }
    if (const int attachments = step.parallel ? StatementAttachments() : 1;
        attachments > 1 && executed.size() > 1) {
      ExecuteStepAtOnce(step, executed, attachments);
      continue;
    }
    for (const TKindStatement& statement : statements) {
      if (statement.script_only) continue;
      Execute(statement, step.lines[static_cast<size_t>(statement.part)]);
      if (statement.view && statement.refusal.empty()) MatchViewColumns(statement);
    }
  }
}

}  // namespace

TRunOutcome CloneDatabase(const CloneSettings& settings, Console console) {
  TRunLog log(console, settings.Verbose);
  CloneRun run(settings, log);
  return run.Run();
}

}  // namespace tandelo
