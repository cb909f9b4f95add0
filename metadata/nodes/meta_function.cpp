/*
 * Loads stored functions with their arguments, result and grants, and writes them back as CREATE,
 * ALTER or empty-body statements. Loading takes the function's own properties from the list row,
 * then reopens the shared argument and grant statements with its name. The writers share one head
 * and differ in keyword, body and the treatment of TYPE OF COLUMN references.
 */
#include "metadata/nodes/meta_function.h"

#include "db/ascii_text.h"
#include "db/statement.h"
#include "metadata/names/identifier_quoting.h"
#include "metadata/names/sql_text.h"
#include "metadata/nodes/meta_database.h"
#include "metadata/nodes/meta_grant.h"
#include "metadata/nodes/meta_procedure.h"

namespace tandelo {
namespace {

// Columns of kFunctionArgumentQuery after those the parameter loader reads.
constexpr int kDefaultSource = 8, kPosition = 11;

// RDB$OBJECT_TYPE of functions in RDB$USER_PRIVILEGES.
constexpr int32_t kFunctionObjectType = 15;

}  // namespace

// ---- TMetaFunctionArgument ----

void TMetaFunctionArgument::LoadFieldRow(db::Statement& field,
                                         db::Statement& charsets,
                                         db::Statement& dimensions,
                                         TCharacterSet default_charset) {
  TMetaRoutineParameter::LoadFieldRow(field, charsets, dimensions, default_charset);
  FPosition = field.AsInt16(kPosition);
  // The text keeps its leading keyword or equals sign, because SaveDefaultToDDL puts only a blank
  // before it.
  FDefaultSource = field.IsNull(kDefaultSource)
                       ? std::string()
                       : std::string(TrimCatalogue(field.AsBlobText(kDefaultSource)));
}

void TMetaFunctionArgument::SaveDefaultToDDL(std::string& stream) const {
  if (!FDefaultSource.empty()) stream += " " + SpliceableText(CodeForReader(FDefaultSource));
}

// ---- TMetaFunction ----

TMetaFunction::TMetaFunction(TMetaNode* owner) : TMetaNode(owner) {
  // These calls must stay in the order of the list constants, since the accessors address the
  // lists by those numbers.
  AddChildList();  // kArguments
  AddChildList();  // kResult
  AddChildList();  // kGrants
}

TMetaFunctionArgument& TMetaFunction::Arguments(int i) const {
  return Child<TMetaFunctionArgument>(kArguments, i);
}

TMetaFunctionArgument* TMetaFunction::Result() const {
  return ChildCount(kResult) == 0 ? nullptr
                                  : &Child<TMetaFunctionArgument>(kResult, 0);
}

TMetaFunctionGrant& TMetaFunction::Grants(int i) const {
  return Child<TMetaFunctionGrant>(kGrants, i);
}

void TMetaFunction::LoadFunction(db::Statement& list, db::Statement& arguments,
                                 db::Statement& charsets,
                                 db::Statement& dimensions,
                                 db::Statement& grants,
                                 TCharacterSet default_charset) {
  FName = MetaQuote(TrimCatalogueName(list.AsString(0)));
  FSource = list.IsNull(1) ? std::string() : list.AsBlobText(1);
  FDeterministic = list.AsInt16(2) == 1;
  FExternal = ReadExternalCode(list, 3);
  FSqlSecurity = ReadSqlSecurity(list, 5);
  // The queries compare with the bare catalogue name, so the quoting of the node form is taken off
  // again.
  const std::string catalogue_name = UnquoteIdentifier(FName);
  arguments.SetParam(0, catalogue_name);
  for (arguments.Open(); !arguments.Eof(); arguments.Next()) {
    // The result is the row at position 0; it has no name.
    const bool result = arguments.AsInt16(kPosition) == 0;
    // The node joins its list before loading because LoadFieldRow follows the owner chain. Rows at
    // positions 0, 1 and 2 give one result and two arguments.
    auto& argument = AddChild<TMetaFunctionArgument>(result ? kResult : kArguments);
    argument.LoadFieldRow(arguments, charsets, dimensions, default_charset);
    // The name is cleared after the load, so that nothing the loader stored there remains.
    if (result) argument.SetName("");
  }
  // Privileges are looked up by object type as well as name, since objects of other kinds may bear
  // the same name.
  grants.SetParam(0, kFunctionObjectType);
  grants.SetParam(1, catalogue_name);
  grants.Open();
  LoadFunctionGrants(*this, grants);
}

void TMetaFunction::SaveHeadToDDL(std::string& stream, std::string_view keyword,
                                  bool resolve_columns) const {
  stream += keyword;
  stream += " FUNCTION ";
  stream += Name();
  const int count = ArgumentsCount();
  // A function without arguments gets no parentheses. With two arguments, only the one at index 0
  // is followed by a comma.
  if (count > 0) {
    stream += " (";
    for (int i = 0; i < count; ++i) {
      stream += "\r\n   ";
      Arguments(i).SaveDeclarationToDDL(stream, resolve_columns);
      if (i + 1 < count) stream += ',';
    }
    stream += ')';
  }
  stream += "\r\nRETURNS ";
  if (const TMetaFunctionArgument* result = Result())
    result->SaveTypeToDDL(stream, resolve_columns);
  if (FDeterministic) stream += " DETERMINISTIC";
  if (FSqlSecurity != TSqlSecurity::kUnset) {
    stream += "\r\n";
    stream += SqlSecurityClause(FSqlSecurity);
  }
}

std::vector<std::string> TMetaFunction::UnheldBy(int reader) const {
  std::vector<std::string> unheld;
  AddUnheldSqlSecurity(FSqlSecurity, reader, unheld);
  return unheld;
}

bool TMetaFunction::HasCode() const {
  // The qualifier is needed: a plain HasCode would find this member first and hide the free
  // function.
  return tandelo::HasCode(FExternal, FSource);
}

void TMetaFunction::SaveToDDLNode(std::string& stream, TDDLOptions) const {
  SaveHeadToDDL(stream, "CREATE", false);
  // For an external function the external clause takes the place of AS and the PSQL body.
  if (FExternal.Present()) {
    stream += "\r\n" + ExternalClause(FExternal, TrimCatalogue(FSource)) + ";";
    return;
  }
  stream += "\r\nAS ";
  stream += RoutineBodyText(CodeForReader(FSource));
  stream += ';';
}

void TMetaFunction::SaveToAlterDDL(std::string& stream, TDDLOptions) const {
  // This test comes before the head is written, so a function without code leaves just a comment
  // in the stream and no partial ALTER.
  if (!HasCode()) {
    stream += MissingSourceComment("Function", Name());
    return;
  }
  SaveHeadToDDL(stream, "ALTER", false);
  if (FExternal.Present()) {
    stream += "\r\n" + ExternalClause(FExternal, TrimCatalogue(FSource)) + ";";
    return;
  }
  stream += "\r\nAS \r\n";
  stream += RoutineBodyText(CodeForReader(FSource));
  stream += ';';
}

// Column references are resolved to present types so that the stub can be created before the
// tables. Returning null suits whatever type the head declares, and external functions get this
// PSQL body too. SaveToAlterDDL can later supply the real code and the original references.
void TMetaFunction::SaveToCreateEmptyDDL(std::string& stream, TDDLOptions) const {
  SaveHeadToDDL(stream, "CREATE OR ALTER", true);
  stream += "\r\nAS\r\nbegin\r\n  return null;\r\nend;";
}

std::string TMetaFunction::AsAlterDDL() const {
  std::string stream;
  SaveToAlterDDL(stream, ddlNone);
  return stream;
}

std::string TMetaFunction::AsCreateEmptyDDL() const {
  std::string stream;
  SaveToCreateEmptyDDL(stream, ddlNone);
  return stream;
}

// ---- TMetaDatabase: functions ----

TMetaFunction& TMetaDatabase::Functions(int i) const {
  return Child<TMetaFunction>(kFunctions, i);
}

// Scans the list in order and returns the first match, or nullptr. The name must be in node form,
// as Name() is; "Calc" and "CALC" count as equal.
TMetaFunction* TMetaDatabase::FindFunctionName(std::string_view name) const {
  for (int i = 0; i < FunctionsCount(); ++i) {
    TMetaFunction& function = Functions(i);
    if (SameIgnoringAsciiCase(function.Name(), name)) return &function;
  }
  return nullptr;
}

}  // namespace tandelo
