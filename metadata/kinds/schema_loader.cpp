// TMetaDatabase::LoadFromDatabase: reads the dialect, then walks the loader
// table (object_kinds.cpp), which says in which order the lists are read,
// with which query and by which family's loader.
#include <optional>
#include <stdexcept>
#include <string>

#include "db/character_set.h"
#include "db/connection.h"
#include "db/statement.h"
#include "db/transaction.h"
#include "metadata/kinds/comment_sources.h"
#include "metadata/kinds/loader_statements.h"
#include "metadata/kinds/object_kinds.h"
#include "metadata/names/identifier_quoting.h"
#include "metadata/nodes/catalogue_query.h"
#include "metadata/nodes/meta_comment.h"
#include "metadata/nodes/meta_constraint.h"
#include "metadata/nodes/meta_database.h"
#include "metadata/nodes/meta_field.h"
#include "metadata/nodes/meta_grant.h"
#include "metadata/nodes/meta_trigger.h"

namespace tandelo {
namespace {

constexpr std::string_view kCharacterSetQuery =
    "select   RDB$CHARACTER_SET_ID, RDB$CHARACTER_SET_NAME, "
    "RDB$BYTES_PER_CHARACTER from   RDB$CHARACTER_SETS";
constexpr std::string_view kDefaultCharsetQuery =
    "select   RDB$CHARACTER_SET_NAME from   RDB$DATABASE";
// Columns: 0 linger delay, 1 default SQL SECURITY (Firebird 4's catalogue;
// NULL on Firebird 3's).
constexpr TCatalogueQuery kDatabasePropertyQuery = {
    "select   RDB$LINGER, cast(null as boolean) from   RDB$DATABASE",
    "select   RDB$LINGER, RDB$SQL_SECURITY from   RDB$DATABASE"};

std::string TrimBlanks(std::string text) {
  // Catalogue names are padded with blanks; anything of code 32 or below
  // counts as padding.
  size_t first = 0;
  while (first < text.size() && static_cast<unsigned char>(text[first]) <= 32) ++first;
  size_t last = text.size();
  while (last > first && static_cast<unsigned char>(text[last - 1]) <= 32) --last;
  return text.substr(first, last - first);
}

}  // namespace

TLoaderStatements::TLoaderStatements(db::Transaction& transaction, int catalogue)
    : list(transaction), triggers(transaction), charsets(transaction), fields(transaction),
      keys(transaction), indices(transaction), foreign(transaction), checks(transaction),
      dimensions(transaction), grants(transaction), field_grants(transaction) {
  charsets.SetKeepRows(true);
  keys.SetKeepRows(true);
  triggers.SetSQL(std::string(kTriggerQuery.For(catalogue)));
  charsets.SetSQL(std::string(kCharacterSetQuery));
  keys.SetSQL(std::string(kKeyQuery));
  indices.SetSQL(std::string(kIndexQuery));
  foreign.SetSQL(std::string(kForeignKeyQuery));
  checks.SetSQL(std::string(kCheckQuery));
  dimensions.SetSQL(std::string(kArrayDimensionQuery));
  grants.SetSQL(std::string(kObjectGrantQuery));
  field_grants.SetSQL(std::string(kFieldGrantQuery));
}

void TMetaDatabase::LoadFromDatabase(db::Transaction& transaction) {
  db::Connection& connection = transaction.GetConnection();
  if (!connection.Connected())
    throw std::logic_error("LoadFromDatabase needs an attached connection");
  FName = connection.DatabaseName();

  // Names are written for the database's dialect from the first one read;
  // the catalogue's version says which columns the queries may read.
  {
    db::Statement settings(transaction);
    settings.SetSQL("select   MON$SQL_DIALECT, MON$ODS_MAJOR from   MON$DATABASE");
    settings.Open();
    FSqlDialect = settings.AsInt32(0);
    FCatalogueMajorVersion = MajorVersionOfOds(settings.AsInt32(1));
  }
  std::optional<TDialect1Names> dialect1_names;
  if (FSqlDialect == 1) dialect1_names.emplace();

  TLoaderStatements s(transaction, FCatalogueMajorVersion);
  for (const TKindLoader& loader : KindLoaders()) {
    if (!OIDDatabases.ContainsAny(loader.when)) continue;
    if (loader.list >= 0) ClearChildren(loader.list);
    if (FCatalogueMajorVersion < loader.since) continue;
    if (!loader.query.empty())
      s.list.SetSQL(std::string(loader.query.For(FCatalogueMajorVersion)));
    loader.load(*this, s, transaction);
  }
}

void TMetaDatabase::LoadProperties(db::Statement& list) {
  list.SetSQL(std::string(kDefaultCharsetQuery));
  list.Open();
  FDefaultCharset = StrToCharacterSet(TrimBlanks(list.AsString(0)));
  list.Close();
  // Properties of the whole database, with the full load only.
  if (!OIDDatabases.Contains(OIDDomain)) return;
  list.SetSQL(std::string(kDatabasePropertyQuery.For(FCatalogueMajorVersion)));
  list.Open();
  FLinger = list.IsNull(0) ? 0 : list.AsInt32(0);
  FDefaultSqlSecurity = ReadSqlSecurity(list, 1);
  list.SetSQL("select   MON$SWEEP_INTERVAL from   MON$DATABASE");
  list.Open();
  FSweepInterval = list.AsInt32(0);
}

void TMetaDatabase::LoadComments(db::Statement& list) {
  for (const TCommentSource& source : kCommentSources) {
    if (!OIDDatabases.Contains(source.Gate)) continue;
    list.SetSQL(std::string(source.Query));
    for (list.Open(); !list.Eof(); list.Next()) {
      std::string text = list.AsBlobText(3);
      // An empty comment is no comment: COMMENT ON ... IS '' removes one.
      if (TrimCatalogue(text).empty()) continue;
      auto part = [&list](int column) {
        return list.IsNull(column) ? std::string()
                                   : std::string(TrimCatalogueName(list.AsString(column)));
      };
      AddChild<TMetaComment>(kComments)
          .Assign(source.Kind, {part(0), part(1), part(2)}, std::move(text));
    }
  }
}

}  // namespace tandelo
