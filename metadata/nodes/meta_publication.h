// TMetaPublication: the replication publication of a Firebird 4 database
// (RDB$DEFAULT, the only one Firebird 4 has): whether it is enabled, whether
// the tables created later join it, and the tables it holds.
//
// The node hangs in the database's publication list only where the
// publication differs from a new database's (disabled, later tables left
// out, no table). Its statements are ALTER DATABASE ones, which name no
// publication, and need every table to exist. isql's extract does not show
// a publication; the census compares it. Rendering cannot fail.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "metadata/nodes/meta_node.h"

namespace tandelo {

namespace db {
class Statement;
}

class TMetaDatabase;

// Every publication with its tables, one row per table (one row with a NULL
// table for a publication without any), by publication and table name.
// Columns: 0 publication, 1 enabled flag, 2 auto-enable flag, 3 table.
inline constexpr std::string_view kPublicationQuery =
    "select   P.RDB$PUBLICATION_NAME, P.RDB$ACTIVE_FLAG, P.RDB$AUTO_ENABLE, "
    "T.RDB$TABLE_NAME from   RDB$PUBLICATIONS P left join RDB$PUBLICATION_TABLES T "
    "on (T.RDB$PUBLICATION_NAME = P.RDB$PUBLICATION_NAME) order by   "
    "P.RDB$PUBLICATION_NAME, T.RDB$TABLE_NAME";

// One statement of a publication: how a run's line names it, and its text.
struct TPublicationStatement {
  std::string name;
  std::string sql;
};

class TMetaPublication : public TMetaNode {
 public:
  explicit TMetaPublication(TMetaNode* owner) : TMetaNode(owner) {}

  std::string_view NodeClass() const override { return "Publication"; }
  // What Firebird 3, which has no publication, cannot hold: that it is
  // enabled, that later tables join it, its tables.
  std::vector<std::string> UnheldBy(int reader) const override;

  // Reads the opened publication query into the database's publication
  // list: a node for each publication that differs from a new database's.
  static void LoadPublications(TMetaDatabase& database, db::Statement& list);

  // The statements that make a new database's publication this one, in
  // order: with later tables joining, "ALTER DATABASE INCLUDE ALL TO
  // PUBLICATION;" (which takes every table that keeps its rows in the
  // database, and sets that) and the exclusion of the database's tables it
  // does not hold; otherwise the inclusion of its tables; then "ALTER
  // DATABASE ENABLE PUBLICATION;" when enabled.
  std::vector<TPublicationStatement> Statements() const;
  // The statements, one per line.
  void SaveToDDLNode(std::string& stream, TDDLOptions options) const override;

  // The tables it holds, node form, in name order.
  const std::vector<std::string>& Tables() const { return FTables; }
  void SetEnabled(bool enabled) { FEnabled = enabled; }
  void SetIncludesLaterTables(bool included) { FIncludesLaterTables = included; }
  void AddTable(std::string table) { FTables.push_back(std::move(table)); }

 private:
  bool FEnabled = false;
  bool FIncludesLaterTables = false;
  std::vector<std::string> FTables;
};

}  // namespace tandelo
