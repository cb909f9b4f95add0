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

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "clone/clone_settings.h"
#include "clone/console_log.h"
#include "metadata/nodes/charset_move.h"

namespace tandelo {

namespace db {
class Connection;
}

// `generator_values`: what the run gave the copy's generators (see
// TCensusExpectations), compared instead of the source's current values;
// `charset_move`: the run's move into another default set, if it made one.
void CloseWithCensus(const CloneSettings& settings, TRunLog& log,
                     const std::map<std::string, std::string>& generator_values = {},
                     const std::optional<TCharsetMove>& charset_move = std::nullopt);

// For tests only: called with the census's attachment to the target just
// before the census reads it, so that a test can change the copy and see
// the census report it. An empty function removes the hook.
void SetBeforeCensusHook(std::function<void(db::Connection& target)> hook);

}  // namespace tandelo
