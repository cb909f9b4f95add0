// TMetaGenerator: one generator (sequence) and its value when the schema was
// loaded.
//
// The node hangs in the database's list 4. Its value is held in 64 bits, as
// Firebird keeps it, so that the target's generator continues exactly where
// the source's stood; a value cut short would hand out keys already in use.
// Its initial value and increment are kept too, so that a RESTART on the
// target and every NEXT VALUE behave as on the source.
// The node renders CREATE GENERATOR and SET GENERATOR, separately or as two
// lines, for the server that reads them (TSequenceRules); rendering cannot
// fail.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "metadata/nodes/meta_node.h"

namespace tandelo {

namespace db {
class Statement;
class Transaction;
}  // namespace db

// The user generators, in name order. Columns: 0 the name, 1 the initial
// value, 2 the increment.
inline constexpr std::string_view kGeneratorListQuery =
    "select   RDB$GENERATOR_NAME, RDB$INITIAL_VALUE, RDB$GENERATOR_INCREMENT "
    "from   RDB$GENERATORS GEN where   (not "
    "GEN.RDB$GENERATOR_NAME starting with 'RDB$') and   (not "
    "GEN.RDB$GENERATOR_NAME starting with 'SQL$') and   "
    "((GEN.RDB$SYSTEM_FLAG is null) or (GEN.RDB$SYSTEM_FLAG <> 1)) order by   "
    "GEN.RDB$GENERATOR_NAME";

// How a server of a major version starts and moves a sequence: Firebird 4
// gives a new sequence the initial value 1 (3: 0), and its START WITH n and
// RESTART WITH n make n the next value (3: the current one). SET GENERATOR
// sets the current value on both. The findings in full are where the
// statements are written (meta_generator.cpp).
struct TSequenceRules {
  int reader = 3;  // the major version of the server that reads the statements

  // The initial value of a sequence created without START WITH.
  int64_t DefaultInitialValue() const { return reader >= 4 ? 1 : 0; }
  // The n of "RESTART WITH n" that leaves the sequence at `current`. A
  // current value the statement cannot reach (the end of the 64 bits) is
  // written as it is: such a sequence has no next value anyway.
  int64_t RestartWith(int64_t current, int64_t increment) const;
};

// The rules for the server that reads the statements of `node`'s tree
// (TMetaDatabase::ReaderMajorVersion); Firebird 3's outside a tree.
TSequenceRules SequenceRules(const TMetaNode& node);

class TMetaGenerator : public TMetaNode {
 public:
  explicit TMetaGenerator(TMetaNode* owner) : TMetaNode(owner) {}

  std::string_view NodeClass() const override { return "Generator"; }
  TMetaNodeType NodeType() const override { return TMetaNodeType::MetaGenerator; }

  // Takes `name` (catalogue form, trimmed) into node form and reads the
  // generator's current value with a statement of its own in `transaction`.
  // A value query without a row raises std::runtime_error
  // "Generator %s not found.".
  void LoadGenerator(db::Transaction& transaction, std::string_view name);
  // Reads the generator's current value again (generators live outside
  // transactions, so this is where it stands now).
  void LoadValue(db::Transaction& transaction);
  // The same from the current row of the generator list query, with the
  // start value and the increment.
  void LoadGenerator(db::Transaction& transaction, db::Statement& list);

  // "CREATE GENERATOR <name>;", with " START WITH n" before the semicolon
  // when the initial value differs from the reader's default, and
  // " INCREMENT BY m" when the increment differs from 1.
  void SaveToCreateDDLNode(std::string& stream) const;
  // "SET GENERATOR <name> TO <value>;"
  void SaveToAlterDDLNode(std::string& stream) const;
  // The SQL dialect its statements must run in: the database's, except
  // that dialect 1 reads no integer beyond 32 bits, so a value, start or
  // increment beyond them is written in dialect 3 (which changes nothing
  // else in these statements).
  int StatementDialect() const;
  // Both statements, separated by CR LF; the options change nothing. When
  // they need dialect 3 in a database of dialect 1, isql is told so before
  // them and back after them.
  void SaveToDDLNode(std::string& stream, TDDLOptions options) const override;
  std::string AsCreateDLL() const;
  std::string AsAlterDDL() const;

  int64_t Value() const { return FValue; }
  void SetValue(int64_t value) { FValue = value; }
  int64_t InitialValue() const { return FInitialValue; }
  int32_t Increment() const { return FIncrement; }
  void SetSequenceOptions(int64_t initial_value, int32_t increment) {
    FInitialValue = initial_value;
    FIncrement = increment;
  }

 private:
  int64_t FValue = 0;
  int64_t FInitialValue = 0;  // RDB$INITIAL_VALUE, as stored
  int32_t FIncrement = 1;     // INCREMENT BY
};

}  // namespace tandelo
