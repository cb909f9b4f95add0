// Which UTF8 collation orders text as a collation of a single-byte set did,
// for a move of a database to UTF8 (-c UTF8).
//
// One row per built-in collation of a single-byte set other than the set's
// own (which orders by code and goes to UTF8's own, code-point order). The
// rows were measured in the engines, Firebird 3's and 4's, by sorting words
// made of the set's letters and digits with the old collation and with
// every candidate; tests/e2e/collation_counterparts_test.cpp measures them
// again, and the manual page lists them with where each differs. A
// collation missing here (a set's of several bytes, NEXT's, a user's)
// keeps its set in a move.
#pragma once

#include <cstdint>
#include <string>
#include <span>
#include <string_view>

namespace tandelo {

enum class TCounterpartOrder {
  kCodePoint,  // UTF8's own order: the old one orders by code too
  kUnicode,    // UNICODE, or a collation from it with an ICU locale
  kKept,       // nothing orders close enough: the text keeps its set
};

struct TCollationCounterpart {
  std::string_view Set;        // the old set
  std::string_view Collation;  // its collation
  TCounterpartOrder Order;
  std::string_view Locale = {};  // kUnicode: the ICU locale; empty for UNICODE itself
  bool CaseInsensitive = false;
  bool AccentInsensitive = false;
};

// The row of `collation` of `set` (catalogue names), or nullptr.
const TCollationCounterpart* FindCollationCounterpart(std::string_view set,
                                                      std::string_view collation);

// The UTF8 collation of a kUnicode row, in catalogue form: UNICODE,
// UNICODE_CI or UNICODE_CI_AI without a locale; with one, the collation a
// move creates for it, the old collation's name with _UTF8 after it
// ("PXW_SWEDFIN_UTF8").
std::string CounterpartCollationName(const TCollationCounterpart& counterpart);

// The attributes (kCollation* bits of meta_collation.h) and specific
// attributes ("LOCALE=da_DK") of the collation a move creates for a row
// with a locale: from UNICODE, padded with spaces, as UNICODE is.
int16_t CounterpartAttributes(const TCollationCounterpart& counterpart);
std::string CounterpartSpecificAttributes(const TCollationCounterpart& counterpart);

// Every row, in set and collation order.
std::span<const TCollationCounterpart> CollationCounterparts();

}  // namespace tandelo
