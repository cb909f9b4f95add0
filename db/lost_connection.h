// Which database errors end a run: after them the attachment, or the
// database behind it, cannot take another statement. The server shut the
// attachment or the database down or was stopped, the network between
// client and server failed, the handle no longer leads to an attachment, the
// database file could not be read or written (a full disk among others), or
// the engine found the database damaged or failed inside. Callers that would
// otherwise go on past a failure (statement after statement, row after row)
// stop at such an error instead of repeating it for everything left.
//
// Every code of the status vector counts, not only the first: a statement
// whose commit meets a full disk reports the failed statement first and the
// I/O error after it.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "db/database_error.h"
#include "db/status_codes.h"

namespace tandelo::db {

enum class TFatalKind {
  fkNone,            // an ordinary failure: the next statement may succeed
  fkLostConnection,  // the attachment is gone
  fkShutdown,        // the database is shut down or shutting down
  fkFileError,       // the database file cannot be read or written
  fkDamage,          // the engine found the database damaged or failed inside
};

// Status codes of a lost attachment.
inline constexpr std::array<int32_t, 9> kLostConnectionCodes = {
    status::kAttShutdown,
    status::kNetworkError,
    status::kNetReadErr,
    status::kNetWriteErr,
    status::kLostDbConnection,
    status::kBadDbHandle,
    status::kNetConnectErr,
    status::kNetServerShutdown,
    status::kConnLost,
};

// Status codes of a database that is shut down.
inline constexpr std::array<int32_t, 2> kShutdownCodes = {
    status::kShutdown,
    status::kShutinprog,
};

// Status codes of a file that cannot be read or written: the I/O error
// names the operation and the file, the code after it says what the
// operating system answered (no space left, file too large...).
inline constexpr std::array<int32_t, 3> kFileErrorCodes = {
    status::kIoError,
    status::kIo32bitExceededErr,
    status::kSysRequest,
};

// Status codes of a damaged database or a failing engine.
inline constexpr std::array<int32_t, 8> kDamageCodes = {
    status::kBugCheck,
    status::kDbCorrupt,
    status::kCorrupt,
    status::kBadpage,
    status::kBufInvalid,
    status::kLockmanerr,
    status::kVirmemexh,
    status::kMetadataCorrupt,
};

// What kind of run-ending error `error` is, or fkNone.
TFatalKind FatalKind(const EDatabaseError& error);

// True when `error` ends a run (FatalKind is not fkNone).
bool IsFatal(const EDatabaseError& error);

// True when `error` says that its connection is gone.
bool MeansLostConnection(const EDatabaseError& error);

// A few words for the kind ("Connection lost", "I/O error"...), empty for
// fkNone.
std::string_view FatalKindText(TFatalKind kind);

}  // namespace tandelo::db
