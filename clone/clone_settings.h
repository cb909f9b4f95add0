// The settings of one run, as the command line and the environment give them.
// The program entry fills them; the clone run reads them.
#pragma once

#include <cstdint>
#include <string>

namespace tandelo {

// One side of the copy.
struct TDatabase {
  std::string ConnectionString;  // database name as attach and create take it
  std::string Username;
  std::string Password;
};

// The most attachments that build keys and indices at once by default: the
// server's sorts and page writes for each index are what runs beside one
// another, and more than a few of them compete for the disk and the cache.
inline constexpr int32_t kMostStatementAttachments = 4;

// How the rows go from the source to the target.
enum class TRowsRoute {
  kAutomatic,  // through the target's server where it can read the source
  kClient,     // through this program, always
  kEngine,     // through the target's server, or the run is refused
};

struct CloneSettings {
  TDatabase SourceDatabase;
  TDatabase TargetDatabase;
  int32_t PageSize = 0;          // 0: the source's page size
  std::string Charset;           // data character set; empty: source default
  std::string MetadataCharset;   // empty: read the source default first
  std::string SourceEncoding;    // the set a NONE source's text is in; empty: none
  // A move into UTF8 keeps the old rule (-nc): no collation is created, and
  // text whose collation UTF8 has no namesake for keeps its set.
  bool NoNewCollations = false;
  bool Verbose = false;
  bool PumpOnly = false;
  bool EmptyTarget = false;      // pump-only: empty the target's tables first
  bool Failsafe = false;
  int32_t CommitInterval = 10000;
  std::string DumpFile;          // empty: no script
  int32_t FailedRowLimit = 100;  // failed rows after which a table's copy stops
  bool MetadataOnly = false;     // the whole schema and the generator values, no rows
  std::string SkipDataPattern;   // SIMILAR TO pattern of tables copied without rows
  std::string ExtractFile;       // empty: no isql script
  // Compare mode: both databases are read and compared, rows included;
  // nothing is copied or changed.
  bool Compare = false;
  bool VerifyRows = false;       // a copy ends with the row comparison too
  TRowsRoute RowsRoute = TRowsRoute::kAutomatic;
  // The source's connection string as the target's server sees it; empty:
  // found from the two connection strings.
  std::string SourceForServer;
  // How many attachments of the target build the keys and indices of one
  // step at once (the steps of the kind table marked parallel); 0: one per
  // processor, at most kMostStatementAttachments, through a server, and one
  // for a target the engine in this process opens. 1 builds them one by one.
  // No option sets it: tests do.
  int32_t StatementAttachments = 0;
};

}  // namespace tandelo
