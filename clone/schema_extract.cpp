#include "clone/schema_extract.h"

#include <vector>

#include "clone/console_log.h"
#include "metadata/identifier_quoting.h"
#include "metadata/meta_collation.h"
#include "metadata/meta_comment.h"
#include "metadata/meta_constraint.h"
#include "metadata/meta_database.h"
#include "metadata/meta_database_trigger.h"
#include "metadata/meta_exception.h"
#include "metadata/meta_field.h"
#include "metadata/meta_function.h"
#include "metadata/meta_generator.h"
#include "metadata/meta_grant.h"
#include "metadata/meta_package.h"
#include "metadata/meta_procedure.h"
#include "metadata/meta_role.h"
#include "metadata/meta_table.h"
#include "metadata/meta_trigger.h"
#include "metadata/meta_udf.h"

namespace tandelo {
namespace {

// Builds the script statement by statement. The sections carry the names of
// the copy's phases, so a reader can follow one beside the other.
class TExtractWriter {
 public:
  explicit TExtractWriter(int dialect) : dialect_(dialect) {}

  std::string Take() { return std::move(text_); }

  void Line(std::string_view line) {
    text_ += line;
    text_ += '\n';
  }

  void Section(std::string_view title) {
    text_ += "\n/* ";
    text_ += title;
    text_ += " */\n";
  }

  // One statement as a node renders it (CR LF line ends, a closing
  // semicolon). A statement that holds a semicolon of its own (a PSQL body,
  // a literal) is ended with ^ between SET TERM lines.
  void Statement(std::string_view sql) {
    std::string body = WithLineFeeds(sql);
    while (!body.empty() && (body.back() == '\n' || body.back() == ' ' || body.back() == ';'))
      body.pop_back();
    if (body.empty()) return;
    if (body.find(';') == std::string::npos) {
      text_ += body;
      text_ += ";\n";
      return;
    }
    text_ += "SET TERM ^ ;\n";
    text_ += body;
    text_ += "^\nSET TERM ; ^\n";
  }

  // A routine or trigger whose source the catalogue no longer keeps: said
  // in a comment, as the copy says it in its report.
  void Code(std::string_view kind, const std::string& name, bool has_code,
            const std::string& sql) {
    if (!has_code)
      Comment(MissingSourceMessage(kind, name));
    else
      Statement(sql);
  }

  // A statement that must be read in another SQL dialect than the
  // script's: isql is told so before it and back after it.
  void Statement(std::string_view sql, int dialect) {
    if (dialect == dialect_) return Statement(sql);
    Line("SET SQL DIALECT " + std::to_string(dialect) + ";");
    Statement(sql);
    Line("SET SQL DIALECT " + std::to_string(dialect_) + ";");
  }

  void Comment(std::string_view message) {
    text_ += "/* ";
    text_ += WithLineFeeds(message);
    text_ += " */\n";
  }

 private:
  static std::string WithLineFeeds(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
      if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) result += text[i];
    return result;
  }

