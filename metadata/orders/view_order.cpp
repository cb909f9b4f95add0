// TMetaDatabase: which relations each view selects from, and the order in
// which views can be created: every view after the views it selects from,
// otherwise in name order.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "db/statement.h"
#include "metadata/names/identifier_quoting.h"
#include "metadata/nodes/meta_database.h"
#include "metadata/nodes/meta_field.h"
#include "metadata/nodes/meta_table.h"

namespace tandelo {
namespace {

// Every relation and index a view depends on. The catalogue gives a table
// the depended-on type 0, a view type 1 and an index type 10; the dependent
// type of a view is 1.
constexpr std::string_view kViewDependencyQuery =
    "select distinct   DEP.RDB$DEPENDENT_NAME, DEP.RDB$DEPENDED_ON_NAME, "
    "DEP.RDB$DEPENDED_ON_TYPE from   RDB$DEPENDENCIES DEP where   "
    "(DEP.RDB$DEPENDENT_TYPE = 1) and   (DEP.RDB$DEPENDED_ON_TYPE in (0, 1, 10)) "
    "order by   1, 2";
constexpr int16_t kIndexObject = 10;

TMetaView* FindView(const TMetaDatabase& database, std::string_view name) {
  for (int i = 0; i < database.ViewsCount(); ++i)
    if (database.Views(i).Name() == name) return &database.Views(i);
  return nullptr;
}

}  // namespace

void TMetaDatabase::LoadViewDependencies(db::Statement& list) {
  list.SetSQL(std::string(kViewDependencyQuery));
  for (list.Open(); !list.Eof(); list.Next()) {
    TMetaView* view = FindView(*this, MetaQuote(TrimCatalogueName(list.AsString(0))));
    if (view == nullptr) continue;
    if (list.AsInt16(2) == kIndexObject)
      view->SetUsesIndex(true);
    else
      view->AddUse(MetaQuote(TrimCatalogueName(list.AsString(1))));
  }
}

std::vector<TMetaView*> TMetaDatabase::ViewsInDependencyOrder() const {
  enum class Mark { kNone, kVisiting, kDone };
  std::vector<Mark> marks(static_cast<size_t>(ViewsCount()), Mark::kNone);
  std::vector<TMetaView*> order;
  order.reserve(marks.size());

  auto index_of = [this](std::string_view name) {
    for (int i = 0; i < ViewsCount(); ++i)
      if (Views(i).Name() == name) return i;
    return -1;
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
  // Views come after those they use, so one pass sees every used view first.
  std::vector<TMetaView*> late;
  auto is_late = [&late](std::string_view name) {
    for (const TMetaView* view : late)
      if (view->Name() == name) return true;
    return false;
  };
  for (TMetaView* view : ViewsInDependencyOrder()) {
    bool waits = view->UsesIndex();
    for (const std::string& used : view->Uses()) waits = waits || is_late(used);
    if (waits) late.push_back(view);
  }
  return late;
}

std::vector<TMetaView*> TMetaDatabase::ViewsBeforeIndices() const {
  const std::vector<TMetaView*> late = ViewsAfterIndices();
  std::vector<TMetaView*> early;
  for (TMetaView* view : ViewsInDependencyOrder())
    if (std::find(late.begin(), late.end(), view) == late.end()) early.push_back(view);
  return early;
}

}  // namespace tandelo
