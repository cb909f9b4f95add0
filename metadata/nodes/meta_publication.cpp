/*
 * Reads the replication publications of a database into nodes and turns each node back into the
 * ALTER DATABASE statements that recreate it. LoadPublications groups the joined rows by
 * publication and adds nodes to the database's list. Statements works from the node's flags and
 * tables, and also from the database's own tables when later ones join; SaveToDDLNode writes the
 * same list as text.
 */
#include "metadata/nodes/meta_publication.h"

#include <algorithm>

#include "db/statement.h"
#include "metadata/names/identifier_quoting.h"
#include "metadata/nodes/meta_database.h"
#include "metadata/nodes/meta_field.h"
#include "metadata/nodes/meta_table.h"

namespace tandelo {
namespace {

std::string NameList(const std::vector<std::string>& names) {
  std::string list;
  for (const std::string& name : names) list += (list.empty() ? "" : ", ") + name;
  return list;
}

// "<verb> TABLE A, B <to|from> PUBLICATION" as a statement and its line.
TPublicationStatement TableStatement(std::string_view verb, const std::vector<std::string>& tables,
                                     std::string_view preposition) {
  const std::string words = std::string(verb) + " TABLE " + NameList(tables) + " " +
                            std::string(preposition) + " PUBLICATION";
  return {words, "ALTER DATABASE " + words + ";"};
}

}  // namespace

std::vector<std::string> TMetaPublication::UnheldBy(int reader) const {
  std::vector<std::string> unheld;
  if (reader >= 4) return unheld;
  if (FEnabled) unheld.emplace_back("enabled");
  if (FIncludesLaterTables) unheld.emplace_back("the tables created later join it");
  if (!FTables.empty()) unheld.push_back("tables " + NameList(FTables));
  return unheld;
}

void TMetaPublication::LoadPublications(TMetaDatabase& database, db::Statement& list) {
  // Read whole first: a publication as a new database has it gets no node.
  struct Read {
    std::string name;
    bool enabled = false, later_tables = false;
    std::vector<std::string> tables;
  };
  std::vector<Read> read;
  for (list.Open(); !list.Eof(); list.Next()) {
    const std::string name = MetaQuote(TrimCatalogueName(list.AsString(0)));
    // The query sorts by publication, so the rows of one are adjacent and comparing with the last
    // entry is enough: rows (P, A) and (P, B) give one entry with two tables.
    if (read.empty() || read.back().name != name)
      read.push_back({name, list.AsInt16(1) != 0, list.AsInt16(2) != 0, {}});
    // The left join yields a NULL table for a publication without tables; its entry then stays
    // with none.
    if (!list.IsNull(3)) read.back().tables.push_back(MetaQuote(TrimCatalogueName(list.AsString(3))));
  }
  for (Read& publication : read) {
    if (!publication.enabled && !publication.later_tables && publication.tables.empty()) continue;
    TMetaPublication& node = database.AddChild<TMetaPublication>(TMetaDatabase::kPublications);
    node.FName = std::move(publication.name);
    node.FEnabled = publication.enabled;
    node.FIncludesLaterTables = publication.later_tables;
    node.FTables = std::move(publication.tables);
  }
}

std::vector<TPublicationStatement> TMetaPublication::Statements() const {
  std::vector<TPublicationStatement> statements;
  // INCLUDE ALL may take in more than the node holds, so the rest is taken out again: with A, B
  // and C in the database and A and C in the node, EXCLUDE TABLE B FROM PUBLICATION follows. The
  // database's tables must be loaded by then, or B would be missed.
  if (FIncludesLaterTables) {
    statements.push_back({"INCLUDE ALL TO PUBLICATION", "ALTER DATABASE INCLUDE ALL TO PUBLICATION;"});
    std::vector<std::string> left_out;
    const TMetaDatabase& database = GetDatabase();
    for (int i = 0; i < database.TablesCount(); ++i) {
      const TMetaTable& table = database.Tables(i);
      if (table.HoldsData() &&
          std::find(FTables.begin(), FTables.end(), table.Name()) == FTables.end())
        left_out.push_back(table.Name());
    }
    if (!left_out.empty()) statements.push_back(TableStatement("EXCLUDE", left_out, "FROM"));
  } else if (!FTables.empty()) {
    statements.push_back(TableStatement("INCLUDE", FTables, "TO"));
  }
  if (FEnabled) statements.push_back({"ENABLE PUBLICATION", "ALTER DATABASE ENABLE PUBLICATION;"});
  return statements;
}

void TMetaPublication::SaveToDDLNode(std::string& stream, TDDLOptions) const {
  bool first = true;
  for (const TPublicationStatement& statement : Statements()) {
    // The break goes between statements, not after the last; a node with nothing set writes
    // nothing.
    if (!first) stream += "\r\n";
    first = false;
    stream += statement.sql;
  }
}

TMetaPublication& TMetaDatabase::Publications(int i) const {
  return Child<TMetaPublication>(kPublications, i);
}

}  // namespace tandelo
