// TMetaDatabase: the root of a schema tree.
//
// It holds the objects of one database in child lists (domains, tables,
// views, procedures, generators, exceptions, external functions, roles,
// collations, PSQL functions, packages, database and DDL triggers,
// comments, the replication publication), in the order the loader read them,
// the loading options, the database default character set and, built on
// first use, the tables in foreign-key dependency order.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "db/character_set.h"
#include "metadata/nodes/loading_options.h"
#include "metadata/nodes/meta_node.h"
#include "metadata/nodes/sql_security.h"

namespace tandelo {

namespace db {
class Statement;
class Transaction;
}  // namespace db

class TMetaDomain;
class TMetaTable;
class TMetaTableField;
class TMetaView;
class TMetaProcedure;
class TMetaGenerator;
class TMetaException;
class TMetaUDF;
class TMetaRole;
class TMetaTrigger;
class TMetaCollation;
class TMetaFunction;
class TMetaPackage;
class TMetaDatabaseTrigger;
class TMetaComment;
class TMetaDatabaseGrant;
class TMetaMapping;
class TMetaFilter;
class TMetaCharacterSet;
class TMetaPublication;

class TMetaDatabase : public TMetaNode {
 public:
  // Child list indices.
  static constexpr int kDomains = 0, kTables = 1, kViews = 2, kProcedures = 3,
                       kGenerators = 4, kExceptions = 5, kUDFs = 6, kRoles = 7;
  // User-defined collations, in name order.
  static constexpr int kCollations = 8;
  // PSQL functions, packages, the triggers that belong to no table, and the
  // comments on objects, each in name order (comments by kind first).
  static constexpr int kFunctions = 9, kPackages = 10, kDatabaseTriggers = 11,
                       kComments = 12;
  // The privileges on no table, view or routine (USAGE, DDL privileges).
  static constexpr int kDatabaseGrants = 13;
  // The mappings of this database and the BLOB filters, in name order.
  static constexpr int kMappings = 14, kFilters = 15;
  // The character sets whose default collation was changed, in name order.
  static constexpr int kCharacterSets = 16;
  // The replication publication, when it differs from a new database's
  // (Firebird 4).
  static constexpr int kPublications = 17;
  // How many lists the database has; each is filled by one row of the
  // loader table (object_kinds.cpp), which the build checks.
  static constexpr int kListCount = 18;

  // Always a root, whatever owner it is given.
  explicit TMetaDatabase(TMetaNode* owner = nullptr);
  ~TMetaDatabase() override;

  std::string_view NodeClass() const override { return "Database"; }
  TMetaNodeType NodeType() const override { return TMetaNodeType::MetaDatabase; }
  // The whole schema script.
  void SaveToDDL(std::string& stream, TDDLOptions options) const override;
  // Its default SQL SECURITY, which Firebird 3 lacks.
  std::vector<std::string> UnheldBy(int reader) const override;

  // Fills the tree from the system tables, in the given transaction, list by
  // list as the loader table orders them (KindLoaders, object_kinds.h).
  void LoadFromDatabase(db::Transaction& transaction);
  // Steps of LoadFromDatabase, each reading with the statement `list` (its
  // text is replaced): the default character set and, with the domains
  // among the options, the linger delay and sweep interval; the comments on
  // every kind the options name (the list is not cleared first).
  void LoadProperties(db::Statement& list);
  void LoadComments(db::Statement& list);

  TOIDDatabases OIDDatabases = TOIDDatabases::All();
  TOIDTables OIDTables = TOIDTables::All();
  TOIDViews OIDViews = TOIDViews::All();
  TOIDProcedures OIDProcedures = TOIDProcedures::All();
  TOIDUDFs OIDUDFs = TOIDUDFs::All();
  TOIDRoles OIDRoles = TOIDRoles::All();
  bool SysInfos = false;

