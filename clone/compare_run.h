// CompareDatabases: compare mode (-cmp), which proves two databases equal
// or names each difference between them, and changes neither.
//
// The census compares both catalogues (every kind of census_kinds.h, the
// generators' values and the database's own settings included), then every
// row of every table both hold is compared (clone/row_compare.h). Each
// difference is one line on standard error, whatever the verbosity; in
// verbose mode the phases and each table's progress go to standard output
// as a copy shows them. The run succeeds when nothing differs. A database
// that cannot be attached or read leaves as an exception.
#pragma once

#include "clone/clone_run.h"
#include "clone/clone_settings.h"

namespace tandelo {

// The source is the first database (-s), the copy the second (-t).
TRunOutcome CompareDatabases(const CloneSettings& settings, Console console);

}  // namespace tandelo
