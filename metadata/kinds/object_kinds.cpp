// The kind tables: every step of the creation, in order, each with the small
// function that gives its statements, then every step of a load, in order,
// each with the small function that reads its list (the functions first,
// each table after them). The fields of a row are explained in
// object_kinds.h.
#include "metadata/kinds/object_kinds.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "metadata/kinds/census_kinds.h"
#include "metadata/kinds/loader_statements.h"
#include "metadata/names/identifier_quoting.h"
#include "metadata/nodes/meta_character_set.h"
#include "metadata/nodes/meta_collation.h"
#include "metadata/nodes/meta_comment.h"
#include "metadata/nodes/meta_constraint.h"
#include "metadata/nodes/meta_database_grant.h"
#include "metadata/nodes/meta_database_trigger.h"
#include "metadata/nodes/meta_exception.h"
#include "metadata/nodes/meta_field.h"
#include "metadata/nodes/meta_filter.h"
#include "metadata/nodes/meta_function.h"
#include "metadata/nodes/meta_generator.h"
#include "metadata/nodes/meta_grant.h"
#include "metadata/nodes/meta_mapping.h"
#include "metadata/nodes/meta_package.h"
#include "metadata/nodes/meta_procedure.h"
#include "metadata/nodes/meta_publication.h"
#include "metadata/nodes/meta_role.h"
#include "metadata/nodes/meta_table.h"
#include "metadata/nodes/meta_trigger.h"
#include "metadata/nodes/meta_udf.h"

