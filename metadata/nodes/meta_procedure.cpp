/*
 * Loads a stored procedure from the catalogue and renders it as CREATE, ALTER or an empty CREATE
 * OR ALTER. LoadProcedure fills the fields and the child lists its options select; the render
 * methods read them and append to the caller's stream. They share SaveHeadToDDL for everything up
 * to the body. A procedure of an external engine gets its clause in place of the body, except in
 * the empty form.
 */
#include "metadata/nodes/meta_procedure.h"

#include "db/ascii_text.h"
#include "db/statement.h"
#include "metadata/names/identifier_quoting.h"
#include "metadata/names/sql_text.h"
#include "metadata/nodes/meta_database.h"
#include "metadata/nodes/meta_field.h"
#include "metadata/nodes/meta_grant.h"

namespace tandelo {
namespace {

// RDB$OBJECT_TYPE of procedures in RDB$USER_PRIVILEGES.
constexpr int32_t kProcedureObjectType = 5;

// "(" then each parameter on its own line, three blanks in, then ")". With
// `resolve_columns` a TYPE OF COLUMN parameter gets the column's type, for
// a procedure created before its tables.
void SaveParametersToDDL(const TMetaNode& procedure, int list,
                         std::string& stream, bool resolve_columns) {
  stream += " (";
  const int count = procedure.ChildCount(list);
  for (int i = 0; i < count; ++i) {
    stream += "\r\n   ";
    // The input and output lists hold different classes and are read here through their common
    // base; the cast is unchecked, so `list` must be one of those two.
    static_cast<const TMetaRoutineParameter&>(procedure.GetChild(list, i))
        .SaveDeclarationToDDL(stream, resolve_columns);
    if (i + 1 < count) stream += ',';
  }
  stream += ')';
}

}  // namespace

std::string RoutineBodyText(std::string_view source) {
  std::string_view body = TrimCatalogue(source);
  std::string text;
  // Only the first four letters are tested, in either case: a body that starts with "DECLARE
  // VARIABLE" gets two blanks in front, one that starts with "BEGIN" gets none.
  if (body.size() >= 4 && SameIgnoringAsciiCase(body.substr(0, 4), "decl"))
    text = "  ";
  text += SpliceableText(body);
  return text;
}

// The lists take their indices from the order they are added, 0 to 2, so these calls must stay in
// the order of the constants.
TMetaProcedure::TMetaProcedure(TMetaNode* owner) : TMetaNode(owner) {
  AddChildList();  // kInputFields
  AddChildList();  // kOutputFields
  AddChildList();  // kGrants
}

TMetaProcInField& TMetaProcedure::InputFields(int i) const {
  return Child<TMetaProcInField>(kInputFields, i);
}

TMetaProcOutField& TMetaProcedure::OutputFields(int i) const {
  return Child<TMetaProcOutField>(kOutputFields, i);
}

TMetaProcedureGrant& TMetaProcedure::Grants(int i) const {
  return Child<TMetaProcedureGrant>(kGrants, i);
}

void TMetaProcedure::LoadProcedure(db::Statement& list,
                                   db::Statement& parameters,
                                   db::Statement& charsets,
                                   db::Statement& dimensions,
                                   db::Statement& grants,
                                   TOIDProcedures options,
                                   TCharacterSet default_charset) {
  FName = MetaQuote(TrimCatalogueName(list.AsString(0)));
  FSource = list.AsBlobText(1);
  FExternal = ReadExternalCode(list, 2);
  FSqlSecurity = ReadSqlSecurity(list, 4);
  const std::string catalogue_name = UnquoteIdentifier(FName);
  parameters.SetParam(0, catalogue_name);
  if (options.Contains(OIDProcFieldIn)) {
    parameters.SetParam(1, int16_t{0});
    for (parameters.Open(); !parameters.Eof(); parameters.Next())
      AddChild<TMetaProcInField>(kInputFields)
          .LoadFieldRow(parameters, charsets, dimensions, default_charset);
  }
  if (options.Contains(OIDProcFieldOut)) {
    // The same statement is run again: parameter 0 keeps the name set above and only the direction
    // changes, from 0 for input to 1 for output.
    parameters.SetParam(1, int16_t{1});
    for (parameters.Open(); !parameters.Eof(); parameters.Next())
      AddChild<TMetaProcOutField>(kOutputFields)
          .LoadFieldRow(parameters, charsets, dimensions, default_charset);
  }
  // When not selected, the list stays empty, so a GrantsCount of 0 does not prove that nobody
  // holds EXECUTE.
  if (options.Contains(OIDProcedureGrant)) {
    grants.SetParam(0, kProcedureObjectType);
    grants.SetParam(1, catalogue_name);
    grants.Open();
    LoadProcedureGrants(*this, grants);
  }
}

void TMetaProcedure::SaveHeadToDDL(std::string& stream, std::string_view keyword,
                                   bool resolve_columns) const {
  stream += keyword;
  stream += " PROCEDURE ";
  stream += Name();
  if (InputFieldsCount() > 0)
    SaveParametersToDDL(*this, kInputFields, stream, resolve_columns);
  if (OutputFieldsCount() > 0) {
    stream += "\r\nRETURNS";
    SaveParametersToDDL(*this, kOutputFields, stream, resolve_columns);
  }
  if (FSqlSecurity != TSqlSecurity::kUnset) {
    stream += "\r\n";
    stream += SqlSecurityClause(FSqlSecurity);
  }
}

std::vector<std::string> TMetaProcedure::UnheldBy(int reader) const {
  std::vector<std::string> unheld;
  AddUnheldSqlSecurity(FSqlSecurity, reader, unheld);
  return unheld;
}

// The call must be qualified: inside the class the plain name finds this method, which takes no
// arguments.
bool TMetaProcedure::HasCode() const {
  return tandelo::HasCode(FExternal, FSource);
}

void TMetaProcedure::SaveToDDLNode(std::string& stream,
                                   TDDLOptions) const {
  SaveHeadToDDL(stream, "CREATE", false);
  if (FExternal.Present()) {
    stream += "\r\n" + ExternalClause(FExternal, TrimCatalogue(FSource)) + ";";
    return;
  }
  stream += "\r\nAS ";
  stream += RoutineBodyText(CodeForReader(FSource));
  stream += ';';
}

void TMetaProcedure::SaveToAlterDDL(std::string& stream,
                                    TDDLOptions) const {
  // Tested before the head is written, so the stream gets the comment alone and not half a
  // statement.
  if (!HasCode()) {
    stream += MissingSourceComment("Procedure", Name());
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

// Column types are resolved because the tables may not exist yet. With outputs the body needs a
// suspend, since Firebird lets only a procedure that contains one be selected from. An external
// procedure gets this plain body too, until its ALTER.
void TMetaProcedure::SaveToCreateEmptyDDL(std::string& stream,
                                          TDDLOptions) const {
  SaveHeadToDDL(stream, "CREATE OR ALTER", true);
  stream += OutputFieldsCount() > 0 ? "\r\nAS\r\nbegin\r\n  suspend;\r\nend;"
                                    : "\r\nAS\r\nbegin\r\n  exit;\r\nend;";
}

std::string TMetaProcedure::AsAlterDDL() const {
  std::string stream;
  SaveToAlterDDL(stream, ddlNone);
  return stream;
}

std::string TMetaProcedure::AsCreateEmptyDDL() const {
  std::string stream;
  SaveToCreateEmptyDDL(stream, ddlNone);
  return stream;
}

TMetaProcedure& TMetaDatabase::Procedures(int i) const {
  return Child<TMetaProcedure>(kProcedures, i);
}

// Scans the list and returns the first match, or null. The names are compared in node form, quotes
// included, and ASCII case is ignored even for quoted ones.
TMetaProcedure* TMetaDatabase::FindProcName(std::string_view name) const {
  for (int i = 0; i < ProceduresCount(); ++i) {
    TMetaProcedure& procedure = Procedures(i);
    if (SameIgnoringAsciiCase(procedure.Name(), name)) return &procedure;
  }
  return nullptr;
}

}  // namespace tandelo
