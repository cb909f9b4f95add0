// TMetaDatabase::SaveToDDL: the whole schema as one SQL script, in the order
// the clone run creates the objects: roles, functions, domains, generators
// (with their values), exceptions, procedures, functions and package headers
// without bodies, tables, views, then keys, indices, checks, triggers, the
// bodies of procedures, functions and packages, database triggers, grants and
// comments.

#include <functional>
#include <vector>

#include "metadata/meta_character_set.h"
#include "metadata/meta_collation.h"
#include "metadata/meta_comment.h"
#include "metadata/meta_database.h"
#include "metadata/meta_database_grant.h"
#include "metadata/meta_database_trigger.h"
#include "metadata/meta_field.h"
#include "metadata/meta_filter.h"
#include "metadata/meta_mapping.h"
#include "metadata/meta_function.h"
#include "metadata/meta_package.h"
#include "metadata/meta_procedure.h"
#include "metadata/meta_role.h"
#include "metadata/meta_table.h"

namespace tandelo {
namespace {

constexpr std::string_view kLineBreak = "\r\n";

void SaveBanner(std::string& stream, std::string_view title) {
  stream += "/* ";
  stream += title;
  stream += " */";
  stream += kLineBreak;
}

// One object statement per database-list entry; `text` renders an entry.
void SaveDatabaseListSection(
    const TMetaDatabase& database, std::string& stream, std::string_view title,
    int list, std::string_view separator,
    const std::function<void(const TMetaNode&, std::string&)>& text) {
  SaveBanner(stream, title);
  const int count = database.ChildCount(list);
  if (count == 0) {
    stream += kLineBreak;
    return;
  }
  for (int i = 0; i < count; ++i) {
    text(database.GetChild(list, i), stream);
    stream += kLineBreak;
    stream += separator;
  }
  if (separator.empty()) stream += kLineBreak;
}

// Like a database-list section, but nothing at all, not even the banner,
// when there is no item: the kinds of objects an older catalogue does not
// know leave no trace in the script of a database that has none.
void SaveSectionIfAny(std::string& stream, std::string_view title, int count,
                      std::string_view separator,
                      const std::function<void(int, std::string&)>& text) {
  if (count == 0) return;
  SaveBanner(stream, title);
  for (int i = 0; i < count; ++i) {
    text(i, stream);
    stream += kLineBreak;
    stream += separator;
  }
  if (separator.empty()) stream += kLineBreak;
}

// The grants of every parent in the database's list `parent_list`, line by
// line; nothing at all when there is none.
void SaveGrantsIfAny(const TMetaDatabase& database, std::string& stream,
                     std::string_view title, int parent_list, int grant_list,
                     TDDLOptions options) {
  std::vector<const TMetaNode*> grants;
  for (int p = 0; p < database.ChildCount(parent_list); ++p) {
    const TMetaNode& parent = database.GetChild(parent_list, p);
    for (int i = 0; i < parent.ChildCount(grant_list); ++i)
      grants.push_back(&parent.GetChild(grant_list, i));
  }
  SaveSectionIfAny(stream, title, static_cast<int>(grants.size()), "",
                   [&](int i, std::string& out) { grants[i]->SaveToDDL(out, options); });
}

// The entries of child list `child_list` of every parent in the database's
// list `parent_list`; nothing at all when there is no parent.
void SaveChildListSection(const TMetaDatabase& database, std::string& stream,
                          std::string_view title, int parent_list,
                          int child_list, std::string_view separator,
                          TDDLOptions options) {
  const int parents = database.ChildCount(parent_list);
  if (parents == 0) return;
  SaveBanner(stream, title);
  int written = 0;
  for (int p = 0; p < parents; ++p) {
    const TMetaNode& parent = database.GetChild(parent_list, p);
    for (int i = 0; i < parent.ChildCount(child_list); ++i) {
      parent.GetChild(child_list, i).SaveToDDL(stream, options);
      stream += kLineBreak;
      stream += separator;
      ++written;
    }
  }
  if (written == 0 || separator.empty()) stream += kLineBreak;
}

}  // namespace

void TMetaDatabase::SaveToDDL(std::string& stream, TDDLOptions options) const {
  const auto node_text = [options](const TMetaNode& node, std::string& out) {
    node.SaveToDDLNode(out, options);
  };
  const auto empty_procedure_text = [options](const TMetaNode& node,
                                              std::string& out) {
    static_cast<const TMetaProcedure&>(node).SaveToCreateEmptyDDL(out, options);
  };
  const std::string_view none;

  // isql reads what follows by the rules of dialect 1 (double quotes
  // delimit strings, DATE is a timestamp) only when told.
  if (SqlDialect() == 1) stream += "SET SQL DIALECT 1;\r\n\r\n";

  // What no object carries; the sweep interval has no statement, so the
  // script names it for whoever runs it.
  std::vector<std::string> properties;
  if (Linger() > 0) properties.push_back(AsLingerDDL());
  if (SweepInterval() != TMetaDatabase().SweepInterval())
    properties.push_back("/* Sweep interval " + std::to_string(SweepInterval()) +
                         ": gfix -housekeeping " + std::to_string(SweepInterval()) + " */");
  SaveSectionIfAny(stream, "DATABASE", static_cast<int>(properties.size()), "",
                   [&](int i, std::string& out) { out += properties[i]; });
  SaveDatabaseListSection(*this, stream, "ROLES", kRoles, none, node_text);
  SaveDatabaseListSection(*this, stream, "FUNCTIONS", kUDFs, kLineBreak, node_text);
  SaveSectionIfAny(stream, "FILTERS", FiltersCount(), kLineBreak,
                   [&](int i, std::string& out) { Filters(i).SaveToDDLNode(out, options); });
  SaveSectionIfAny(stream, "COLLATIONS", CollationsCount(), "",
                   [&](int i, std::string& out) { Collations(i).SaveToDDLNode(out, options); });
  SaveDatabaseListSection(*this, stream, "DOMAINS", kDomains, none, node_text);
  SaveDatabaseListSection(*this, stream, "GENERATORS", kGenerators, kLineBreak,
                          node_text);
  SaveDatabaseListSection(*this, stream, "EXCEPTIONS", kExceptions, none,
                          node_text);
  SaveDatabaseListSection(*this, stream, "PROCEDURES (Empty)", kProcedures,
                          kLineBreak, empty_procedure_text);
  SaveSectionIfAny(stream, "FUNCTIONS (Empty)", FunctionsCount(), kLineBreak,
                   [&](int i, std::string& out) {
                     Functions(i).SaveToCreateEmptyDDL(out, options);
                   });
  // Package headers compile without their bodies; those that name a table
  // column's type wait for the tables.
  std::vector<const TMetaPackage*> early_packages, late_packages;
  for (int i = 0; i < PackagesCount(); ++i)
    (Packages(i).UsesColumnTypes() ? late_packages : early_packages)
        .push_back(&Packages(i));
  SaveSectionIfAny(stream, "PACKAGES", static_cast<int>(early_packages.size()),
                   kLineBreak, [&](int i, std::string& out) {
                     early_packages[i]->SaveToDDLNode(out, options);
                   });
  SaveDatabaseListSection(*this, stream, "TABLES", kTables, kLineBreak, node_text);
  SaveSectionIfAny(stream, "PACKAGES (After Tables)",
                   static_cast<int>(late_packages.size()), kLineBreak,
                   [&](int i, std::string& out) {
                     late_packages[i]->SaveToDDLNode(out, options);
                   });
  // Views come after the views they select from.
  SaveBanner(stream, "VIEWS");
  const std::vector<TMetaView*> views = ViewsBeforeIndices();
  for (const TMetaView* view : views) {
    view->SaveToDDLNode(stream, options);
    stream += kLineBreak;
    stream += kLineBreak;
  }
  if (views.empty()) stream += kLineBreak;
  // After the tables, which keep the collations they were made with.
  SaveSectionIfAny(stream, "CHARACTER SETS", CharacterSetsCount(), "",
                   [&](int i, std::string& out) {
                     CharacterSets(i).SaveToDDLNode(out, options);
                   });
  // Computed expressions that read other tables or views.
  const std::vector<const TMetaTableField*> computed = ComputedFieldsAfterTables();
  SaveSectionIfAny(stream, "COMPUTED FIELDS", static_cast<int>(computed.size()), "",
                   [&](int i, std::string& out) { computed[i]->SaveToComputedDDL(out); });

  // Identity sequences continue where the source's stood.
  std::vector<const TMetaTableField*> identities;
  for (int t = 0; t < TablesCount(); ++t)
    for (int i = 0; i < Tables(t).FieldsCount(); ++i)
      if (Tables(t).Fields(i).IsIdentity()) identities.push_back(&Tables(t).Fields(i));
  SaveSectionIfAny(stream, "IDENTITY COLUMNS", static_cast<int>(identities.size()), "",
                   [&](int i, std::string& out) { identities[i]->SaveToRestartDDL(out); });

  SaveChildListSection(*this, stream, "UNIQUE CONSTRAINTS", kTables,
                       TMetaTable::kUniques, none, options);
  SaveChildListSection(*this, stream, "PRIMARY KEYS", kTables,
                       TMetaTable::kPrimary, none, options);
  SaveChildListSection(*this, stream, "FOREIGN KEYS", kTables,
                       TMetaTable::kForeign, none, options);
  SaveChildListSection(*this, stream, "INDICES", kTables, TMetaTable::kIndices,
                       none, options);
  // Views whose query names an index, and the views that select from them.
  const std::vector<TMetaView*> late_views = ViewsAfterIndices();
  SaveSectionIfAny(stream, "VIEWS (After Indices)", static_cast<int>(late_views.size()),
                   kLineBreak, [&](int i, std::string& out) {
                     late_views[i]->SaveToDDLNode(out, options);
                   });
  SaveChildListSection(*this, stream, "CHECK CONSTRAINTS", kTables,
                       TMetaTable::kChecks, none, options);
  SaveChildListSection(*this, stream, "TABLES TRIGGERS", kTables,
                       TMetaTable::kTriggers, kLineBreak, options);
  SaveChildListSection(*this, stream, "VIEWS TRIGGERS", kViews,
                       TMetaView::kTriggers, kLineBreak, options);

  if (ProceduresCount() > 0) {
    SaveBanner(stream, "PROCEDURES (Code)");
    for (int i = 0; i < ProceduresCount(); ++i) {
      Procedures(i).SaveToAlterDDL(stream, options);
      stream += kLineBreak;
      stream += kLineBreak;
    }
  }
  SaveSectionIfAny(stream, "FUNCTIONS (Code)", FunctionsCount(), kLineBreak,
                   [&](int i, std::string& out) {
                     Functions(i).SaveToAlterDDL(out, options);
                   });
  std::vector<const TMetaPackage*> bodies;
  for (int i = 0; i < PackagesCount(); ++i)
    if (Packages(i).HasBody()) bodies.push_back(&Packages(i));
  SaveSectionIfAny(stream, "PACKAGES (Bodies)", static_cast<int>(bodies.size()),
                   kLineBreak, [&](int i, std::string& out) {
                     bodies[i]->SaveToBodyDDL(out);
                   });
  // Database and DDL triggers come once the code is in place: a DDL trigger
  // would fire on the statements that set it, and a transaction trigger on
  // every commit.
  const std::vector<const TMetaDatabaseTrigger*> triggers =
      DatabaseTriggersInCreationOrder();
  SaveSectionIfAny(stream, "DATABASE TRIGGERS", static_cast<int>(triggers.size()),
                   kLineBreak, [&](int i, std::string& out) {
                     triggers[i]->SaveToDDLNode(out, options);
                   });

  SaveChildListSection(*this, stream, "GRANTS (Roles)", kRoles,
                       TMetaRole::kGrants, none, options);
  SaveChildListSection(*this, stream, "GRANTS (Tables)", kTables,
                       TMetaTable::kGrants, none, options);
  SaveChildListSection(*this, stream, "GRANTS (Tables Fields)", kTables,
                       TMetaTable::kFieldsGrants, none, options);
  SaveChildListSection(*this, stream, "GRANTS (Views)", kViews,
                       TMetaView::kGrants, none, options);
  SaveChildListSection(*this, stream, "GRANTS (Views Fields)", kViews,
                       TMetaView::kFieldsGrants, none, options);
  SaveChildListSection(*this, stream, "GRANTS (Procedures)", kProcedures,
                       TMetaProcedure::kGrants, none, options);
  SaveGrantsIfAny(*this, stream, "GRANTS (Functions)", kFunctions,
                  TMetaFunction::kGrants, options);
  SaveGrantsIfAny(*this, stream, "GRANTS (Packages)", kPackages,
                  TMetaPackage::kGrants, options);
  SaveSectionIfAny(stream, "GRANTS (Usage and DDL)", DatabaseGrantsCount(), "",
                   [&](int i, std::string& out) {
                     DatabaseGrants(i).SaveToDDLNode(out, options);
                   });
  SaveSectionIfAny(stream, "MAPPINGS", MappingsCount(), "",
                   [&](int i, std::string& out) { Mappings(i).SaveToDDLNode(out, options); });
  // Comments last: every object they name exists by now.
  SaveSectionIfAny(stream, "COMMENTS", CommentsCount(), "",
                   [&](int i, std::string& out) {
                     Comments(i).SaveToDDLNode(out, options);
                   });
}

}  // namespace tandelo