namespace tandelo {
namespace {

using TStatements = std::vector<TKindStatement>;

// The statement of each node of database list `list`: its whole text.
template <int list>
TStatements List(const TMetaDatabase& database, TDDLOptions options) {
  static_assert(list >= 0 && list < TMetaDatabase::kListCount, "no such database list");
  TStatements statements;
  for (int i = 0; i < database.ChildCount(list); ++i) {
    const TMetaNode& node = database.GetChild(list, i);
    std::string sql;
    node.SaveToDDL(sql, options);
    statements.push_back({node.Name(), std::move(sql)});
  }
  return statements;
}

// The children of list `child_list` (part 0) and, when given, of
// `second_list` (part 1) of every node of database list `owners`, owner by
// owner.
template <int owners, int child_list, int second_list = -1>
TStatements Children(const TMetaDatabase& database, TDDLOptions options) {
  TStatements statements;
  for (int p = 0; p < database.ChildCount(owners); ++p) {
    const TMetaNode& owner = database.GetChild(owners, p);
    for (int part = 0; part < 2; ++part) {
      const int list = part == 0 ? child_list : second_list;
      if (list < 0) continue;
      for (int i = 0; i < owner.ChildCount(list); ++i) {
        const TMetaNode& child = owner.GetChild(list, i);
        std::string sql;
        child.SaveToDDL(sql, options);
        statements.push_back({child.Name(), std::move(sql), {}, {}, {}, part});
      }
    }
  }
  return statements;
}

// A routine or trigger whose stored source is empty cannot be recreated
// from its text.
TKindStatement Code(std::string_view kind, const std::string& name, bool has_code,
                    std::string sql) {
  TKindStatement statement{name, std::move(sql)};
  if (!has_code) statement.refusal = MissingSourceMessage(kind, name);
  return statement;
}

TStatements Properties(const TMetaDatabase& database, TDDLOptions) {
  TStatements statements;
  if (database.Linger() > 0) statements.push_back({"LINGER", database.AsLingerDDL()});
  if (database.DefaultSqlSecurity() != TSqlSecurity::kUnset)
    statements.push_back({"DEFAULT SQL SECURITY", database.AsDefaultSqlSecurityDDL()});
  const int32_t sweep = database.SweepInterval();
  if (sweep != TMetaDatabase().SweepInterval()) {
    TKindStatement comment{"SWEEP INTERVAL", ""};
    comment.script = "/* Sweep interval " + std::to_string(sweep) + ": gfix -housekeeping " +
                     std::to_string(sweep) + " */";
    comment.script_only = true;
    statements.push_back(std::move(comment));
  }
  return statements;
}

// The schema script creates each generator with its value; the run sets
// the values after the rows.
TStatements Generators(const TMetaDatabase& database, TDDLOptions) {
  TStatements statements;
  for (int i = 0; i < database.GeneratorsCount(); ++i) {
    const TMetaGenerator& generator = database.Generators(i);
    TKindStatement statement{generator.Name(), generator.AsCreateDLL(), generator.AsDDLNode()};
    statement.dialect = generator.StatementDialect();
    statements.push_back(std::move(statement));
  }
  return statements;
}

TStatements GeneratorValues(const TMetaDatabase& database, TDDLOptions) {
  TStatements statements;
  for (int i = 0; i < database.GeneratorsCount(); ++i) {
    const TMetaGenerator& generator = database.Generators(i);
    TKindStatement statement{generator.Name(), generator.AsAlterDDL()};
    statement.dialect = generator.StatementDialect();
    statements.push_back(std::move(statement));
  }
  for (int t = 0; t < database.TablesCount(); ++t) {
    const TMetaTable& table = database.Tables(t);
    for (int i = 0; i < table.FieldsCount(); ++i)
      if (table.Fields(i).IsIdentity())
        statements.push_back({table.Name() + "." + table.Fields(i).Name(),
                              table.Fields(i).AsRestartDDL(), {}, {}, {}, 1});
  }
  return statements;
}

TStatements EmptyProcedures(const TMetaDatabase& database, TDDLOptions) {
  TStatements statements;
  for (int i = 0; i < database.ProceduresCount(); ++i)
    statements.push_back(
        {database.Procedures(i).Name(), database.Procedures(i).AsCreateEmptyDDL()});
  return statements;
}

TStatements EmptyFunctions(const TMetaDatabase& database, TDDLOptions) {
  TStatements statements;
  for (int i = 0; i < database.FunctionsCount(); ++i)
    statements.push_back({database.Functions(i).Name(), database.Functions(i).AsCreateEmptyDDL()});
  return statements;
}

template <bool after_tables>
TStatements PackageHeaders(const TMetaDatabase& database, TDDLOptions options) {
  TStatements statements;
  for (int i = 0; i < database.PackagesCount(); ++i) {
    const TMetaPackage& package = database.Packages(i);
    if (package.UsesColumnTypes() != after_tables) continue;
    std::string sql;
    package.SaveToDDL(sql, options);
    statements.push_back({package.Name(), std::move(sql)});
  }
  return statements;
}

template <bool after_indices>
TStatements Views(const TMetaDatabase& database, TDDLOptions options) {
  TStatements statements;
  for (const TMetaView* view :
       after_indices ? database.ViewsAfterIndices() : database.ViewsBeforeIndices()) {
    TKindStatement statement{view->Name(), {}};
    view->SaveToDDLNode(statement.sql, options);
    statement.view = true;
    statements.push_back(std::move(statement));
  }
  return statements;
}

TStatements Tables(const TMetaDatabase& database, TDDLOptions options) {
  TStatements statements;
  for (int i = 0; i < database.TablesCount(); ++i) {
    std::string sql;
    database.Tables(i).SaveToDDLNode(sql, options);
    statements.push_back({database.Tables(i).Name(), std::move(sql)});
  }
  return statements;
}

template <bool after_views>
TStatements ComputedFields(const TMetaDatabase& database, TDDLOptions) {
  TStatements statements;
  for (const TMetaTableField* field : after_views ? database.ComputedFieldsAfterViews()
                                                  : database.ComputedFieldsAfterTables())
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
      TKindStatement statement{index.Name(), text};
      if (index.IsUnrecreatable()) {
        statement.refusal = index.UnrecreatableMessage();
      } else if (const size_t split = text.rfind("\r\n");
                 !index.Active() && split != std::string::npos) {
        statement.sql = text.substr(0, split);
        statement.followup = text.substr(split + 2);
        statement.script = std::move(text);
      }
      statements.push_back(std::move(statement));
    }
  return statements;
}

template <int owners, int triggers>
TStatements Triggers(const TMetaDatabase& database, TDDLOptions options) {
  TStatements statements;
  for (int p = 0; p < database.ChildCount(owners); ++p) {
    const TMetaNode& owner = database.GetChild(owners, p);
    for (int i = 0; i < owner.ChildCount(triggers); ++i) {
      const auto& trigger = owner.Child<TMetaTrigger>(triggers, i);
      std::string sql;
      trigger.SaveToDDL(sql, options);
      statements.push_back(Code("Trigger", trigger.Name(), trigger.HasCode(), std::move(sql)));
    }
  }
  return statements;
}

// The statement that gives a procedure, a function or a package its code;
// none for a package without a body.
std::optional<TKindStatement> Body(const TMetaNode& code) {
  if (const auto* procedure = dynamic_cast<const TMetaProcedure*>(&code))
    return Code("Procedure", procedure->Name(), procedure->HasCode(), procedure->AsAlterDDL());
  if (const auto* function = dynamic_cast<const TMetaFunction*>(&code))
    return Code("Function", function->Name(), function->HasCode(), function->AsAlterDDL());
  if (const auto* package = dynamic_cast<const TMetaPackage*>(&code);
      package != nullptr && package->HasBody())
    return TKindStatement{package->Name(), package->AsBodyDDL()};
  return std::nullopt;
}

// The code of database list `list` (procedures, functions or packages),
// but that which views wait for (ViewsAfterCode).
template <int list>
TStatements Bodies(const TMetaDatabase& database, TDDLOptions) {
  const std::vector<const TMetaNode*> given_before = database.ViewsAfterCode();
  TStatements statements;
  for (int i = 0; i < database.ChildCount(list); ++i) {
    const TMetaNode& code = database.GetChild(list, i);
    if (std::find(given_before.begin(), given_before.end(), &code) != given_before.end())
      continue;
    if (std::optional<TKindStatement> statement = Body(code)) statements.push_back(*statement);
  }
  return statements;
}

// The views that reach a procedure through another view, and the code
// they wait for, in their order.
TStatements ViewsAfterCode(const TMetaDatabase& database, TDDLOptions options) {
  TStatements statements;
  for (const TMetaNode* node : database.ViewsAfterCode()) {
    if (const auto* view = dynamic_cast<const TMetaView*>(node)) {
      TKindStatement statement{view->Name(), {}};
      view->SaveToDDLNode(statement.sql, options);
      statement.view = true;
      statements.push_back(std::move(statement));
    } else if (std::optional<TKindStatement> statement = Body(*node)) {
      statements.push_back(std::move(*statement));
    }
  }
  return statements;
}

TStatements DatabaseTriggers(const TMetaDatabase& database, TDDLOptions options) {
  TStatements statements;
  for (const TMetaDatabaseTrigger* trigger : database.DatabaseTriggersInCreationOrder()) {
    std::string sql;
    trigger->SaveToDDL(sql, options);
    statements.push_back(Code("Trigger", trigger->Name(), trigger->HasCode(), std::move(sql)));
  }
  return statements;
}

// Each statement of the publication, once every table exists.
TStatements Publications(const TMetaDatabase& database, TDDLOptions) {
  TStatements statements;
  for (int i = 0; i < database.PublicationsCount(); ++i)
    for (TPublicationStatement& statement : database.Publications(i).Statements())
      statements.push_back({std::move(statement.name), std::move(statement.sql)});
  return statements;
}

using enum TKindStage;
using enum TShown;
using D = TMetaDatabase;

// Every step, in creation order.
constexpr TKindStep kSteps[] = {
    // What no object carries; the sweep interval has no statement, so the
    // schema script names it in a comment.
    {.kind = "properties", .stage = kBeforeRows, .phase = "Set Database Properties",
     .shown = kWhenAny, .statements = Properties, .script = {{{"DATABASE"}}},
     .census = {"Database"}},
    {.kind = "roles", .stage = kBeforeRows, .phase = "Create Roles", .shown = kAlways,
     .statements = List<D::kRoles>, .script = {{{"ROLES", kAlways}}}, .census = {"Role"}},
    {.kind = "external functions", .stage = kBeforeRows, .phase = "Create UDF", .shown = kAlways,
     .statements = List<D::kUDFs>, .script = {{{"FUNCTIONS", kAlways, true}}},
     .census = {"Function", "Argument"}},
    {.kind = "filters", .stage = kBeforeRows, .phase = "Declare Filters", .shown = kWhenAny,
     .statements = List<D::kFilters>, .script = {{{"FILTERS", kWhenAny, true}}},
     .census = {"Filter"}},
    // Domains and columns may name them.
    {.kind = "collations", .stage = kBeforeRows, .phase = "Create Collations", .shown = kWhenAny,
     .statements = List<D::kCollations>, .script = {{{"COLLATIONS"}}}, .census = {"Collation"}},
    {.kind = "domains", .stage = kBeforeRows, .phase = "Create Domains", .shown = kAlways,
     .statements = List<D::kDomains>, .script = {{{"DOMAINS", kAlways}}}, .census = {"Domain"}},
    // The schema script gives each generator its value here.
    {.kind = "generators", .stage = kBeforeRows, .phase = "Create Generators", .shown = kAlways,
     .statements = Generators, .script = {{{"GENERATORS", kAlways, true}}},
     .census = {"Generator"}},
    {.kind = "exceptions", .stage = kBeforeRows, .phase = "Create Exceptions", .shown = kAlways,
     .statements = List<D::kExceptions>, .script = {{{"EXCEPTIONS", kAlways}}},
     .census = {"Exception"}},
    // Routines without their bodies, so that any code can call any of them.
    {.kind = "empty procedures", .stage = kBeforeRows, .phase = "Create Empty Procedures",
     .shown = kAlways, .statements = EmptyProcedures,
     .script = {{{"PROCEDURES (Empty)", kAlways, true}}}, .census = {"Procedure", "Parameter"}},
    {.kind = "empty functions", .stage = kBeforeRows, .phase = "Create Empty Functions",
     .shown = kWhenAny, .statements = EmptyFunctions,
     .script = {{{"FUNCTIONS (Empty)", kWhenAny, true}}}, .census = {"Function", "Argument"}},
    // A package header compiles without its body; one that names a table
    // column's type waits for the tables.
    {.kind = "package headers", .stage = kBeforeRows, .phase = "Create Packages", .shown = kWhenAny,
     .statements = PackageHeaders<false>, .script = {{{"PACKAGES", kWhenAny, true}}},
     .census = {"Package"}},
    {.kind = "tables", .stage = kBeforeRows, .phase = "Create Tables", .shown = kAlways,
     .statements = Tables, .script = {{{"TABLES", kAlways, true}}}, .census = {"Table", "Column"}},
    {.kind = "package headers after tables", .stage = kBeforeRows,
     .phase = "Create Packages After Tables", .shown = kWhenAny, .statements = PackageHeaders<true>,
     .script = {{{"PACKAGES (After Tables)", kWhenAny, true}}}, .census = {"Package"}},
    // Views after the views they select from; those that wait for the
    // indices or for code come after the rows.
    {.kind = "views", .stage = kBeforeRows, .phase = "Create Views", .shown = kAlways,
     .statements = Views<false>, .script = {{{"VIEWS", kAlways, true}}},
     .census = {"View", "Column"}},
    // After the domains and tables: a text column keeps the collation it was
    // made with, while the code compiled from here on takes the new default
    // as the source's did.
    {.kind = "default collations", .stage = kBeforeRows, .phase = "Set Default Collations",
     .shown = kWhenAny, .statements = List<D::kCharacterSets>, .script = {{{"CHARACTER SETS"}}},
     .census = {"Character set"}},
    // Expressions that read other tables or views, now that all exist but
    // the views that come after the rows.
    {.kind = "computed fields", .stage = kBeforeRows, .phase = "Create Computed Fields",
     .shown = kWhenAny, .statements = ComputedFields<false>, .script = {{{"COMPUTED FIELDS"}}},
     .census = {"Column"}},
    // Generators, then identity columns, go on from where the source's stood.
    {.kind = "generator values", .stage = kValuesAfterRows, .phase = "Sync Generators",
     .shown = kAlways, .statements = GeneratorValues, .script = {{{}, {"IDENTITY COLUMNS"}}},
     .census = {"Generator"}},
    {.kind = "unique keys", .stage = kAfterRows, .phase = "Create Unique Indices", .shown = kAlways,
     .statements = Children<D::kTables, TMetaTable::kUniques>,
     .script = {{{"UNIQUE CONSTRAINTS", kWithOwners}}}, .census = {"Key"}, .owners = D::kTables,
     .parallel = true},
    {.kind = "primary keys", .stage = kAfterRows, .phase = "Create Primary Keys Constraints",
     .shown = kAlways, .statements = Children<D::kTables, TMetaTable::kPrimary>,
     .script = {{{"PRIMARY KEYS", kWithOwners}}}, .census = {"Key"}, .owners = D::kTables,
     .parallel = true},
    {.kind = "foreign keys", .stage = kAfterRows, .phase = "Create Foreign Keys Constraints",
     .shown = kAlways, .statements = Children<D::kTables, TMetaTable::kForeign>,
     .script = {{{"FOREIGN KEYS", kWithOwners}}}, .census = {"Foreign key"}, .owners = D::kTables,
     .parallel = true},
    {.kind = "indices", .stage = kAfterRows, .phase = "Create Indices", .shown = kAlways,
     .statements = Indices, .script = {{{"INDICES", kWithOwners}}}, .census = {"Index"},
     .owners = D::kTables, .parallel = true},
    // Views whose query names an index, and the views that select from them.
    {.kind = "views after indices", .stage = kAfterRows, .phase = "Create Views After Indices",
     .shown = kWhenAny, .statements = Views<true>,
     .script = {{{"VIEWS (After Indices)", kWhenAny, true}}}, .census = {"View", "Column"}},
    // Views that reach a procedure through another view take its implicit
    // parameter domains, which its ALTER could then no longer replace: they
    // come after its code (the code steps leave that code out), and before
    // anything else that may read them.
    {.kind = "views after code", .stage = kAfterRows, .phase = "Create Views After Code",
     .shown = kWhenAny, .statements = ViewsAfterCode,
     .script = {{{"VIEWS (After Code)", kWhenAny, true}}}, .census = {"View", "Column"}},
    // Expressions that read the views created after the rows.
    {.kind = "computed fields after views", .stage = kAfterRows,
     .phase = "Create Computed Fields After Views", .shown = kWhenAny,
     .statements = ComputedFields<true>, .script = {{{"COMPUTED FIELDS (After Views)"}}},
     .census = {"Column"}},
    {.kind = "checks", .stage = kAfterRows, .phase = "Create Check Constraints", .shown = kAlways,
     .statements = Children<D::kTables, TMetaTable::kChecks>,
     .script = {{{"CHECK CONSTRAINTS", kWithOwners}}}, .census = {"Check"}, .owners = D::kTables},
    {.kind = "table triggers", .stage = kAfterRows, .phase = "Create Triggers", .shown = kAlways,
     .statements = Triggers<D::kTables, TMetaTable::kTriggers>,
     .script = {{{"TABLES TRIGGERS", kWithOwners, true}}}, .census = {"Trigger"},
     .owners = D::kTables},
    {.kind = "view triggers", .stage = kAfterRows, .phase = "Create Views", .shown = kAlways,
     .statements = Triggers<D::kViews, TMetaView::kTriggers>,
     .script = {{{"VIEWS TRIGGERS", kWithOwners, true}}}, .census = {"Trigger"},
     .owners = D::kViews, .extract_title = "Create Views Triggers"},
    {.kind = "procedure bodies", .stage = kAfterRows, .phase = "Create Procedures Code",
     .shown = kAlways, .statements = Bodies<D::kProcedures>,
     .script = {{{"PROCEDURES (Code)", kWhenAny, true}}}, .census = {"Procedure"}},
    {.kind = "function bodies", .stage = kAfterRows, .phase = "Create Functions Code",
     .shown = kWhenAny, .statements = Bodies<D::kFunctions>,
     .script = {{{"FUNCTIONS (Code)", kWhenAny, true}}}, .census = {"Function"}},
    {.kind = "package bodies", .stage = kAfterRows, .phase = "Create Packages Bodies",
     .shown = kWhenAny, .statements = Bodies<D::kPackages>,
     .script = {{{"PACKAGES (Bodies)", kWhenAny, true}}}, .census = {"Package"}},
    // Once the code is in place: a DDL trigger would fire on the statements
    // that set it, a transaction trigger on every commit. Grants may name
    // these triggers, so they come before the grants.
    {.kind = "database triggers", .stage = kAfterRows, .phase = "Create Database Triggers",
     .shown = kWhenAny, .statements = DatabaseTriggers,
     .script = {{{"DATABASE TRIGGERS", kWhenAny, true}}}, .census = {"Trigger"}},
    {.kind = "role grants", .stage = kAfterRows, .phase = "Grant Roles", .shown = kAlways,
     .statements = Children<D::kRoles, TMetaRole::kGrants>,
     .script = {{{"GRANTS (Roles)", kWithOwners}}}, .census = {"Privilege"}, .owners = D::kRoles},
    {.kind = "table grants", .stage = kAfterRows, .phase = "Grant Tables and Fields",
     .shown = kAlways,
     .statements = Children<D::kTables, TMetaTable::kGrants, TMetaTable::kFieldsGrants>,
     .script = {{{"GRANTS (Tables)", kWithOwners}, {"GRANTS (Tables Fields)", kWithOwners}}},
     .census = {"Privilege"}, .owners = D::kTables, .lines = {"  Table %s", "  Field: %s"}},
    {.kind = "view grants", .stage = kAfterRows, .phase = "Grant Views and Fields",
     .shown = kAlways,
     .statements = Children<D::kViews, TMetaView::kGrants, TMetaView::kFieldsGrants>,
     .script = {{{"GRANTS (Views)", kWithOwners}, {"GRANTS (Views Fields)", kWithOwners}}},
     .census = {"Privilege"}, .owners = D::kViews, .lines = {"  View %s", "  Field %s"}},
    {.kind = "procedure grants", .stage = kAfterRows, .phase = "Grant Procedures", .shown = kAlways,
     .statements = Children<D::kProcedures, TMetaProcedure::kGrants>,
     .script = {{{"GRANTS (Procedures)", kWithOwners}}}, .census = {"Privilege"},
     .owners = D::kProcedures},
    {.kind = "function grants", .stage = kAfterRows, .phase = "Grant Functions", .shown = kWhenAny,
     .statements = Children<D::kFunctions, TMetaFunction::kGrants>,
     .script = {{{"GRANTS (Functions)"}}}, .census = {"Privilege"}, .owners = D::kFunctions,
     .extract_shown = kWithOwners},
    {.kind = "package grants", .stage = kAfterRows, .phase = "Grant Packages", .shown = kWhenAny,
     .statements = Children<D::kPackages, TMetaPackage::kGrants>,
     .script = {{{"GRANTS (Packages)"}}}, .census = {"Privilege"}, .owners = D::kPackages,
     .extract_shown = kWithOwners},
    {.kind = "database grants", .stage = kAfterRows, .phase = "Grant Usage and DDL Privileges",
     .shown = kWhenAny, .statements = List<D::kDatabaseGrants>,
     .script = {{{"GRANTS (Usage and DDL)"}}}, .census = {"Privilege"}},
    // Mappings may name any role.
    {.kind = "mappings", .stage = kAfterRows, .phase = "Create Mappings", .shown = kWhenAny,
     .statements = List<D::kMappings>, .script = {{{"MAPPINGS"}}}, .census = {"Mapping"}},
    // Once every table holds its rows: with replication set up on the
    // target, the rows of the copy are no change to replicate.
    {.kind = "publication", .stage = kAfterRows, .phase = "Set Publication", .shown = kWhenAny,
     .statements = Publications, .script = {{{"PUBLICATION"}}},
     .census = {"Publication", "Publication table"}},
    // Comments last: every object they name exists by now. The census
    // compares them with the objects they describe.
    {.kind = "comments", .stage = kAfterRows, .phase = "Comments", .shown = kWhenAny,
     .statements = List<D::kComments>, .script = {{{"COMMENTS"}}}},
};

constexpr bool KindsAreUnique() {
  for (size_t i = 0; i < std::size(kSteps); ++i)
    for (size_t j = 0; j < i; ++j)
      if (kSteps[i].kind == kSteps[j].kind) return false;
  return true;
}
static_assert(KindsAreUnique(), "two steps of the kind table with one kind");

constexpr bool StagesInRunOrder() {
  for (size_t i = 1; i < std::size(kSteps); ++i)
    if (kSteps[i].stage < kSteps[i - 1].stage) return false;
  return true;
}
static_assert(StagesInRunOrder(), "a step comes before a step of an earlier stage");

// Every census kind is compared in the order of the first step that names
// it; one that no step names would never be compared.
constexpr bool EveryCensusKindHasAStep() {
  for (const TCensusKind& census : kCensusKinds) {
    bool named = false;
    for (const TKindStep& step : kSteps)
      for (std::string_view kind : step.census.Kinds()) named = named || kind == census.Kind;
    if (!named) return false;
  }
  return true;
}
static_assert(EveryCensusKindHasAStep(), "a census kind that no step of the kind table names");

constexpr bool EveryNamedCensusKindExists() {
  for (const TKindStep& step : kSteps)
    for (std::string_view kind : step.census.Kinds()) {
      bool found = kind.empty();
      for (const TCensusKind& census : kCensusKinds) found = found || kind == census.Kind;
      if (!found) return false;
    }
  return true;
}
static_assert(EveryNamedCensusKindExists(), "a step names a census kind census_kinds.h lacks");

// The readers of the loader table: each reads the rows of its list query,
// opened here, and hands each to its family's loader.
namespace read {

// One node of list `list` per row, filled by the family's loader.
template <class T, int list, void (T::*load)(db::Statement&)>
void Rows(TMetaDatabase& database, TLoaderStatements& s, db::Transaction&) {
  for (s.list.Open(); !s.list.Eof(); s.list.Next()) (database.AddChild<T>(list).*load)(s.list);
}

void Properties(TMetaDatabase& database, TLoaderStatements& s, db::Transaction&) {
  database.LoadProperties(s.list);
}

void Domains(TMetaDatabase& database, TLoaderStatements& s, db::Transaction&) {
  for (s.list.Open(); !s.list.Eof(); s.list.Next())
    database.AddChild<TMetaDomain>(D::kDomains)
        .LoadFieldRow(s.list, s.charsets, s.dimensions, database.DefaultCharset());
}

void Generators(TMetaDatabase& database, TLoaderStatements& s, db::Transaction& transaction) {
  for (s.list.Open(); !s.list.Eof(); s.list.Next())
    database.AddChild<TMetaGenerator>(D::kGenerators).LoadGenerator(transaction, s.list);
}

// Foreign keys come after every table, so that a key can reference a table
// later in name order.
void Tables(TMetaDatabase& database, TLoaderStatements& s, db::Transaction& transaction) {
  const TOIDTables options = database.OIDTables;
  s.fields.SetSQL(std::string(kColumnQuery));
  for (s.list.Open(); !s.list.Eof(); s.list.Next())
    database.AddChild<TMetaTable>(D::kTables)
        .LoadTable(s.list, s.fields, s.charsets, s.keys, s.indices, s.checks, s.triggers,
                   s.dimensions, s.grants, s.field_grants, options, database.DefaultCharset());
  if (options.Contains(OIDTableField) && options.Contains(OIDForeign)) {
    for (int i = 0; i < database.TablesCount(); ++i) {
      TMetaTable& table = database.Tables(i);
      s.foreign.SetParam(0, UnquoteIdentifier(table.Name()));
      s.foreign.Open();
      table.LoadForeignKeys(s.foreign);
    }
  }
  for (int i = 0; i < database.TablesCount(); ++i)
    database.Tables(i).LoadIdentityValues(transaction);
  if (options.Contains(OIDTableField)) database.LoadComputedDependencies(s.list);
}

void Views(TMetaDatabase& database, TLoaderStatements& s, db::Transaction&) {
  s.fields.SetSQL(std::string(kColumnQuery));
  for (s.list.Open(); !s.list.Eof(); s.list.Next())
    database.AddChild<TMetaView>(D::kViews)
        .LoadView(s.list, s.fields, s.charsets, s.triggers, s.dimensions, s.grants,
                  s.field_grants, database.OIDViews, database.DefaultCharset());
  database.LoadViewDependencies(s.list);
}

void Procedures(TMetaDatabase& database, TLoaderStatements& s, db::Transaction&) {
  s.fields.SetSQL(std::string(kProcedureParameterQuery));
  for (s.list.Open(); !s.list.Eof(); s.list.Next())
    database.AddChild<TMetaProcedure>(D::kProcedures)
        .LoadProcedure(s.list, s.fields, s.charsets, s.dimensions, s.grants,
                       database.OIDProcedures, database.DefaultCharset());
}

void Packages(TMetaDatabase& database, TLoaderStatements& s, db::Transaction&) {
  for (s.list.Open(); !s.list.Eof(); s.list.Next())
    database.AddChild<TMetaPackage>(D::kPackages).LoadPackage(s.list, s.grants);
}

void UDFs(TMetaDatabase& database, TLoaderStatements& s, db::Transaction&) {
  s.fields.SetSQL(std::string(kUDFArgumentQuery));
  for (s.list.Open(); !s.list.Eof(); s.list.Next())
    database.AddChild<TMetaUDF>(D::kUDFs)
        .LoadUDF(s.list, s.fields, s.charsets, s.dimensions, database.OIDUDFs,
                 database.DefaultCharset());
}

void Functions(TMetaDatabase& database, TLoaderStatements& s, db::Transaction&) {
  s.fields.SetSQL(std::string(kFunctionArgumentQuery));
  for (s.list.Open(); !s.list.Eof(); s.list.Next())
    database.AddChild<TMetaFunction>(D::kFunctions)
        .LoadFunction(s.list, s.fields, s.charsets, s.dimensions, s.grants,
                      database.DefaultCharset());
}

void Roles(TMetaDatabase& database, TLoaderStatements& s, db::Transaction&) {
  for (s.list.Open(); !s.list.Eof(); s.list.Next())
    database.AddChild<TMetaRole>(D::kRoles).LoadRole(s.list, s.grants, database.OIDRoles);
}

void DatabaseGrants(TMetaDatabase& database, TLoaderStatements& s, db::Transaction&) {
  LoadDatabaseGrants(database, s.list);
}

// The triggers that belong to no table are read with the table triggers.
void DatabaseTriggers(TMetaDatabase& database, TLoaderStatements& s,
                      db::Transaction& transaction) {
  if (!database.OIDTables.Contains(OIDTableTrigger)) return;
  Rows<TMetaDatabaseTrigger, D::kDatabaseTriggers, &TMetaDatabaseTrigger::LoadFromQuery>(
      database, s, transaction);
}

void Comments(TMetaDatabase& database, TLoaderStatements& s, db::Transaction&) {
  database.LoadComments(s.list);
}

void Publications(TMetaDatabase& database, TLoaderStatements& s, db::Transaction&) {
  TMetaPublication::LoadPublications(database, s.list);
}

}  // namespace read

// Anything that can name a collation or a character set.
constexpr TOIDDatabases kTyped = {OIDDomain, OIDTable, OIDView, OIDProcedure};
// Any object at all: the probe of the default character set reads no comment.
constexpr TOIDDatabases kAnyObject = {OIDDomain,    OIDTable,    OIDView, OIDProcedure,
                                      OIDGenerator, OIDException, OIDUDF, OIDRole};

// Every step of a load, in the order it reads them. What must come first:
// the default character set, which every column, parameter and argument
// without one of its own takes; then the domains, which every column,
// parameter and argument finds by name. Within a step, the foreign keys wait
// for every table and a view's uses for every view. The other steps look
// nothing up: their order is only the one loads have always had.
constexpr TKindLoader kLoaders[] = {
    {.kind = "properties", .list = -1, .when = {OIDDBCharset}, .load = read::Properties},
    {.kind = "collations", .list = D::kCollations, .query = kCollationListQuery, .when = kTyped,
     .load = read::Rows<TMetaCollation, D::kCollations, &TMetaCollation::LoadCollation>},
    {.kind = "default collations", .list = D::kCharacterSets, .query = kCharacterSetDefaultQuery,
     .when = kTyped,
     .load =
         read::Rows<TMetaCharacterSet, D::kCharacterSets, &TMetaCharacterSet::LoadCharacterSet>},
    {.kind = "domains", .list = D::kDomains, .query = kDomainQuery, .when = {OIDDomain},
     .load = read::Domains},
    {.kind = "generators", .list = D::kGenerators, .query = kGeneratorListQuery,
     .when = {OIDGenerator}, .load = read::Generators},
    {.kind = "tables", .list = D::kTables, .query = kTableListQuery, .when = {OIDTable},
     .load = read::Tables},
    {.kind = "views", .list = D::kViews, .query = kViewListQuery, .when = {OIDView},
     .load = read::Views},
    {.kind = "procedures", .list = D::kProcedures, .query = kProcedureListQuery,
     .when = {OIDProcedure}, .load = read::Procedures},
    // Packages hold procedures and functions; they come with the procedures.
    {.kind = "packages", .list = D::kPackages, .query = kPackageListQuery, .when = {OIDProcedure},
     .load = read::Packages},
    {.kind = "exceptions", .list = D::kExceptions, .query = kExceptionListQuery,
     .when = {OIDException},
     .load = read::Rows<TMetaException, D::kExceptions, &TMetaException::LoadException>},
    {.kind = "external functions", .list = D::kUDFs, .query = kUDFListQuery, .when = {OIDUDF},
     .load = read::UDFs},
    // BLOB filters are declared from external modules as these functions.
    {.kind = "filters", .list = D::kFilters, .query = kFilterListQuery, .when = {OIDUDF},
     .load = read::Rows<TMetaFilter, D::kFilters, &TMetaFilter::LoadFilter>},
    // PSQL functions share the catalogue table of external functions.
    {.kind = "functions", .list = D::kFunctions, .query = kFunctionListQuery, .when = {OIDUDF},
     .load = read::Functions},
    {.kind = "roles", .list = D::kRoles, .query = kRoleListQuery, .when = {OIDRole},
     .load = read::Roles},
    // The privileges on no table, view or routine come with the roles.
    {.kind = "database grants", .list = D::kDatabaseGrants, .query = kDatabaseGrantQuery,
     .when = {OIDRole}, .load = read::DatabaseGrants},
    {.kind = "mappings", .list = D::kMappings, .query = kMappingListQuery, .when = {OIDRole},
     .load = read::Rows<TMetaMapping, D::kMappings, &TMetaMapping::LoadMapping>},
    {.kind = "database triggers", .list = D::kDatabaseTriggers, .query = kDatabaseTriggerQuery,
     .when = {OIDTable}, .load = read::DatabaseTriggers},
    // Each kind of comment is read with the option of its kind.
    {.kind = "comments", .list = D::kComments, .when = kAnyObject, .load = read::Comments},
    // Its tables are named, not looked up.
    {.kind = "publication", .list = D::kPublications, .query = kPublicationQuery,
     .when = {OIDTable}, .load = read::Publications, .since = 4},
};

// Every list of the database is filled by one load step, and a step of the
// creation only walks lists that exist.
constexpr bool EveryListLoadedOnce() {
  for (int list = 0; list < D::kListCount; ++list) {
    int steps = 0;
    for (const TKindLoader& loader : kLoaders) steps += loader.list == list ? 1 : 0;
    if (steps != 1) return false;
  }
  for (const TKindLoader& loader : kLoaders)
    if (loader.list < -1 || loader.list >= D::kListCount) return false;
  for (const TKindStep& step : kSteps)
    if (step.owners < -1 || step.owners >= D::kListCount) return false;
  return true;
}
static_assert(EveryListLoadedOnce(),
              "a database list that no load step or more than one fills, or that does not exist");

}  // namespace

std::span<const TKindStep> KindSteps() { return kSteps; }

std::span<const TKindLoader> KindLoaders() { return kLoaders; }

const TKindStep& KindStep(std::string_view kind) {
  for (const TKindStep& step : kSteps)
    if (step.kind == kind) return step;
  throw std::invalid_argument("No step of the kind table is called " + std::string(kind));
}

bool SectionShown(TShown shown, const TKindStep& step, const TMetaDatabase& database, bool any) {
  switch (shown) {
    case TShown::kAlways: return true;
    case TShown::kWhenAny: return any;
    case TShown::kWithOwners: return database.ChildCount(step.owners) > 0;
  }
  return any;
}

}  // namespace tandelo
