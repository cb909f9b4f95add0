#include "clone/schema_extract.h"

#include <algorithm>
#include <vector>

#include "clone/console_log.h"
#include "metadata/kinds/object_kinds.h"
#include "metadata/names/identifier_quoting.h"
#include "metadata/names/sql_text.h"
#include "metadata/nodes/meta_database.h"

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
    // The terminator must not land in a line comment that ends the body.
    if (EndsInLineComment(body)) body += '\n';
    if (body.find(';') == std::string::npos) {
      text_ += body;
      text_ += ";\n";
      return;
    }
    text_ += "SET TERM ^ ;\n";
    text_ += body;
    text_ += "^\nSET TERM ; ^\n";
  }

  // A statement that must be read in another SQL dialect than the
  // script's (0: the script's): isql is told so before it and back after it.
  void Statement(std::string_view sql, int dialect) {
    if (dialect == 0 || dialect == dialect_) return Statement(sql);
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

// Objects in the order of the copy's steps (the kind table): the copy
// works in this order, so the script does too. A section without objects
// is left out where the run leaves out its phase.
void WriteObjects(const TMetaDatabase& db, TExtractWriter& out) {
  for (const TKindStep& step : KindSteps()) {
    const std::vector<TKindStatement> statements = step.statements(db, ddlFull);
    const bool any = std::any_of(statements.begin(), statements.end(),
                                 [](const TKindStatement& s) { return !s.script_only; });
    if (!SectionShown(step.extract_shown.value_or(step.shown), step, db, any)) continue;
    out.Section(step.extract_title.empty() ? step.phase : step.extract_title);
    for (const TKindStatement& statement : statements) {
      if (statement.script_only) continue;
      if (!statement.refusal.empty()) {
        out.Comment(statement.refusal);
        continue;
      }
      out.Statement(statement.sql, statement.dialect);
      if (!statement.followup.empty()) out.Statement(statement.followup);
    }
  }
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
  out.Line("");
  out.Line("COMMIT WORK;");
  return out.Take();
}

}  // namespace tandelo