  TCharacterSet DefaultCharset() const { return FDefaultCharset; }
  void SetDefaultCharset(TCharacterSet charset) { FDefaultCharset = charset; }
  // The SQL dialect of the database (1 or 3), read first by every load: a
  // tree of dialect 1 names its objects for dialect 1 (TDialect1Names) and
  // its script says so first.
  int SqlDialect() const { return FSqlDialect; }
  void SetSqlDialect(int dialect) { FSqlDialect = dialect; }
  // The major version of the Firebird server that will read the tree's
  // statements (the target's; the source's for scripts without a target):
  // sequences start differently on 3 and on 4 (TSequenceRules). 3 unless
  // set; the run sets it, the load does not.
  int ReaderMajorVersion() const { return FReaderMajorVersion; }
  void SetReaderMajorVersion(int major) { FReaderMajorVersion = major; }
  // The major version of the Firebird whose catalogue the tree was read
  // from (MajorVersionOfOds of its on-disk structure), read first by
  // every load: the loaders read the columns that catalogue has
  // (TCatalogueQuery); the version its stored code was written for
  // (TMetaNode::CodeForReader). 3 unless loaded.
  int CatalogueMajorVersion() const { return FCatalogueMajorVersion; }
  void SetCatalogueMajorVersion(int major) { FCatalogueMajorVersion = major; }

  int DomainsCount() const { return ChildCount(kDomains); }
  TMetaDomain& Domains(int i) const;
  int TablesCount() const { return ChildCount(kTables); }
  TMetaTable& Tables(int i) const;
  int ViewsCount() const { return ChildCount(kViews); }
  TMetaView& Views(int i) const;
  int ProceduresCount() const { return ChildCount(kProcedures); }
  TMetaProcedure& Procedures(int i) const;
  int GeneratorsCount() const { return ChildCount(kGenerators); }
  TMetaGenerator& Generators(int i) const;
  int ExceptionsCount() const { return ChildCount(kExceptions); }
  TMetaException& Exceptions(int i) const;
  int UDFSCount() const { return ChildCount(kUDFs); }
  TMetaUDF& UDFS(int i) const;
  int RolesCount() const { return ChildCount(kRoles); }
  TMetaRole& Roles(int i) const;
  int CollationsCount() const { return ChildCount(kCollations); }
  TMetaCollation& Collations(int i) const;
  int FunctionsCount() const { return ChildCount(kFunctions); }
  TMetaFunction& Functions(int i) const;
  int PackagesCount() const { return ChildCount(kPackages); }
  TMetaPackage& Packages(int i) const;
  int DatabaseTriggersCount() const { return ChildCount(kDatabaseTriggers); }
  TMetaDatabaseTrigger& DatabaseTriggers(int i) const;
  // The triggers of no table in an order they can all be created in.
  std::vector<const TMetaDatabaseTrigger*> DatabaseTriggersInCreationOrder() const;
  int CommentsCount() const { return ChildCount(kComments); }
  TMetaComment& Comments(int i) const;
  int DatabaseGrantsCount() const { return ChildCount(kDatabaseGrants); }
  TMetaDatabaseGrant& DatabaseGrants(int i) const;
  int MappingsCount() const { return ChildCount(kMappings); }
  TMetaMapping& Mappings(int i) const;
  int FiltersCount() const { return ChildCount(kFilters); }
  TMetaFilter& Filters(int i) const;
  int CharacterSetsCount() const { return ChildCount(kCharacterSets); }
  TMetaCharacterSet& CharacterSets(int i) const;
  int PublicationsCount() const { return ChildCount(kPublications); }
  TMetaPublication& Publications(int i) const;

  // Properties of the database that no object carries, read with the
  // default character set: the linger delay in seconds (0: none) and the
  // sweep interval in transactions (0: no automatic sweep).
  int32_t Linger() const { return FLinger; }
  int32_t SweepInterval() const { return FSweepInterval; }
  void SetLinger(int32_t seconds) { FLinger = seconds; }
  void SetSweepInterval(int32_t transactions) { FSweepInterval = transactions; }
  // "ALTER DATABASE SET LINGER TO <n>;", or nothing without a linger delay.
  std::string AsLingerDDL() const;
  // The SQL SECURITY of the code that names none (Firebird 4's
  // RDB$DATABASE.RDB$SQL_SECURITY; unset: INVOKER).
  TSqlSecurity DefaultSqlSecurity() const { return FDefaultSqlSecurity; }
  void SetDefaultSqlSecurity(TSqlSecurity security) { FDefaultSqlSecurity = security; }
  // "ALTER DATABASE SET DEFAULT SQL SECURITY <DEFINER|INVOKER>;", or
  // nothing when unset.
  std::string AsDefaultSqlSecurityDDL() const;

