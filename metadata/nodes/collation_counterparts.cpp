/*
 * Keeps a constant table that pairs collations of single-byte sets with an order available in
 * UTF8, and derives from a row what is needed to name or create the UTF8 collation. A caller finds
 * the row by set and collation, looks at its Order, and for a kUnicode row asks for the name. A
 * row with a locale stands for a collation that has to be created, and the two attribute functions
 * describe that one.
 */
#include "metadata/nodes/collation_counterparts.h"

#include <array>

#include "metadata/nodes/meta_collation.h"

namespace tandelo {
namespace {

using enum TCounterpartOrder;

// Produced by tests/e2e/collation_counterparts_test.cpp, which prints the
// rows it measures when they differ from these. Where several locales
// measure alike, the row names the old collation's language if it is one
// of them (NO_NO: nb_NO, not da_DK).
constexpr auto kCounterparts = std::to_array<TCollationCounterpart>({
    {"CYRL", "DB_RUS", kCodePoint},
    {"CYRL", "PDOX_CYRL", kCodePoint},
    {"DOS437", "DB_DEU437", kUnicode},
    {"DOS437", "DB_ESP437", kUnicode, "es_ES"},
    {"DOS437", "DB_FIN437", kUnicode, "fi_FI"},
    {"DOS437", "DB_FRA437", kUnicode},
    {"DOS437", "DB_ITA437", kUnicode},
    {"DOS437", "DB_NLD437", kUnicode},
    {"DOS437", "DB_SVE437", kUnicode, "sv_SE"},
    {"DOS437", "DB_UK437", kUnicode},
    {"DOS437", "DB_US437", kUnicode},
    {"DOS437", "PDOX_ASCII", kCodePoint},
    {"DOS437", "PDOX_INTL", kUnicode},
    {"DOS437", "PDOX_SWEDFIN", kUnicode, "fi_FI"},
    {"DOS850", "DB_DEU850", kUnicode},
    {"DOS850", "DB_ESP850", kUnicode, "es_ES"},
    {"DOS850", "DB_FRA850", kUnicode},
    {"DOS850", "DB_FRC850", kUnicode},
    {"DOS850", "DB_ITA850", kUnicode},
    {"DOS850", "DB_NLD850", kUnicode},
    {"DOS850", "DB_PTB850", kUnicode, "es_ES"},
    {"DOS850", "DB_SVE850", kUnicode, "fi_FI"},
    {"DOS850", "DB_UK850", kUnicode},
    {"DOS850", "DB_US850", kCodePoint},
    {"DOS852", "DB_CSY", kUnicode, "cs_CZ"},
    {"DOS852", "DB_PLK", kUnicode, "pl_PL"},
    {"DOS852", "DB_SLO", kUnicode, "sl_SI"},
    {"DOS852", "PDOX_CSY", kUnicode, "cs_CZ"},
    {"DOS852", "PDOX_HUN", kUnicode, "lv_LV"},
    {"DOS852", "PDOX_PLK", kUnicode, "pl_PL"},
    {"DOS852", "PDOX_SLO", kUnicode, "sl_SI"},
    {"DOS857", "DB_TRK", kUnicode, "tr_TR"},
    {"DOS860", "DB_PTG860", kUnicode, "es_ES"},
    {"DOS861", "PDOX_ISL", kUnicode, "is_IS"},
    {"DOS863", "DB_FRC863", kUnicode},
    {"DOS865", "DB_DAN865", kUnicode, "is_IS"},
    {"DOS865", "DB_NOR865", kUnicode, "is_IS"},
    {"DOS865", "PDOX_NORDAN4", kUnicode, "da_DK"},
    {"ISO8859_1", "DA_DA", kUnicode, "da_DK"},
    {"ISO8859_1", "DE_DE", kUnicode, "fr_CA"},
    {"ISO8859_1", "DU_NL", kUnicode, "fr_CA"},
    {"ISO8859_1", "EN_UK", kUnicode, "fr_CA"},
    {"ISO8859_1", "EN_US", kCodePoint},
    {"ISO8859_1", "ES_ES", kUnicode, "es_ES"},
    {"ISO8859_1", "ES_ES_CI_AI", kUnicode, "es_ES", true, true},
    {"ISO8859_1", "FI_FI", kUnicode, "fi_FI"},
    {"ISO8859_1", "FR_CA", kUnicode, "fr_CA"},
    {"ISO8859_1", "FR_CA_CI_AI", kUnicode, "", true, true},
    {"ISO8859_1", "FR_FR", kUnicode, "fr_CA"},
    {"ISO8859_1", "FR_FR_CI_AI", kUnicode, "", true, true},
    {"ISO8859_1", "IS_IS", kUnicode, "is_IS"},
    {"ISO8859_1", "IT_IT", kUnicode, "fr_CA"},
    {"ISO8859_1", "NO_NO", kUnicode, "nb_NO"},
    {"ISO8859_1", "PT_BR", kUnicode, "", true, true},
    {"ISO8859_1", "PT_PT", kUnicode, "fr_CA"},
    {"ISO8859_1", "SV_SV", kUnicode, "fi_FI"},
    {"ISO8859_13", "LT_LT", kUnicode, "lt_LT"},
    {"ISO8859_2", "CS_CZ", kUnicode, "cs_CZ"},
    {"ISO8859_2", "ISO_HUN", kKept},
    {"ISO8859_2", "ISO_PLK", kKept},
    {"KOI8R", "KOI8R_RU", kUnicode},
    {"KOI8U", "KOI8U_UA", kUnicode},
    {"TIS620", "TIS620_UNICODE", kUnicode},
    {"WIN1250", "BS_BA", kUnicode, "hr_HR"},
    {"WIN1250", "PXW_CSY", kUnicode, "cs_CZ"},
    {"WIN1250", "PXW_HUN", kKept},
    {"WIN1250", "PXW_HUNDC", kUnicode, "lv_LV"},
    {"WIN1250", "PXW_PLK", kUnicode, "pl_PL"},
    {"WIN1250", "PXW_SLOV", kUnicode, "sl_SI"},
    {"WIN1250", "WIN_CZ", kUnicode, "cs_CZ", true},
    {"WIN1250", "WIN_CZ_CI_AI", kUnicode, "", true, true},
    {"WIN1251", "PXW_CYRL", kUnicode},
    {"WIN1251", "WIN1251_UA", kUnicode},
    {"WIN1252", "PXW_INTL", kUnicode},
    {"WIN1252", "PXW_INTL850", kUnicode},
    {"WIN1252", "PXW_NORDAN4", kUnicode, "da_DK"},
    {"WIN1252", "PXW_SPAN", kUnicode, "es_ES"},
    {"WIN1252", "PXW_SWEDFIN", kUnicode, "da_DK"},
    {"WIN1252", "WIN_PTBR", kUnicode, "", true, true},
    {"WIN1253", "PXW_GREEK", kUnicode},
    {"WIN1254", "PXW_TURK", kUnicode, "tr_TR"},
    {"WIN1257", "WIN1257_EE", kUnicode, "et_EE"},
    {"WIN1257", "WIN1257_LT", kUnicode, "lt_LT"},
    {"WIN1257", "WIN1257_LV", kUnicode, "lv_LV"},
});

}  // namespace

// Both names must match exactly, case included, so they are expected trimmed and unquoted. The
// pointer refers to static data and stays valid for the whole run. A row that is found does not
// yet mean there is a counterpart: WIN1250 with PXW_HUN returns a row whose Order is kKept, so
// Order has to be checked as well.
const TCollationCounterpart* FindCollationCounterpart(std::string_view set,
                                                      std::string_view collation) {
  for (const TCollationCounterpart& row : kCounterparts)
    if (row.Set == set && row.Collation == collation) return &row;
  return nullptr;
}

// Order is not looked at here: a kCodePoint or kKept row would also come out as UNICODE, so only
// kUnicode rows may be passed.
std::string CounterpartCollationName(const TCollationCounterpart& counterpart) {
  // A locale decides the name alone, and the flags do not show in it. WIN_CZ, with cs_CZ and case
  // insensitivity, becomes WIN_CZ_UTF8, and its flag travels only through CounterpartAttributes.
  if (!counterpart.Locale.empty()) return std::string(counterpart.Collation) + "_UTF8";
  std::string name = "UNICODE";
  // The suffixes must be added in this order to spell Firebird's built-in name: WIN_PTBR has both
  // flags and no locale, which gives UNICODE_CI_AI.
  if (counterpart.CaseInsensitive) name += "_CI";
  if (counterpart.AccentInsensitive) name += "_AI";
  return name;
}

int16_t CounterpartAttributes(const TCollationCounterpart& counterpart) {
  // Padding is set for every row and the flags add to it: PXW_SWEDFIN gets the padding bit alone,
  // WIN_CZ adds case insensitivity, and ES_ES_CI_AI carries all three bits.
  int16_t attributes = kCollationPadSpace;
  if (counterpart.CaseInsensitive) attributes |= kCollationCaseInsensitive;
  if (counterpart.AccentInsensitive) attributes |= kCollationAccentInsensitive;
  return attributes;
}

// Needs a row with a locale, as nothing but the bare prefix would be left without one. WIN_CZ
// gives "LOCALE=cs_CZ".
std::string CounterpartSpecificAttributes(const TCollationCounterpart& counterpart) {
  return "LOCALE=" + std::string(counterpart.Locale);
}

// A view of the static table, not a copy, so it stays valid for the whole run.
std::span<const TCollationCounterpart> CollationCounterparts() { return kCounterparts; }

}  // namespace tandelo
