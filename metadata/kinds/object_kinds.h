// The kinds of object a copy reads and creates, in two tables (both in
// object_kinds.cpp) that the load, the run, the scripts and the census walk.
//
// The creation table holds one row per step of the creation, in the order a
// copy creates them. The run takes its phases from it, the schema script
// (-d) and the isql script (-x) their sections, and the census the order in
// which it compares the kinds. The order of creation is written in that
// table and nowhere else. A row, beside the small function that gives the
// step's statements, says where its objects go in each output: the run's
// phase header (also the isql script's section), the schema script's
// section, when each stands even without objects, and which census kinds
// compare what the step creates.
//
// The loader table holds one row per list of the database tree, in the
// order a load reads them (not the order of creation: what a loader looks up
// is read before it). A row names the list, its catalogue query, the load
// options that read it, and the small function that hands each catalogue
// row to its family's loader. TMetaDatabase::LoadFromDatabase walks it; the
// build checks that every list of the database is filled by exactly one row.
//
// To add a kind: its node family (with its catalogue queries and loader),
// its list number in meta_database.h, then in object_kinds.cpp one loader
// row and one row in creation order, each with its small function, and its
// census query in census_kinds.h when the census does not compare it yet.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "metadata/nodes/catalogue_query.h"
#include "metadata/nodes/meta_database.h"
#include "metadata/nodes/meta_node.h"

namespace tandelo {

namespace db {
class Transaction;
}  // namespace db

struct TLoaderStatements;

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
  // The SQL dialect the statement must be read in where it differs from the
  // database's (a generator's value beyond 32 bits in dialect 1); 0: the
  // database's.
  int dialect = 0;
  // It creates a view, whose expression columns the server types as it
  // compiles them: the run compares them with the source's.
  bool view = false;
};

// The statements of one step for a schema tree, in their order; the
// options as for SaveToDDL.
using TKindStatements = std::vector<TKindStatement> (*)(const TMetaDatabase& database,
                                                        TDDLOptions options);

// One step of the creation. The statements of a step come in one or two
// parts (a table's grants, then those on its columns, table by table), each
// with its line in the run's log and its section in the schema script.
struct TKindStep {
  std::string_view kind;   // what the step creates, in words
  TKindStage stage;
  std::string_view phase;  // the run's header, without its leading line break
  TShown shown;            // of the run's header and of the isql script's section
  TKindStatements statements;
  std::array<TScriptSection, 2> script;
  TCensusNames census = {};
  // The database list whose objects own the step's objects (TShown::kWithOwners).
  int owners = -1;
  std::array<std::string_view, 2> lines = {"  %s", "  %s"};  // the run's line per object
  // The isql script's section where it differs from the run's header.
  std::string_view extract_title = {};
  std::optional<TShown> extract_shown = {};
  // The step's statements touch one object each and depend on nothing the
  // others create: the run may execute them on several attachments at once.
  // The next step still starts only once every one of them has ended.
  bool parallel = false;
};

// Every step, in creation order.
std::span<const TKindStep> KindSteps();
// The step of that kind; raises std::invalid_argument for a kind the table
// lacks.
const TKindStep& KindStep(std::string_view kind);

// Reads one list of `database` from the catalogue: the list query of its row
// is set on `statements.list` and not yet opened.
using TLoadList = void (*)(TMetaDatabase& database, TLoaderStatements& statements,
                           db::Transaction& transaction);

// One step of a load.
struct TKindLoader {
  std::string_view kind;   // what the step reads, in words
  int list;                // the database list it fills (cleared first); -1: none
  // Its list query, in the form of the source's catalogue; empty: the step
  // sets its own queries.
  TCatalogueQuery query = {};
  // The load options (TMetaDatabase::OIDDatabases) that read it: any of them.
  TOIDDatabases when;
  TLoadList load;
  // The oldest Firebird whose catalogue holds what the step reads; an older
  // source leaves its list empty.
  int since = 3;
};

// Every step of a load, in the order a load reads them.
std::span<const TKindLoader> KindLoaders();

// Whether a header or section with the rule `shown` stands, for a step of
// `database` that has `any` statement.
bool SectionShown(TShown shown, const TKindStep& step, const TMetaDatabase& database, bool any);

}  // namespace tandelo
