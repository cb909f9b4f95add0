// The engine route: the rows of a table moved by the target's own engine.
//
// Run inside the target's attachment, one selectable EXECUTE BLOCK per
// table reads the source with EXECUTE STATEMENT ... ON EXTERNAL and inserts
// every row it fetches, so that no row passes through this program: the
// target's server opens the source itself (in its own process when both
// databases are on that server, through its remote provider otherwise).
//
// Every table's rows are moved in one snapshot transaction of the target
// (TEngineRoute's own), whose external transaction on the source serves
// every block: all tables come from one moment of the source. A table is
// committed (retaining, so that moment is kept) once all its rows are in;
// a table whose block fails is undone to its savepoint, leaving nothing of
// it written. The source's user and password travel as parameters of the
// block, never in its text.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "clone/clone_settings.h"
#include "db/batch_writer.h"
#include "db/row_reader.h"

namespace tandelo {

namespace db {
class Connection;
class Transaction;
}  // namespace db
class TMetaTable;

// The route the rows of a run take, chosen once before the first row.
struct TRowsRouteChoice {
  bool engine = false;
  // The source as the target's server opens it (engine route only).
  std::string source_for_target;
  // Why the rows go through this program (client route only).
  std::string reason;
};

// What decides the route besides the settings.
struct TRouteFacts {
  bool source_opens_here = false;  // the source is opened by the engine in this process
  bool target_opens_here = false;  // the target is too
  int dialect = 3;                 // of the source
  bool none_text_moved = false;    // a NONE source's text moved from -se's set
};

// The engine route when the settings and the facts allow it; -rr forces
// either route (TRowsRoute::kEngine where it cannot be taken still names
// the reason: the caller refuses the run). `source` and `target` are the
// connection strings as this program opens them.
TRowsRouteChoice ChooseRowsRoute(const CloneSettings& settings, const TRouteFacts& facts);

// The source's connection string as the server that `target` names sees
// it: the file alone when both name the same server (host and port, the
// loopback names alike), otherwise `source` as it is. Empty when `source`
// opens in this process or `target` names no server.
std::string SourceAsTargetServerSeesIt(const std::string& source, const std::string& target);

// Why the engine route cannot carry `table`'s rows (a column type the
// external statement cannot pass), or empty.
std::string EngineRouteRefusal(const TMetaTable& table);

class TEngineRoute {
 public:
  // `target` stays attached while the route lives: the route's
  // transaction is on it.
  TEngineRoute(db::Connection& target, const TDatabase& source,
               std::string source_for_target);
  // Rolls back what was not committed (a run that stops between tables).
  ~TEngineRoute();
  TEngineRoute(const TEngineRoute&) = delete;
  TEngineRoute& operator=(const TEngineRoute&) = delete;

  // Reads `select` on the source and executes `write` (one parameter for
  // each column of `select`, in order) for every row, the parameters at
  // `empty_positions` NULL. `progress` is called with the rows written so
  // far every `every` rows and after the last row, when not a multiple;
  // `between` between those counts (it may raise to stop). Returns the row
  // count, committed. On failure nothing of the table stays and the
  // target's error is raised.
  int64_t Move(const db::RowQuery& select, const db::RowStatement& write,
               const std::vector<int>& empty_positions, int64_t every,
               const std::function<void(int64_t)>& progress,
               const std::function<void()>& between);
  // Ends the route's transaction, committing.
  void Finish();

 private:
  TDatabase source_;
  std::string source_for_target_;
  std::unique_ptr<db::Transaction> transaction_;
};

}  // namespace tandelo
