/*
 * Fills a package node from a catalogue row and renders it back as two statements, one for the
 * header and one for the body. LoadPackage sets the fields that the render methods read, then runs
 * the grant query for the same package. Both statements share one helper, which trims the source
 * as it writes, so the fields keep the stored text.
 */
#include "metadata/nodes/meta_package.h"

#include "db/statement.h"
#include "metadata/names/identifier_quoting.h"
#include "metadata/names/sql_text.h"
#include "metadata/nodes/meta_database.h"
#include "metadata/nodes/meta_field.h"
#include "metadata/nodes/meta_grant.h"

namespace tandelo {
namespace {

// RDB$OBJECT_TYPE of packages in RDB$USER_PRIVILEGES.
constexpr int32_t kPackageObjectType = 18;

void SavePart(std::string& stream, std::string_view keyword, std::string_view name,
              std::string_view source) {
  stream += keyword;
  stream += name;
  stream += "\r\nAS\r\n";
  stream += SpliceableText(TrimCatalogue(source));
  stream += ';';
}

}  // namespace

TMetaPackage::TMetaPackage(TMetaNode* owner) : TMetaNode(owner) {
  AddChildList();  // kGrants
}

TMetaPackageGrant& TMetaPackage::Grants(int i) const {
  return Child<TMetaPackageGrant>(kGrants, i);
}

// A NULL body is loaded as an empty string, so it counts as none, as does a source that trims to
// nothing.
bool TMetaPackage::HasBody() const { return !TrimCatalogue(FBodySource).empty(); }

void TMetaPackage::LoadPackage(db::Statement& list, db::Statement& grants) {
  FName = MetaQuote(TrimCatalogueName(list.AsString(0)));
  FHeaderSource = list.IsNull(1) ? std::string() : list.AsBlobText(1);
  FBodySource = list.IsNull(2) ? std::string() : list.AsBlobText(2);
  FUsesColumnTypes = list.AsInt64(3) > 0;
  FSqlSecurity = ReadSqlSecurity(list, 4);
  grants.SetParam(0, kPackageObjectType);
  // The query compares with the catalogue's bare name, so any quoting that MetaQuote put on is
  // taken off again.
  grants.SetParam(1, UnquoteIdentifier(FName));
  grants.Open();
  LoadPackageGrants(*this, grants);
}

void TMetaPackage::SaveToDDLNode(std::string& stream, TDDLOptions) const {
  std::string name = Name();
  // SavePart writes AS straight after the name, so the clause has to travel with it.
  if (FSqlSecurity != TSqlSecurity::kUnset) name += " " + std::string(SqlSecurityClause(FSqlSecurity));
  SavePart(stream, "CREATE PACKAGE ", name, CodeForReader(FHeaderSource));
}

std::vector<std::string> TMetaPackage::UnheldBy(int reader) const {
  std::vector<std::string> unheld;
  AddUnheldSqlSecurity(FSqlSecurity, reader, unheld);
  return unheld;
}

void TMetaPackage::SaveToBodyDDL(std::string& stream) const {
  SavePart(stream, "CREATE PACKAGE BODY ", Name(), CodeForReader(FBodySource));
}

std::string TMetaPackage::AsBodyDDL() const {
  std::string stream;
  SaveToBodyDDL(stream);
  return stream;
}

TMetaPackage& TMetaDatabase::Packages(int i) const {
  return Child<TMetaPackage>(kPackages, i);
}

}  // namespace tandelo
