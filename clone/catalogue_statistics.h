// The new target's catalogue measured as the copy's schema fills it.
//
// CREATE DATABASE builds the system indices empty and nothing measures them
// again; the engine then plans its own lookups in the catalogue badly, and
// each foreign key added to a schema of
// thousands of tables reads far more of the catalogue than it needs (at
// 2000 tables, some 9 ms a key instead of 2). The run measures it before
// every step of many statements, as the catalogue stands then: a system
// table measured while it was nearly empty misleads the engine as much as
// one never measured, once it has grown.
#pragma once

#include <cstddef>

namespace tandelo {

// The fewest statements of a step that the catalogue is measured for; a
// measure costs about as much as a few statements of a large schema.
inline constexpr size_t kStatementsOfAMeasuredStep = 256;

namespace db {
class Connection;
}

// Recomputes the selectivity of every system index of the target, in a
// transaction of its own. It only speeds up the statements that follow: a
// server that refuses it (a user who may not alter the catalogue) leaves
// the copy as it would have been without it, so a refusal is not reported.
void MeasureCatalogue(db::Connection& target);

}  // namespace tandelo
