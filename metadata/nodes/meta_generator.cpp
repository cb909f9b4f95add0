#include "metadata/nodes/meta_generator.h"

#include <cstdint>
#include <stdexcept>

#include "db/ascii_text.h"
#include "db/statement.h"
#include "metadata/names/identifier_quoting.h"
#include "metadata/nodes/meta_database.h"
#include "metadata/nodes/meta_field.h"

namespace tandelo {

// What the statements do on Firebird 3.0 and 4.0 servers (n: the number in
// the statement, i: the increment; "current" is gen_id(s, 0), the initial
// value RDB$INITIAL_VALUE):
//
//   statement                          Firebird 3             Firebird 4
//   CREATE SEQUENCE s                  initial 0, current 0   initial 1, current 0
//   CREATE SEQUENCE s START WITH n     initial n, current n   initial n, current n - i
//   column GENERATED ... AS IDENTITY   as CREATE SEQUENCE     as CREATE SEQUENCE
//   ALTER SEQUENCE s RESTART WITH n    initial n, current n   current n - i
//   ALTER COLUMN c RESTART WITH n      current n              current n - i
//   SET GENERATOR s TO n               current n              current n
//
// The next value is the current one plus the increment; where the table
// names no initial value, the statement leaves it as it was. A copy keeps
// the stored initial value (as gbak does), the increment and the current
// value: START WITH unless the initial value is the reader's default, then
// SET GENERATOR, or RESTART WITH for an identity column, whose sequence
// belongs to the server.
int64_t TSequenceRules::RestartWith(int64_t current, int64_t increment) const {
  if (reader < 4) return current;
  const bool overflows = increment > 0 ? current > INT64_MAX - increment
                                       : current < INT64_MIN - increment;
  return overflows ? current : current + increment;
}

TSequenceRules SequenceRules(const TMetaNode& node) {
  const TMetaNode* root = &node;
  while (root->Parent() != nullptr) root = root->Parent();
  if (root->NodeType() != TMetaNodeType::MetaDatabase) return {};
  return {static_cast<const TMetaDatabase*>(root)->ReaderMajorVersion()};
}

void TMetaGenerator::LoadGenerator(db::Transaction& transaction,
                                   std::string_view name) {
  FName = MetaQuote(name);
  LoadValue(transaction);
}

void TMetaGenerator::LoadValue(db::Transaction& transaction) {
  db::Statement value(transaction);
  value.SetSQL("select gen_id(" + FName + ", 0) from rdb$database");
  value.Open();
  if (value.Eof())
    throw std::runtime_error("Generator " + FName + " not found.");
  FValue = value.AsInt64(0);
}

void TMetaGenerator::LoadGenerator(db::Transaction& transaction,
                                   db::Statement& list) {
  std::string name = list.AsString(0);
  LoadGenerator(transaction, TrimCatalogueName(name));
  // A catalogue without these columns' values holds the defaults.
  FInitialValue = list.IsNull(1) ? 0 : list.AsInt64(1);
  FIncrement = list.IsNull(2) ? 1 : list.AsInt32(2);
}

void TMetaGenerator::SaveToCreateDDLNode(std::string& stream) const {
  stream += "CREATE GENERATOR ";
  stream += Name();
  if (FInitialValue != SequenceRules(*this).DefaultInitialValue())
    stream += " START WITH " + std::to_string(FInitialValue);
  if (FIncrement != 1) stream += " INCREMENT BY " + std::to_string(FIncrement);
  stream += ';';
}

void TMetaGenerator::SaveToAlterDDLNode(std::string& stream) const {
  stream += "SET GENERATOR ";
  stream += Name();
  stream += " TO ";
  stream += std::to_string(FValue);
  stream += ';';
}

namespace {

// What dialect 1 lexes as an integer: a minus sign and at most 2147483647.
bool FitsDialect1(int64_t value) { return value >= -2147483647 && value <= 2147483647; }

}  // namespace

int TMetaGenerator::StatementDialect() const {
  const int dialect = Parent() ? GetDatabase().SqlDialect() : 3;
  if (dialect == 1 &&
      !(FitsDialect1(FValue) && FitsDialect1(FInitialValue) && FitsDialect1(FIncrement)))
    return 3;
  return dialect;
}

void TMetaGenerator::SaveToDDLNode(std::string& stream, TDDLOptions) const {
  const bool switches = Parent() && GetDatabase().SqlDialect() != StatementDialect();
  if (switches) stream += "SET SQL DIALECT 3;\r\n";
  SaveToCreateDDLNode(stream);
  stream += "\r\n";
  SaveToAlterDDLNode(stream);
  if (switches) stream += "\r\nSET SQL DIALECT 1;";
}

std::string TMetaGenerator::AsCreateDLL() const {
  std::string stream;
  SaveToCreateDDLNode(stream);
  return stream;
}

std::string TMetaGenerator::AsAlterDDL() const {
  std::string stream;
  SaveToAlterDDLNode(stream);
  return stream;
}

TMetaGenerator& TMetaDatabase::Generators(int i) const {
  return Child<TMetaGenerator>(kGenerators, i);
}

TMetaGenerator* TMetaDatabase::FindGeneratorName(std::string_view name) const {
  for (int i = 0; i < GeneratorsCount(); ++i) {
    TMetaGenerator& generator = Generators(i);
    if (SameIgnoringAsciiCase(generator.Name(), name)) return &generator;
  }
  return nullptr;
}

}  // namespace tandelo
