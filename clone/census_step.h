// The census that closes a run: the copy is compared with its source, each
// difference is reported (at the error level, so only in verbose mode) and
// counted as a failure of the run.
//
// After a full clone the census compares both catalogues; after a pump-only
// copy, whose target schema is the user's own, it compares the row counts of
// the tables. It attaches both databases afresh, with the run's connection
// strings and users, in the NONE character set, so that both catalogues are
// read byte for byte alike; NONE text is read on each side in that
// database's default character set (the source's in the encoding -se
// names, when it gives one).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "clone/clone_settings.h"
#include "clone/console_log.h"
#include "db/character_set.h"
#include "metadata/nodes/charset_move.h"

namespace tandelo {

namespace db {
class Connection;
class Transaction;
}  // namespace db

// The default character set of the database `transaction` reads; NONE for
// one the program does not know.
TCharacterSet DefaultCharsetOf(db::Transaction& transaction);

// The census's lines, from fresh attachments: the catalogues compared, or
// the row counts after pump-only. Raises when a side cannot be read.
// `generator_values`: what the run gave the copy's generators (see
// TCensusExpectations), compared instead of the source's current values;
// `charset_move`: the run's move into another default set, if it made one.
std::vector<std::string> TakeCensus(
    const CloneSettings& settings, const std::map<std::string, std::string>& generator_values = {},
    const std::optional<TCharsetMove>& charset_move = std::nullopt);

// For two databases of different default sets (neither NONE): the move a
// copy into the second's set (-c) makes, so that the census expects it.
std::optional<TCharsetMove> MoveBetweenDefaultSets(const CloneSettings& settings);

// The census's lines written and counted as errors; a census that cannot
// be taken is one error.
void CloseWithCensus(const CloneSettings& settings, TRunLog& log,
                     const std::map<std::string, std::string>& generator_values = {},
                     const std::optional<TCharsetMove>& charset_move = std::nullopt);

// Every row of both databases compared (clone/row_compare.h), through
// fresh attachments in UTF8; each line goes to `report`. Returns the number
// of differences; raises when a side cannot be read.
int64_t CompareEveryRow(const CloneSettings& settings, TRunLog& log,
                        const std::function<void(const std::string&)>& report);

// The row comparison that closes a copy with -vr: each difference reported
// at the error level and counted as a failure of the run, like the census's.
void CloseWithRowComparison(const CloneSettings& settings, TRunLog& log);

// For tests only: called with the census's attachment to the target just
// before the census reads it, so that a test can change the copy and see
// the census report it. An empty function removes the hook.
void SetBeforeCensusHook(std::function<void(db::Connection& target)> hook);

}  // namespace tandelo
