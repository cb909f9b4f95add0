// TMetaDatabase: what each view selects from and which code reads it, and
// the order in which views can be created: every view after the views it
// selects from, otherwise in name order; a view whose query names an index
// after the indices; a view that reaches a stored procedure through another
// view after that procedure's code.
#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "db/statement.h"
#include "metadata/names/identifier_quoting.h"
#include "metadata/nodes/meta_database.h"
#include "metadata/nodes/meta_field.h"
#include "metadata/nodes/meta_table.h"

namespace tandelo {
namespace {

// Every relation, procedure and index a view depends on, with the package
// of a packaged procedure. The catalogue gives a table the depended-on type
// 0, a view type 1, a procedure type 5 and an index type 10; the dependent
// type of a view is 1.
constexpr std::string_view kViewDependencyQuery =
    "select distinct   DEP.RDB$DEPENDENT_NAME, DEP.RDB$DEPENDED_ON_NAME, "
    "DEP.RDB$DEPENDED_ON_TYPE, DEP.RDB$PACKAGE_NAME from   RDB$DEPENDENCIES DEP where   "
    "(DEP.RDB$DEPENDENT_TYPE = 1) and   (DEP.RDB$DEPENDED_ON_TYPE in (0, 1, 5, 10)) "
    "order by   1, 2";
constexpr int16_t kProcedureObject = 5;
constexpr int16_t kIndexObject = 10;

// Every view that the code of a procedure (dependent type 5), a function
// (15) or a package body (19) reads. A packaged routine's code is recorded
// as its package body's.
constexpr std::string_view kViewReaderQuery =
    "select distinct   DEP.RDB$DEPENDED_ON_NAME, DEP.RDB$DEPENDENT_NAME, "
    "DEP.RDB$DEPENDENT_TYPE from   RDB$DEPENDENCIES DEP where   "
    "(DEP.RDB$DEPENDED_ON_TYPE = 1) and   ((DEP.RDB$DEPENDENT_TYPE in (5, 15) and "
    "DEP.RDB$PACKAGE_NAME is null) or (DEP.RDB$DEPENDENT_TYPE = 19)) order by   1, 2";
constexpr int16_t kFunctionObject = 15;

TMetaView* FindView(const TMetaDatabase& database, std::string_view name) {
  for (int i = 0; i < database.ViewsCount(); ++i)
    if (database.Views(i).Name() == name) return &database.Views(i);
  return nullptr;
}

const TMetaNode* FindCode(const TMetaDatabase& database, const TCodeName& code) {
  for (int i = 0; i < database.ChildCount(code.list); ++i)
    if (database.GetChild(code.list, i).Name() == code.name) return &database.GetChild(code.list, i);
  return nullptr;
}

void AddOnce(std::vector<TCodeName>& codes, const TCodeName& code) {
  if (std::find(codes.begin(), codes.end(), code) == codes.end()) codes.push_back(code);
}

// The views in dependency order, and for each view the procedures it
// reaches through the views it selects from: the code it waits for. A view
// that waits for none is created before the code.
struct TCodeReach {
  std::vector<TMetaView*> order;
  std::map<std::string, const TMetaView*, std::less<>> by_name;
  std::map<const TMetaView*, std::vector<TCodeName>> waits_for;

