// The statements of each step of the kind table, one small function per
// kind; the order and the sections live in object_kinds.h.
#include "metadata/object_kinds.h"

#include <string>
#include <vector>

#include "metadata/census_kinds.h"
#include "metadata/meta_character_set.h"
#include "metadata/meta_collation.h"
#include "metadata/meta_comment.h"
#include "metadata/meta_constraint.h"
#include "metadata/meta_database_grant.h"
#include "metadata/meta_database_trigger.h"
#include "metadata/meta_exception.h"
#include "metadata/meta_field.h"
#include "metadata/meta_filter.h"
#include "metadata/meta_function.h"
#include "metadata/meta_generator.h"
#include "metadata/meta_grant.h"
#include "metadata/meta_mapping.h"
#include "metadata/meta_package.h"
#include "metadata/meta_procedure.h"
#include "metadata/meta_role.h"
#include "metadata/meta_table.h"
#include "metadata/meta_trigger.h"
#include "metadata/meta_udf.h"

namespace tandelo {
namespace {

using TStatements = std::vector<TKindStatement>;

// Every census kind is compared in the order of the first step that names
// it; one that no step names would never be compared.
constexpr bool EveryCensusKindHasAStep() {
  for (const TCensusKind& census : kCensusKinds) {
    bool named = false;
    // Kinds() gives both the objects and the parts name of a step, so "Parameter" counts as named
    // although it stands only as the part of a procedure.
    for (const TKindStep& step : object_kinds_detail::kSteps)
      for (std::string_view kind : step.census.Kinds()) named = named || kind == census.Kind;
    if (!named) return false;
  }
  return true;
}
static_assert(EveryCensusKindHasAStep(), "a census kind that no step of the kind table names");

// The converse of the check above: a census name misspelt in a row of the table stops the build.
constexpr bool EveryNamedCensusKindExists() {
  for (const TKindStep& step : object_kinds_detail::kSteps)
    for (std::string_view kind : step.census.Kinds()) {
      // An empty name counts as found, because a step without parts leaves the second name empty
      // and kComments leaves both empty.
      bool found = kind.empty();
      for (const TCensusKind& census : kCensusKinds) found = found || kind == census.Kind;
      if (!found) return false;
    }
  return true;
}
static_assert(EveryNamedCensusKindExists(), "a step names a census kind census_kinds.h lacks");

// The statement of each node of database list `list`: its whole text.
TStatements ListStatements(const TMetaDatabase& database, int list, TDDLOptions options) {
  TStatements statements;
  for (int i = 0; i < database.ChildCount(list); ++i) {
    const TMetaNode& node = database.GetChild(list, i);
    std::string sql;
    node.SaveToDDL(sql, options);
    // Only the name and the SQL are set. The empty script, followup and refusal tell the writers
    // to take the SQL as it stands.
    statements.push_back({node.Name(), std::move(sql)});
  }
  return statements;
}

// The children of list `child_list` (part 0) and, when given, of
// `second_list` (part 1) of every node of database list `owners`, owner by
// owner.
TStatements ChildStatements(const TMetaDatabase& database, int owners, int child_list,
                            TDDLOptions options, int second_list = -1) {
  TStatements statements;
  for (int p = 0; p < database.ChildCount(owners); ++p) {
    const TMetaNode& owner = database.GetChild(owners, p);
    // Both parts of one owner come before the next owner: T1's grants, T1's column grants, then
    // T2's grants. The part number lets a writer sort them into separate sections.
    for (int part = 0; part < 2; ++part) {
      const int list = part == 0 ? child_list : second_list;
      // Without a second list its index is -1, and part 1 adds nothing.
      if (list < 0) continue;
      for (int i = 0; i < owner.ChildCount(list); ++i) {
        const TMetaNode& child = owner.GetChild(list, i);
        std::string sql;
        child.SaveToDDL(sql, options);
        // The three empty braces stand for script, followup and refusal, so that the last value
        // lands in `part`. A field added to TKindStatement ahead of `part` would shift these
        // positions.
        statements.push_back({child.Name(), std::move(sql), {}, {}, {}, part});
      }
    }
  }
  return statements;
}

// A routine or trigger whose stored source is empty cannot be recreated
// from its text.
TKindStatement Code(std::string_view kind, const std::string& name, const std::string& source,
                    std::string sql) {
  TKindStatement statement{name, std::move(sql)};
  // The test is on the trimmed source, so one that trims to nothing counts as missing. The SQL
  // stays in the statement, but a refusal takes precedence over it.
  if (TrimCatalogue(source).empty()) statement.refusal = MissingSourceMessage(kind, name);
  return statement;
}

TStatements Properties(const TMetaDatabase& database) {
  TStatements statements;
  // A linger of 0 gives no statement, so a database with nothing set leaves the step empty and its
  // section out.
  if (database.Linger() > 0) statements.push_back({"LINGER", database.AsLingerDDL()});
  const int32_t sweep = database.SweepInterval();
  // The default is read from a freshly built TMetaDatabase instead of being repeated here; only an
  // interval that differs from it is reported.
  if (sweep != TMetaDatabase().SweepInterval()) {
    TKindStatement comment{"SWEEP INTERVAL", ""};
    comment.script = "/* Sweep interval " + std::to_string(sweep) + ": gfix -housekeeping " +
                     std::to_string(sweep) + " */";
    // The SQL is empty, so the run and the isql script must pass this entry over; the flag marks
    // it for the schema script alone.
    comment.script_only = true;
    statements.push_back(std::move(comment));
  }
  return statements;
}

// The schema script creates each generator with its value; the run sets
// the values after the rows.
TStatements Generators(const TMetaDatabase& database) {
  TStatements statements;
  for (int i = 0; i < database.GeneratorsCount(); ++i) {
    const TMetaGenerator& generator = database.Generators(i);
    // The second value is for the run and the isql script, the third for the schema script, which
    // holds it in place of the second.
    statements.push_back({generator.Name(), generator.AsCreateDLL(), generator.AsDDLNode()});
  }
  return statements;
}

// Part 0 sets the generators and part 1 restarts the identity columns. The step's row gives part 0
// no section title, because the schema script has already created the generators with their
// values.
TStatements GeneratorValues(const TMetaDatabase& database) {
  TStatements statements;
  for (int i = 0; i < database.GeneratorsCount(); ++i)
    statements.push_back({database.Generators(i).Name(), database.Generators(i).AsAlterDDL()});
  for (int t = 0; t < database.TablesCount(); ++t) {
    const TMetaTable& table = database.Tables(t);
    // The column is named with its table, as in "T.ID", since a column name alone may occur in
    // several tables.
    for (int i = 0; i < table.FieldsCount(); ++i)
      if (table.Fields(i).IsIdentity())
        statements.push_back({table.Name() + "." + table.Fields(i).Name(),
                              table.Fields(i).AsRestartDDL(), {}, {}, {}, 1});
  }
  return statements;
}

// First half of a pair with RoutineBodies: the routines made here without code are altered there
// to carry it, which lets routines call each other whatever their order.
TStatements EmptyRoutines(const TMetaDatabase& database, bool procedures) {
  TStatements statements;
  if (procedures)
    for (int i = 0; i < database.ProceduresCount(); ++i)
      statements.push_back(
          {database.Procedures(i).Name(), database.Procedures(i).AsCreateEmptyDDL()});
  else
    for (int i = 0; i < database.FunctionsCount(); ++i)
      statements.push_back(
          {database.Functions(i).Name(), database.Functions(i).AsCreateEmptyDDL()});
  return statements;
}

TStatements PackageHeaders(const TMetaDatabase& database, bool after_tables,
                           TDDLOptions options) {
  TStatements statements;
  for (int i = 0; i < database.PackagesCount(); ++i) {
    const TMetaPackage& package = database.Packages(i);
    // KindStatements calls this for two steps with opposite flags, so each package passes the test
    // in just one of them and its header is created once.
    if (package.UsesColumnTypes() != after_tables) continue;
    std::string sql;
    package.SaveToDDL(sql, options);
    statements.push_back({package.Name(), std::move(sql)});
  }
  return statements;
}

// The order of `views` is kept, since a view can be created only after the views it selects from;
// the caller's list has to be sorted that way.
TStatements Views(const std::vector<TMetaView*>& views, TDDLOptions options) {
  TStatements statements;
  for (const TMetaView* view : views) {
    std::string sql;
    view->SaveToDDLNode(sql, options);
    statements.push_back({view->Name(), std::move(sql)});
  }
  return statements;
}

TStatements Tables(const TMetaDatabase& database, TDDLOptions options) {
  TStatements statements;
  for (int i = 0; i < database.TablesCount(); ++i) {
    std::string sql;
    // The table's constraints, indices, triggers and grants are not gathered here: they have later
    // steps of their own, which read them from the table's child lists.
    database.Tables(i).SaveToDDLNode(sql, options);
    statements.push_back({database.Tables(i).Name(), std::move(sql)});
  }
  return statements;
}

// The database picks these columns. They are added to tables that already exist, so this step has
// to follow both the tables and the views that the expressions may read.
TStatements ComputedFields(const TMetaDatabase& database) {
  TStatements statements;
  for (const TMetaTableField* field : database.ComputedFieldsAfterTables())
    statements.push_back({field->Parent()->Name() + "." + field->Name(), field->AsComputedDDL()});
  return statements;
}

// An index that names neither columns nor an expression cannot be
// recreated; an inactive one is created, then deactivated (the last line of
// its text: the expression may hold line breaks).
TStatements Indices(const TMetaDatabase& database, TDDLOptions options) {
  TStatements statements;
  for (int t = 0; t < database.TablesCount(); ++t)
    for (int i = 0; i < database.Tables(t).IndicesCount(); ++i) {
      const TMetaIndex& index = database.Tables(t).Indices(i);
      std::string text;
      index.SaveToDDL(text, options);
      // The text is copied, not moved, because the split below still searches and cuts it.
      TKindStatement statement{index.Name(), text};
      if (index.IsUnrecreatable()) {
        // An index refused here is not split, even when inactive: nothing of it will be executed.
        statement.refusal = index.UnrecreatableMessage();
      } else if (const size_t split = text.rfind("\r\n");
                 !index.Active() && split != std::string::npos) {
        // The cut is at the last line break, since earlier ones may belong to the expression. What
        // precedes it creates the index; what follows, past the two characters of the break,
        // deactivates it. An inactive index whose text has no break keeps it whole in the SQL.
        statement.sql = text.substr(0, split);
        statement.followup = text.substr(split + 2);
        // The move comes last because both substr calls above read the text.
        statement.script = std::move(text);
      }
      statements.push_back(std::move(statement));
    }
  return statements;
}

// Serves tables and views alike: `owners` is a database list and `triggers` the index of the
// trigger list within each owner. ChildStatements would not do, as it has no check for a missing
// source.
TStatements Triggers(const TMetaDatabase& database, int owners, int triggers,
                     TDDLOptions options) {
  TStatements statements;
  for (int p = 0; p < database.ChildCount(owners); ++p) {
    const TMetaNode& owner = database.GetChild(owners, p);
    for (int i = 0; i < owner.ChildCount(triggers); ++i) {
      // The list passed as `triggers` must hold TMetaTrigger nodes, for the child is taken as that
      // type to reach its source.
      const auto& trigger = owner.Child<TMetaTrigger>(triggers, i);
      std::string sql;
      trigger.SaveToDDL(sql, options);
      statements.push_back(Code("Trigger", trigger.Name(), trigger.Source(), std::move(sql)));
    }
  }
  return statements;
}

// Fills the routines that EmptyRoutines created, by ALTER. It must run after that step; a routine
// refused for want of a source keeps its empty form in the copy.
TStatements RoutineBodies(const TMetaDatabase& database, bool procedures) {
  TStatements statements;
  if (procedures)
    for (int i = 0; i < database.ProceduresCount(); ++i) {
      const TMetaProcedure& procedure = database.Procedures(i);
      statements.push_back(
          Code("Procedure", procedure.Name(), procedure.Source(), procedure.AsAlterDDL()));
    }
  else
    for (int i = 0; i < database.FunctionsCount(); ++i) {
      const TMetaFunction& function = database.Functions(i);
      statements.push_back(
          Code("Function", function.Name(), function.Source(), function.AsAlterDDL()));
    }
  return statements;
}

TStatements PackageBodies(const TMetaDatabase& database) {
  TStatements statements;
  // A package may consist of a header alone; it then gives no statement here, and the section is
  // left out when no package has a body.
  for (int i = 0; i < database.PackagesCount(); ++i)
    if (database.Packages(i).HasBody())
      statements.push_back({database.Packages(i).Name(), database.Packages(i).AsBodyDDL()});
  return statements;
}

TStatements DatabaseTriggers(const TMetaDatabase& database, TDDLOptions options) {
  TStatements statements;
  // The order comes from the database, not from the plain list, because it matters: a DDL trigger
  // on CREATE TRIGGER, once active, fires when later triggers are created.
  for (const TMetaDatabaseTrigger* trigger : database.DatabaseTriggersInCreationOrder()) {
    std::string sql;
    trigger->SaveToDDL(sql, options);
    statements.push_back(Code("Trigger", trigger->Name(), trigger->Source(), std::move(sql)));
  }
  return statements;
}

}  // namespace

std::vector<TKindStatement> KindStatements(const TMetaDatabase& database, TObjectKind kind,
                                           TDDLOptions options) {
  using enum TObjectKind;
  using D = TMetaDatabase;
  // The switch names every enumerator and has no default, so that a compiler can warn when a new
  // kind lacks its case. Without one, the new step would yield no statements and its objects would
  // be missing from the output.
  switch (kind) {
    case kProperties: return Properties(database);
    // The prefix is needed: plain kRoles is the object kind here, while D::kRoles is the index of
    // the database's list.
    case kRoles: return ListStatements(database, D::kRoles, options);
    case kExternalFunctions: return ListStatements(database, D::kUDFs, options);
    case kFilters: return ListStatements(database, D::kFilters, options);
    case kCollations: return ListStatements(database, D::kCollations, options);
    case kDomains: return ListStatements(database, D::kDomains, options);
    case kGenerators: return Generators(database);
    case kExceptions: return ListStatements(database, D::kExceptions, options);
    // Kinds whose functions take no options render the same text whatever the caller passes.
    case kEmptyProcedures: return EmptyRoutines(database, /*procedures=*/true);
    case kEmptyFunctions: return EmptyRoutines(database, /*procedures=*/false);
    case kPackageHeaders: return PackageHeaders(database, /*after_tables=*/false, options);
    case kTables: return Tables(database, options);
    case kPackageHeadersAfterTables:
      return PackageHeaders(database, /*after_tables=*/true, options);
    case kViews: return Views(database.ViewsBeforeIndices(), options);
    case kDefaultCollations: return ListStatements(database, D::kCharacterSets, options);
    case kComputedFields: return ComputedFields(database);
    case kGeneratorValues: return GeneratorValues(database);
    // Keys, checks and foreign keys differ only in the child list they read. Each is a separate
    // step, so that unique and primary keys of all tables exist before a foreign key refers to
    // them.
    case kUniqueKeys: return ChildStatements(database, D::kTables, TMetaTable::kUniques, options);
    case kPrimaryKeys: return ChildStatements(database, D::kTables, TMetaTable::kPrimary, options);
    case kForeignKeys: return ChildStatements(database, D::kTables, TMetaTable::kForeign, options);
    case kIndices: return Indices(database, options);
    case kViewsAfterIndices: return Views(database.ViewsAfterIndices(), options);
    case kChecks: return ChildStatements(database, D::kTables, TMetaTable::kChecks, options);
    case kTableTriggers: return Triggers(database, D::kTables, TMetaTable::kTriggers, options);
    case kViewTriggers: return Triggers(database, D::kViews, TMetaView::kTriggers, options);
    case kProcedureBodies: return RoutineBodies(database, /*procedures=*/true);
    case kFunctionBodies: return RoutineBodies(database, /*procedures=*/false);
    case kPackageBodies: return PackageBodies(database);
    case kDatabaseTriggers: return DatabaseTriggers(database, options);
    case kRoleGrants: return ChildStatements(database, D::kRoles, TMetaRole::kGrants, options);
    case kTableGrants:
      // The grants on the table become part 0 and those on its columns part 1, matching the two
      // sections and the two log lines of the step's row.
      return ChildStatements(database, D::kTables, TMetaTable::kGrants, options,
                             TMetaTable::kFieldsGrants);
    case kViewGrants:
      return ChildStatements(database, D::kViews, TMetaView::kGrants, options,
                             TMetaView::kFieldsGrants);
    case kProcedureGrants:
      return ChildStatements(database, D::kProcedures, TMetaProcedure::kGrants, options);
    case kFunctionGrants:
      return ChildStatements(database, D::kFunctions, TMetaFunction::kGrants, options);
    case kPackageGrants:
      return ChildStatements(database, D::kPackages, TMetaPackage::kGrants, options);
    case kDatabaseGrants: return ListStatements(database, D::kDatabaseGrants, options);
    case kMappings: return ListStatements(database, D::kMappings, options);
    case kComments: return ListStatements(database, D::kComments, options);
  }
  // Reached only with a value outside the enumeration.
  return {};
}

bool SectionShown(TShown shown, const TKindStep& step, const TMetaDatabase& database, bool any) {
  switch (shown) {
    case TShown::kAlways: return true;
    case TShown::kWhenAny: return any;
    // `any` is ignored here: with one table and no foreign key, the FOREIGN KEYS section still
    // stands. A row using this rule must set `owners`, whose default of -1 is no list.
    case TShown::kWithOwners: return database.ChildCount(step.owners) > 0;
  }
  return any;
}

}  // namespace tandelo
