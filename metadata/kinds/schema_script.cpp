// TMetaDatabase::SaveToDDL: the whole schema as one SQL script, its
// sections in the order of the kind table (object_kinds.h), which is the
// order the clone run creates the objects in.

#include "metadata/kinds/object_kinds.h"
#include "metadata/nodes/meta_database.h"

namespace tandelo {
namespace {

constexpr std::string_view kLineBreak = "\r\n";

// One section: its banner, then each statement on its own lines, a blank
// line after each when the section is spaced, or after the last otherwise.
void SaveSection(std::string& stream, const TScriptSection& section,
                 const std::vector<const TKindStatement*>& statements) {
  stream += "/* ";
  stream += section.title;
  stream += " */";
  stream += kLineBreak;
  for (const TKindStatement* statement : statements) {
    stream += statement->script.empty() ? statement->sql : statement->script;
    stream += kLineBreak;
    if (section.spaced) stream += kLineBreak;
  }
  if (statements.empty() || !section.spaced) stream += kLineBreak;
}

}  // namespace

void TMetaDatabase::SaveToDDL(std::string& stream, TDDLOptions options) const {
  // isql reads what follows by the rules of dialect 1 (double quotes
  // delimit strings, DATE is a timestamp) only when told.
  if (SqlDialect() == 1) stream += "SET SQL DIALECT 1;\r\n\r\n";
  for (const TKindStep& step : KindSteps()) {
    const std::vector<TKindStatement> statements = step.statements(*this, options);
    for (int part = 0; part < static_cast<int>(step.script.size()); ++part) {
      const TScriptSection& section = step.script[static_cast<size_t>(part)];
      if (section.title.empty()) continue;
      std::vector<const TKindStatement*> in_part;
      for (const TKindStatement& statement : statements)
        if (statement.part == part) in_part.push_back(&statement);
      if (SectionShown(section.shown, step, *this, !in_part.empty()))
        SaveSection(stream, section, in_part);
    }
  }
}

}  // namespace tandelo
