// The kinds of object a copy creates, in the order it creates them: one row
// per step of the creation, and one table that every writer walks. The run
// takes its phases from it, the schema script (-d) and the isql script (-x)
// their sections, and the census the order in which it compares the kinds.
// The order of creation is written here and nowhere else.
//
// A row says where its objects go in each output: the run's phase header
// (also the isql script's section), the schema script's section, when each
// stands even without objects, and which census kinds compare what the step
// creates. The statements of a step come from KindStatements, one small
// function per kind in object_kinds.cpp.
//
// To add a kind: its node family (with its loader), one enumerator and one
// row here in creation order, its statements in object_kinds.cpp, and its
// census query in census_kinds.h when the census does not compare it yet.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "metadata/meta_database.h"
#include "metadata/meta_node.h"

namespace tandelo {

// One enumerator per row of the table, in the table's order.
enum class TObjectKind {
  kProperties, kRoles, kExternalFunctions, kFilters, kCollations, kDomains, kGenerators,
  kExceptions, kEmptyProcedures, kEmptyFunctions, kPackageHeaders, kTables,
  kPackageHeadersAfterTables, kViews, kDefaultCollations, kComputedFields, kGeneratorValues,
  kUniqueKeys, kPrimaryKeys, kForeignKeys, kIndices, kViewsAfterIndices, kChecks,
  kTableTriggers, kViewTriggers, kProcedureBodies, kFunctionBodies, kPackageBodies,
  kDatabaseTriggers, kRoleGrants, kTableGrants, kViewGrants, kProcedureGrants,
  kFunctionGrants, kPackageGrants, kDatabaseGrants, kMappings, kComments,
};

// Where a step stands in a run: before the rows (a full clone only), right
// after them (every copy: the generators take the values read after the
// last row), or after them (a full clone only). The scripts take every step.
enum class TKindStage { kBeforeRows, kValuesAfterRows, kAfterRows };

// When a header or section stands in an output.
enum class TShown {
  kAlways,      // even without objects
  kWhenAny,     // only with objects: the kinds an older catalogue lacks leave no trace
  kWithOwners,  // when the database list `owners` of the row is not empty
};

// A section of the schema script.
struct TScriptSection {
  std::string_view title;  // its banner; empty: no section
  TShown shown = TShown::kWhenAny;
  bool spaced = false;     // a blank line after each statement
};

// The census kinds (census_kinds.h) that compare what a step creates: its
// objects, and the parts they hold (columns, parameters, arguments).
struct TCensusNames {
  std::string_view objects = {};
  std::string_view parts = {};
  constexpr std::array<std::string_view, 2> Kinds() const { return {objects, parts}; }
};

// One step of the creation. The statements of a step come in one or two
// parts (a table's grants, then those on its columns, table by table), each
// with its line in the run's log and its section in the schema script.
struct TKindStep {
  TObjectKind kind;
  TKindStage stage;
  std::string_view phase;  // the run's header, without its leading line break
  TShown shown;            // of the run's header and of the isql script's section
  std::array<TScriptSection, 2> script;
  TCensusNames census = {};
  // The database list whose objects own the step's objects (TShown::kWithOwners).
  int owners = -1;
  std::array<std::string_view, 2> lines = {"  %s", "  %s"};  // the run's line per object
  // The isql script's section where it differs from the run's header.
  std::string_view extract_title = {};
  std::optional<TShown> extract_shown = {};
};

namespace object_kinds_detail {

using enum TObjectKind;
using enum TKindStage;
using enum TShown;
constexpr int kTableList = TMetaDatabase::kTables;
constexpr int kViewList = TMetaDatabase::kViews;

inline constexpr TKindStep kSteps[] = {
    // What no object carries; the sweep interval has no statement, so the
    // schema script names it in a comment.
    {.kind = kProperties, .stage = kBeforeRows, .phase = "Set Database Properties",
     .shown = kWhenAny, .script = {{{"DATABASE"}}}, .census = {"Database"}},
    {.kind = kRoles, .stage = kBeforeRows, .phase = "Create Roles", .shown = kAlways,
     .script = {{{"ROLES", kAlways}}}, .census = {"Role"}},
    {.kind = kExternalFunctions, .stage = kBeforeRows, .phase = "Create UDF", .shown = kAlways,
     .script = {{{"FUNCTIONS", kAlways, true}}}, .census = {"Function", "Argument"}},
    {.kind = kFilters, .stage = kBeforeRows, .phase = "Declare Filters", .shown = kWhenAny,
     .script = {{{"FILTERS", kWhenAny, true}}}, .census = {"Filter"}},
    // Domains and columns may name them.
    {.kind = kCollations, .stage = kBeforeRows, .phase = "Create Collations", .shown = kWhenAny,
     .script = {{{"COLLATIONS"}}}, .census = {"Collation"}},
    {.kind = kDomains, .stage = kBeforeRows, .phase = "Create Domains", .shown = kAlways,
     .script = {{{"DOMAINS", kAlways}}}, .census = {"Domain"}},
    // The schema script gives each generator its value here.
    {.kind = kGenerators, .stage = kBeforeRows, .phase = "Create Generators", .shown = kAlways,
     .script = {{{"GENERATORS", kAlways, true}}}, .census = {"Generator"}},
    {.kind = kExceptions, .stage = kBeforeRows, .phase = "Create Exceptions", .shown = kAlways,
     .script = {{{"EXCEPTIONS", kAlways}}}, .census = {"Exception"}},
    // Routines without their bodies, so that any code can call any of them.
    {.kind = kEmptyProcedures, .stage = kBeforeRows, .phase = "Create Empty Procedures",
     .shown = kAlways, .script = {{{"PROCEDURES (Empty)", kAlways, true}}},
     .census = {"Procedure", "Parameter"}},
    {.kind = kEmptyFunctions, .stage = kBeforeRows, .phase = "Create Empty Functions",
     .shown = kWhenAny, .script = {{{"FUNCTIONS (Empty)", kWhenAny, true}}},
     .census = {"Function", "Argument"}},
    // A package header compiles without its body; one that names a table
    // column's type waits for the tables.
    {.kind = kPackageHeaders, .stage = kBeforeRows, .phase = "Create Packages",
     .shown = kWhenAny, .script = {{{"PACKAGES", kWhenAny, true}}}, .census = {"Package"}},
    {.kind = kTables, .stage = kBeforeRows, .phase = "Create Tables", .shown = kAlways,
     .script = {{{"TABLES", kAlways, true}}}, .census = {"Table", "Column"}},
    {.kind = kPackageHeadersAfterTables, .stage = kBeforeRows,
     .phase = "Create Packages After Tables", .shown = kWhenAny,
     .script = {{{"PACKAGES (After Tables)", kWhenAny, true}}}, .census = {"Package"}},
    // Views after the views they select from.
    {.kind = kViews, .stage = kBeforeRows, .phase = "Create Views", .shown = kAlways,
     .script = {{{"VIEWS", kAlways, true}}}, .census = {"View", "Column"}},
    // After the domains and tables: a text column keeps the collation it was
    // made with, while the code compiled from here on takes the new default
    // as the source's did.
    {.kind = kDefaultCollations, .stage = kBeforeRows, .phase = "Set Default Collations",
     .shown = kWhenAny, .script = {{{"CHARACTER SETS"}}}, .census = {"Character set"}},
    // Expressions that read other tables or views, now that all exist.
    {.kind = kComputedFields, .stage = kBeforeRows, .phase = "Create Computed Fields",
     .shown = kWhenAny, .script = {{{"COMPUTED FIELDS"}}}, .census = {"Column"}},
    // Generators, then identity columns, go on from where the source's stood.
    {.kind = kGeneratorValues, .stage = kValuesAfterRows, .phase = "Sync Generators",
     .shown = kAlways, .script = {{{}, {"IDENTITY COLUMNS"}}}, .census = {"Generator"}},
    {.kind = kUniqueKeys, .stage = kAfterRows, .phase = "Create Unique Indices",
     .shown = kAlways, .script = {{{"UNIQUE CONSTRAINTS", kWithOwners}}}, .census = {"Key"},
     .owners = kTableList},
    {.kind = kPrimaryKeys, .stage = kAfterRows, .phase = "Create Primary Keys Constraints",
     .shown = kAlways, .script = {{{"PRIMARY KEYS", kWithOwners}}}, .census = {"Key"},
     .owners = kTableList},
    {.kind = kForeignKeys, .stage = kAfterRows, .phase = "Create Foreign Keys Constraints",
     .shown = kAlways, .script = {{{"FOREIGN KEYS", kWithOwners}}}, .census = {"Foreign key"},
     .owners = kTableList},
    {.kind = kIndices, .stage = kAfterRows, .phase = "Create Indices", .shown = kAlways,
     .script = {{{"INDICES", kWithOwners}}}, .census = {"Index"}, .owners = kTableList},
    // Views whose query names an index, and the views that select from them.
    {.kind = kViewsAfterIndices, .stage = kAfterRows, .phase = "Create Views After Indices",
     .shown = kWhenAny, .script = {{{"VIEWS (After Indices)", kWhenAny, true}}},
     .census = {"View", "Column"}},
    {.kind = kChecks, .stage = kAfterRows, .phase = "Create Check Constraints",
     .shown = kAlways, .script = {{{"CHECK CONSTRAINTS", kWithOwners}}}, .census = {"Check"},
     .owners = kTableList},
    {.kind = kTableTriggers, .stage = kAfterRows, .phase = "Create Triggers", .shown = kAlways,
     .script = {{{"TABLES TRIGGERS", kWithOwners, true}}}, .census = {"Trigger"},
     .owners = kTableList},
    {.kind = kViewTriggers, .stage = kAfterRows, .phase = "Create Views", .shown = kAlways,
     .script = {{{"VIEWS TRIGGERS", kWithOwners, true}}}, .census = {"Trigger"},
     .owners = kViewList, .extract_title = "Create Views Triggers"},
    {.kind = kProcedureBodies, .stage = kAfterRows, .phase = "Create Procedures Code",
     .shown = kAlways, .script = {{{"PROCEDURES (Code)", kWhenAny, true}}},
     .census = {"Procedure"}},
    {.kind = kFunctionBodies, .stage = kAfterRows, .phase = "Create Functions Code",
     .shown = kWhenAny, .script = {{{"FUNCTIONS (Code)", kWhenAny, true}}},
     .census = {"Function"}},
    {.kind = kPackageBodies, .stage = kAfterRows, .phase = "Create Packages Bodies",
     .shown = kWhenAny, .script = {{{"PACKAGES (Bodies)", kWhenAny, true}}},
     .census = {"Package"}},
    // Once the code is in place: a DDL trigger would fire on the statements
    // that set it, a transaction trigger on every commit. Grants may name
    // these triggers, so they come before the grants.
    {.kind = kDatabaseTriggers, .stage = kAfterRows, .phase = "Create Database Triggers",
     .shown = kWhenAny, .script = {{{"DATABASE TRIGGERS", kWhenAny, true}}},
     .census = {"Trigger"}},
    {.kind = kRoleGrants, .stage = kAfterRows, .phase = "Grant Roles", .shown = kAlways,
     .script = {{{"GRANTS (Roles)", kWithOwners}}}, .census = {"Privilege"},
     .owners = TMetaDatabase::kRoles},
    {.kind = kTableGrants, .stage = kAfterRows, .phase = "Grant Tables and Fields",
     .shown = kAlways,
     .script = {{{"GRANTS (Tables)", kWithOwners}, {"GRANTS (Tables Fields)", kWithOwners}}},
     .census = {"Privilege"}, .owners = kTableList, .lines = {"  Table %s", "  Field: %s"}},
    {.kind = kViewGrants, .stage = kAfterRows, .phase = "Grant Views and Fields",
     .shown = kAlways,
     .script = {{{"GRANTS (Views)", kWithOwners}, {"GRANTS (Views Fields)", kWithOwners}}},
     .census = {"Privilege"}, .owners = kViewList, .lines = {"  View %s", "  Field %s"}},
    {.kind = kProcedureGrants, .stage = kAfterRows, .phase = "Grant Procedures",
     .shown = kAlways, .script = {{{"GRANTS (Procedures)", kWithOwners}}},
     .census = {"Privilege"}, .owners = TMetaDatabase::kProcedures},
    {.kind = kFunctionGrants, .stage = kAfterRows, .phase = "Grant Functions",
     .shown = kWhenAny, .script = {{{"GRANTS (Functions)"}}}, .census = {"Privilege"},
     .owners = TMetaDatabase::kFunctions, .extract_shown = kWithOwners},
    {.kind = kPackageGrants, .stage = kAfterRows, .phase = "Grant Packages", .shown = kWhenAny,
     .script = {{{"GRANTS (Packages)"}}}, .census = {"Privilege"},
     .owners = TMetaDatabase::kPackages, .extract_shown = kWithOwners},
    {.kind = kDatabaseGrants, .stage = kAfterRows, .phase = "Grant Usage and DDL Privileges",
     .shown = kWhenAny, .script = {{{"GRANTS (Usage and DDL)"}}}, .census = {"Privilege"}},
    // Mappings may name any role.
    {.kind = kMappings, .stage = kAfterRows, .phase = "Create Mappings", .shown = kWhenAny,
     .script = {{{"MAPPINGS"}}}, .census = {"Mapping"}},
    // Comments last: every object they name exists by now. The census
    // compares them with the objects they describe.
    {.kind = kComments, .stage = kAfterRows, .phase = "Comments", .shown = kWhenAny,
     .script = {{{"COMMENTS"}}}},
};

constexpr bool RowsFollowTheirKinds() {
  for (size_t i = 0; i < std::size(kSteps); ++i)
    if (static_cast<size_t>(kSteps[i].kind) != i) return false;
  return true;
}
static_assert(RowsFollowTheirKinds(), "one row per TObjectKind, in the enumeration's order");

constexpr bool StagesInRunOrder() {
  for (size_t i = 1; i < std::size(kSteps); ++i)
    if (kSteps[i].stage < kSteps[i - 1].stage) return false;
  return true;
}
static_assert(StagesInRunOrder(), "a step never comes before a step of an earlier stage");

}  // namespace object_kinds_detail

// Every step, in creation order.
inline constexpr std::span<const TKindStep> kKindSteps = object_kinds_detail::kSteps;

inline constexpr const TKindStep& KindStep(TObjectKind kind) {
  return kKindSteps[static_cast<size_t>(kind)];
}

// One statement of a step.
struct TKindStatement {
  std::string name;  // as the run's line names the object
  std::string sql;   // what the run executes and the isql script holds
  // What the schema script holds instead, when it differs (a generator is
  // created there with its value, an inactive index in one text).
  std::string script = {};
  // A second statement the run executes without a line of its own (an
  // inactive index is created, then deactivated).
  std::string followup = {};
  // Why the object cannot be recreated: the run reports and counts it
  // instead of executing anything, and the isql script holds it as a
  // comment; empty for an object that can be.
  std::string refusal = {};
  int part = 0;              // which part of the step (TKindStep::lines, script)
  bool script_only = false;  // a comment of the schema script alone
};

// The statements of one step for the schema tree, in their order; `options`
// as for SaveToDDL.
std::vector<TKindStatement> KindStatements(const TMetaDatabase& database, TObjectKind kind,
                                           TDDLOptions options = ddlFull);

// Whether a header or section with the rule `shown` stands, for a step of
// `database` that has `any` statement.
bool SectionShown(TShown shown, const TKindStep& step, const TMetaDatabase& database, bool any);

}  // namespace tandelo