  // Records, for every view, the relations and stored procedures it
  // selects from and the code that reads it, read with the statement `list`
  // (its text is replaced). The views must be loaded.
  void LoadViewDependencies(db::Statement& list);
  // The views in an order they can be created in: every view after the
  // views it selects from; name order when no view uses another.
  std::vector<TMetaView*> ViewsInDependencyOrder() const;
  // The same order split in three: the views that can be created with the
  // tables, those that wait for the indices, because their query names an
  // index or selects from such a view, and those of ViewsAfterCode.
  std::vector<TMetaView*> ViewsBeforeIndices() const;
  std::vector<TMetaView*> ViewsAfterIndices() const;
  // The views that reach a stored procedure through another view, with the
  // code they wait for, in the order to create them: each such view after
  // the code (procedure or package body) of every procedure it reaches, and
  // that code after the views of this list it reads. Firebird gives such a
  // view's columns the procedure's own implicit parameter domains, which no
  // later ALTER of the procedure may replace (a view that selects from the
  // procedure itself is updated by the ALTER instead). The code here is
  // given once, here: the code steps leave it out. Views and code nodes of
  // the procedure and package lists; a circle (code that reads a view that
  // waits for that code, which Firebird cannot hold) is cut where it
  // closes, so each comes out once.
  std::vector<const TMetaNode*> ViewsAfterCode() const;

  // Marks the computed columns whose expressions read another table or a
  // view, read with the statement `list` (its text is replaced). The tables
  // must be loaded.
  void LoadComputedDependencies(db::Statement& list);
  // Those columns, table by table in list order: their expressions are set
  // once every table and the views created with them exist...
  std::vector<const TMetaTableField*> ComputedFieldsAfterTables() const;
  // ...except those that read a view created after the rows
  // (ViewsAfterIndices, ViewsAfterCode), set once every view exists.
  std::vector<const TMetaTableField*> ComputedFieldsAfterViews() const;

  // Position in the table list of the table whose node name equals
  // MetaQuote(name); raises "Table \"%s\" not found.".
  int FindTableIndex(std::string_view name) const;
  // Position in the domain list of the domain named `name` (node form);
  // raises "Domain %s not found.".
  int FindDomainIndex(std::string_view name) const;
  // Name look-ups ignoring ASCII case; nullptr when none matches.
  TMetaTable* FindTableName(std::string_view name) const;
  TMetaView* FindViewName(std::string_view name) const;
  TMetaProcedure* FindProcName(std::string_view name) const;
  TMetaException* FindExceptionName(std::string_view name) const;
  TMetaGenerator* FindGeneratorName(std::string_view name) const;
  TMetaUDF* FindUDFName(std::string_view name) const;
  TMetaFunction* FindFunctionName(std::string_view name) const;
  TMetaRole* FindRoleName(std::string_view name) const;
  TMetaDomain* FindDomainName(std::string_view name) const;
  TMetaTrigger* FindTriggerName(std::string_view name) const;

  // The tables in dependency order: every table after the tables its
  // foreign keys reference. Built on first use, rebuilt when the table count
  // changed; a cycle raises EDatabaseError.
  int SortedTablesCount();
  TMetaTable& SortedTables(int i);
  void SortTables();

 private:
  TCharacterSet FDefaultCharset = TCharacterSet::csNONE;
  int FSqlDialect = 3;
  int FReaderMajorVersion = 3;
  int FCatalogueMajorVersion = 3;
  int32_t FLinger = 0;
  TSqlSecurity FDefaultSqlSecurity = TSqlSecurity::kUnset;
  // Firebird's default for a new database; a source that cannot tell keeps it.
  int32_t FSweepInterval = 20000;
  std::vector<TMetaTable*> FSortedTables;  // not owned: entries of list 1
};

}  // namespace tandelo
