#include "metadata/nodes/meta_database.h"

namespace tandelo {

// Members of TMetaDatabase that return or search nodes of one kind are
// defined in the file of that kind; the script is in schema_script.cpp and
// the loader in schema_loader.cpp.

TMetaDatabase::TMetaDatabase(TMetaNode*) : TMetaNode(nullptr) {
  for (int list = 0; list < kListCount; ++list) AddChildList();
}

TMetaDatabase::~TMetaDatabase() = default;

std::string TMetaDatabase::AsLingerDDL() const {
  if (FLinger <= 0) return {};
  return "ALTER DATABASE SET LINGER TO " + std::to_string(FLinger) + ";";
}

std::string TMetaDatabase::AsDefaultSqlSecurityDDL() const {
  if (FDefaultSqlSecurity == TSqlSecurity::kUnset) return {};
  return "ALTER DATABASE SET DEFAULT " + std::string(SqlSecurityClause(FDefaultSqlSecurity)) + ";";
}

std::vector<std::string> TMetaDatabase::UnheldBy(int reader) const {
  std::vector<std::string> unheld;
  if (reader < 4 && FDefaultSqlSecurity != TSqlSecurity::kUnset)
    unheld.push_back("DEFAULT " + std::string(SqlSecurityClause(FDefaultSqlSecurity)));
  return unheld;
}

}  // namespace tandelo