  int dialect_;
  std::string text_;
};

// Objects in the order of the copy's creation phases: the copy works in this
// order, so the script does too. Sections without objects are left out.
void WriteObjects(TMetaDatabase& db, TExtractWriter& out) {
  out.Section("Create Roles");
  for (int i = 0; i < db.RolesCount(); ++i) out.Statement(db.Roles(i).AsFullDDL());
  out.Section("Create UDF");
  for (int i = 0; i < db.UDFSCount(); ++i) out.Statement(db.UDFS(i).AsFullDDL());
  if (db.CollationsCount() > 0) out.Section("Create Collations");
  for (int i = 0; i < db.CollationsCount(); ++i) out.Statement(db.Collations(i).AsFullDDL());
  out.Section("Create Domains");
  for (int i = 0; i < db.DomainsCount(); ++i) out.Statement(db.Domains(i).AsFullDDL());
  out.Section("Create Generators");
  for (int i = 0; i < db.GeneratorsCount(); ++i)
    out.Statement(db.Generators(i).AsCreateDLL(), db.Generators(i).StatementDialect());
  out.Section("Create Exceptions");
  for (int i = 0; i < db.ExceptionsCount(); ++i) out.Statement(db.Exceptions(i).AsFullDDL());
  out.Section("Create Empty Procedures");
  for (int i = 0; i < db.ProceduresCount(); ++i)
    out.Statement(db.Procedures(i).AsCreateEmptyDDL());
  if (db.FunctionsCount() > 0) out.Section("Create Empty Functions");
  for (int i = 0; i < db.FunctionsCount(); ++i) out.Statement(db.Functions(i).AsCreateEmptyDDL());
  std::vector<const TMetaPackage*> early_packages, late_packages;
  for (int i = 0; i < db.PackagesCount(); ++i)
    (db.Packages(i).UsesColumnTypes() ? late_packages : early_packages)
        .push_back(&db.Packages(i));
  if (!early_packages.empty()) out.Section("Create Packages");
  for (const TMetaPackage* package : early_packages) out.Statement(package->AsFullDDL());
  out.Section("Create Tables");
  for (int i = 0; i < db.TablesCount(); ++i) out.Statement(db.Tables(i).AsFullDDLNode());
  if (!late_packages.empty()) out.Section("Create Packages After Tables");
  for (const TMetaPackage* package : late_packages) out.Statement(package->AsFullDDL());
  out.Section("Create Views");
  for (const TMetaView* view : db.ViewsBeforeIndices()) out.Statement(view->AsFullDDLNode());
  const std::vector<const TMetaTableField*> computed = db.ComputedFieldsAfterTables();
  if (!computed.empty()) out.Section("Create Computed Fields");
  for (const TMetaTableField* field : computed) out.Statement(field->AsComputedDDL());

  // The values the copy gives the generators after its rows.
  out.Section("Sync Generators");
  for (int i = 0; i < db.GeneratorsCount(); ++i)
    out.Statement(db.Generators(i).AsAlterDDL(), db.Generators(i).StatementDialect());
  for (int t = 0; t < db.TablesCount(); ++t)
    for (int i = 0; i < db.Tables(t).FieldsCount(); ++i)
      if (db.Tables(t).Fields(i).IsIdentity()) out.Statement(db.Tables(t).Fields(i).AsRestartDDL());
}

void WriteConstraintsAndGrants(TMetaDatabase& db, TExtractWriter& out) {
  out.Section("Create Unique Indices");
  for (int t = 0; t < db.TablesCount(); ++t)
    for (int i = 0; i < db.Tables(t).UniquesCount(); ++i)
      out.Statement(db.Tables(t).Uniques(i).AsFullDDL());
  out.Section("Create Primary Keys Constraints");
  for (int t = 0; t < db.TablesCount(); ++t)
    for (int i = 0; i < db.Tables(t).PrimaryCount(); ++i)
      out.Statement(db.Tables(t).Primary(i).AsFullDDL());
  out.Section("Create Foreign Keys Constraints");
  for (int t = 0; t < db.TablesCount(); ++t)
    for (int i = 0; i < db.Tables(t).ForeignCount(); ++i)
      out.Statement(db.Tables(t).Foreign(i).AsFullDDL());
  out.Section("Create Indices");
  for (int t = 0; t < db.TablesCount(); ++t)
    for (int i = 0; i < db.Tables(t).IndicesCount(); ++i) {
      const TMetaIndex& index = db.Tables(t).Indices(i);
      if (index.IsUnrecreatable()) {
        out.Comment(index.UnrecreatableMessage());
        continue;
      }
      // An inactive index is two statements, the second on the last line.
      const std::string text = index.AsFullDDL();
      const size_t split = index.Active() ? std::string::npos : text.rfind("\r\n");
      out.Statement(text.substr(0, split));
      if (split != std::string::npos) out.Statement(text.substr(split + 2));
    }
  const std::vector<TMetaView*> late_views = db.ViewsAfterIndices();
  if (!late_views.empty()) out.Section("Create Views After Indices");
  for (const TMetaView* view : late_views) out.Statement(view->AsFullDDLNode());
  out.Section("Create Check Constraints");
  for (int t = 0; t < db.TablesCount(); ++t)
    for (int i = 0; i < db.Tables(t).ChecksCount(); ++i)
      out.Statement(db.Tables(t).Checks(i).AsFullDDL());
  out.Section("Create Triggers");
  for (int t = 0; t < db.TablesCount(); ++t)
    for (int i = 0; i < db.Tables(t).TriggersCount(); ++i) {
      const TMetaTrigger& trigger = db.Tables(t).Triggers(i);
      out.Code("Trigger", trigger.Name(), trigger.HasCode(), trigger.AsFullDDL());
    }
  out.Section("Create Views Triggers");
  for (int v = 0; v < db.ViewsCount(); ++v)
    for (int i = 0; i < db.Views(v).TriggersCount(); ++i) {
      const TMetaTrigger& trigger = db.Views(v).Triggers(i);
      out.Code("Trigger", trigger.Name(), trigger.HasCode(), trigger.AsFullDDL());
    }
  out.Section("Create Procedures Code");
  for (int i = 0; i < db.ProceduresCount(); ++i) {
    const TMetaProcedure& procedure = db.Procedures(i);
    out.Code("Procedure", procedure.Name(), procedure.HasCode(), procedure.AsAlterDDL());
  }
  if (db.FunctionsCount() > 0) out.Section("Create Functions Code");
  for (int i = 0; i < db.FunctionsCount(); ++i) {
    const TMetaFunction& function = db.Functions(i);
    out.Code("Function", function.Name(), function.HasCode(), function.AsAlterDDL());
  }
  bool bodies = false;
  for (int i = 0; i < db.PackagesCount(); ++i)
    if (db.Packages(i).HasBody()) {
      if (!bodies) out.Section("Create Packages Bodies");
      bodies = true;
      out.Statement(db.Packages(i).AsBodyDDL());
    }
  const std::vector<const TMetaDatabaseTrigger*> database_triggers =
      db.DatabaseTriggersInCreationOrder();
  if (!database_triggers.empty()) out.Section("Create Database Triggers");
  for (const TMetaDatabaseTrigger* trigger : database_triggers)
    out.Code("Trigger", trigger->Name(), trigger->HasCode(), trigger->AsFullDDL());

  out.Section("Grant Roles");
  for (int r = 0; r < db.RolesCount(); ++r)
    for (int i = 0; i < db.Roles(r).GrantsCount(); ++i)
      out.Statement(db.Roles(r).Grants(i).AsFullDDL());
  out.Section("Grant Tables and Fields");
  for (int t = 0; t < db.TablesCount(); ++t) {
    const TMetaTable& table = db.Tables(t);
    for (int i = 0; i < table.GrantsCount(); ++i) out.Statement(table.Grants(i).AsFullDDL());
    for (int i = 0; i < table.FieldsGrantsCount(); ++i)
      out.Statement(table.FieldsGrants(i).AsFullDDL());
  }
  out.Section("Grant Views and Fields");
  for (int v = 0; v < db.ViewsCount(); ++v) {
    const TMetaView& view = db.Views(v);
    for (int i = 0; i < view.GrantsCount(); ++i) out.Statement(view.Grants(i).AsFullDDL());
    for (int i = 0; i < view.FieldsGrantsCount(); ++i)
      out.Statement(view.FieldsGrants(i).AsFullDDL());
  }
  out.Section("Grant Procedures");
  for (int p = 0; p < db.ProceduresCount(); ++p)
    for (int i = 0; i < db.Procedures(p).GrantsCount(); ++i)
      out.Statement(db.Procedures(p).Grants(i).AsFullDDL());
  if (db.FunctionsCount() > 0) out.Section("Grant Functions");
  for (int f = 0; f < db.FunctionsCount(); ++f)
    for (int i = 0; i < db.Functions(f).GrantsCount(); ++i)
      out.Statement(db.Functions(f).Grants(i).AsFullDDL());
  if (db.PackagesCount() > 0) out.Section("Grant Packages");
  for (int p = 0; p < db.PackagesCount(); ++p)
    for (int i = 0; i < db.Packages(p).GrantsCount(); ++i)
      out.Statement(db.Packages(p).Grants(i).AsFullDDL());
  if (db.CommentsCount() > 0) out.Section("Comments");
  for (int i = 0; i < db.CommentsCount(); ++i) out.Statement(db.Comments(i).AsFullDDL());
}

}  // namespace

std::string SchemaExtractScript(TMetaDatabase& schema, const TExtractHeader& header) {
  TExtractWriter out(schema.SqlDialect());
  out.Line("SET SQL DIALECT " + std::to_string(schema.SqlDialect()) + ";");
  out.Line("");
  out.Line(FormatText("/* CREATE DATABASE %s PAGE_SIZE %d DEFAULT CHARACTER SET %s; */",
                      {SqlLiteral(header.database), int64_t{header.page_size}, header.charset}));
  out.Line(FormatText("/* Written in %s: run it with isql-fb -ch %s -b -i <this file> "
                      "<database> */",
                      {header.charset, header.charset}));
  WriteObjects(schema, out);
  WriteConstraintsAndGrants(schema, out);
  out.Line("");
  out.Line("COMMIT WORK;");
  return out.Take();
}

}  // namespace tandelo