  bool WaitsForCode(const TMetaView* view) const { return waits_for.contains(view); }
  // The view of that name; nullptr for a table.
  const TMetaView* View(std::string_view name) const {
    const auto found = by_name.find(name);
    return found == by_name.end() ? nullptr : found->second;
  }
};

TCodeReach ReachOfCode(const TMetaDatabase& database) {
  TCodeReach reach{database.ViewsInDependencyOrder(), {}, {}};
  for (const TMetaView* view : reach.order) reach.by_name.emplace(view->Name(), view);
  // Views come after those they use, so one pass sees every used view's
  // reach first.
  std::map<const TMetaView*, std::vector<TCodeName>> reached;
  for (const TMetaView* view : reach.order) {
    std::vector<TCodeName>& mine = reached[view];
    mine = view->CodeUses();
    std::vector<TCodeName> through_views;
    for (const std::string& used : view->Uses())
      if (const TMetaView* used_view = reach.View(used); used_view != nullptr)
        for (const TCodeName& code : reached[used_view]) AddOnce(through_views, code);
    for (const TCodeName& code : through_views) AddOnce(mine, code);
    if (!through_views.empty()) reach.waits_for[view] = std::move(through_views);
  }
  return reach;
}

}  // namespace

void TMetaDatabase::LoadViewDependencies(db::Statement& list) {
  list.SetSQL(std::string(kViewDependencyQuery));
  for (list.Open(); !list.Eof(); list.Next()) {
    TMetaView* view = FindView(*this, MetaQuote(TrimCatalogueName(list.AsString(0))));
    if (view == nullptr) continue;
    const std::string used = MetaQuote(TrimCatalogueName(list.AsString(1)));
    const int16_t type = list.AsInt16(2);
    if (type == kIndexObject) {
      view->SetUsesIndex(true);
    } else if (type == kProcedureObject) {
      const std::string package_column = list.AsString(3);
      const std::string_view package = TrimCatalogueName(package_column);
      TCodeName code = package.empty() ? TCodeName{kProcedures, used}
                                       : TCodeName{kPackages, MetaQuote(package)};
      if (std::find(view->CodeUses().begin(), view->CodeUses().end(), code) ==
          view->CodeUses().end())
        view->AddCodeUse(std::move(code));
    } else {
      view->AddUse(used);
    }
  }
  list.SetSQL(std::string(kViewReaderQuery));
  for (list.Open(); !list.Eof(); list.Next()) {
    TMetaView* view = FindView(*this, MetaQuote(TrimCatalogueName(list.AsString(0))));
    if (view == nullptr) continue;
    const int16_t type = list.AsInt16(2);
    const int code_list = type == kProcedureObject  ? kProcedures
                          : type == kFunctionObject ? kFunctions
                                                    : kPackages;
    view->AddReader({code_list, MetaQuote(TrimCatalogueName(list.AsString(1)))});
  }
}

std::vector<TMetaView*> TMetaDatabase::ViewsInDependencyOrder() const {
  enum class Mark { kNone, kVisiting, kDone };
  std::vector<Mark> marks(static_cast<size_t>(ViewsCount()), Mark::kNone);
  std::vector<TMetaView*> order;
  order.reserve(marks.size());

  std::map<std::string, int, std::less<>> positions;
  for (int i = ViewsCount() - 1; i >= 0; --i) positions[Views(i).Name()] = i;
  auto index_of = [&positions](std::string_view name) {
    const auto found = positions.find(name);
    return found == positions.end() ? -1 : found->second;
  };
  // The views a view uses come first. The server refuses circular views; a
  // circle met anyway is cut where it closes, so every view still comes out
  // once.
  std::function<void(int)> visit = [&](int i) {
    Mark& mark = marks[static_cast<size_t>(i)];
    if (mark != Mark::kNone) return;
    mark = Mark::kVisiting;
    for (const std::string& used : Views(i).Uses()) {
      const int u = index_of(used);
      if (u >= 0) visit(u);
    }
    marks[static_cast<size_t>(i)] = Mark::kDone;
    order.push_back(&Views(i));
  };
  for (int i = 0; i < ViewsCount(); ++i) visit(i);
  return order;
}

std::vector<TMetaView*> TMetaDatabase::ViewsAfterIndices() const {
  const TCodeReach reach = ReachOfCode(*this);
  // Views come after those they use, so one pass sees every used view first.
  // A view that waits for code comes after the indices anyway.
  std::vector<TMetaView*> late;
  auto is_late = [&late](std::string_view name) {
    for (const TMetaView* view : late)
      if (view->Name() == name) return true;
    return false;
  };
  for (TMetaView* view : reach.order) {
    if (reach.WaitsForCode(view)) continue;
    bool waits = view->UsesIndex();
    for (const std::string& used : view->Uses()) waits = waits || is_late(used);
    if (waits) late.push_back(view);
  }
  return late;
}

std::vector<TMetaView*> TMetaDatabase::ViewsBeforeIndices() const {
  const TCodeReach reach = ReachOfCode(*this);
  const std::vector<TMetaView*> late = ViewsAfterIndices();
  std::vector<TMetaView*> early;
  for (TMetaView* view : reach.order)
    if (!reach.WaitsForCode(view) && std::find(late.begin(), late.end(), view) == late.end())
      early.push_back(view);
  return early;
}

std::vector<const TMetaNode*> TMetaDatabase::ViewsAfterCode() const {
  const TCodeReach reach = ReachOfCode(*this);
  std::vector<const TMetaNode*> order;
  std::set<const TMetaNode*> seen;
  std::function<void(const TMetaView*)> visit_view;
  // The code comes after the views of this list that it reads.
  auto visit_code = [&](const TCodeName& name) {
    const TMetaNode* code = FindCode(*this, name);
    if (code == nullptr || !seen.insert(code).second) return;
    for (const TMetaView* view : reach.order) {
      const std::vector<TCodeName>& readers = view->ReadBy();
      if (reach.WaitsForCode(view) &&
          std::find(readers.begin(), readers.end(), name) != readers.end())
        visit_view(view);
    }
    order.push_back(code);
  };
  // A view comes after the views of this list it selects from and after
  // the code it waits for.
  visit_view = [&](const TMetaView* view) {
    if (!seen.insert(view).second) return;
    for (const std::string& used : view->Uses())
      if (const TMetaView* used_view = reach.View(used);
          used_view != nullptr && reach.WaitsForCode(used_view))
        visit_view(used_view);
    for (const TCodeName& name : reach.waits_for.at(view)) visit_code(name);
    order.push_back(view);
  };
  for (const TMetaView* view : reach.order)
    if (reach.WaitsForCode(view)) visit_view(view);
  return order;
}

}  // namespace tandelo
