// The table of character sets: Firebird name and the iconv encoding their
// text travels in, in TCharacterSet member order.
#pragma once

#include <array>
#include <string_view>

#include "db/character_set.h"

namespace tandelo {

struct CharacterSetEntry {
  std::string_view name;      // Firebird name
  std::string_view encoding;  // iconv name; empty: bytes pass unchanged
};

// NONE, NEXT and OCTETS carry bytes as they are. UTF8 and UNICODE_FSS are
// UTF-8 already, so text passes unchanged too.
inline constexpr std::array<CharacterSetEntry, 52> kCharacterSets = {{
    {"NONE", ""},           {"ASCII", "ASCII"},      {"BIG_5", "CP950"},
    {"CYRL", "CP1251"},     {"DOS437", "CP437"},     {"DOS850", "CP850"},
    {"DOS852", "CP852"},    {"DOS857", "CP857"},     {"DOS860", "CP860"},
    {"DOS861", "CP861"},    {"DOS863", "CP863"},     {"DOS865", "CP865"},
    {"EUCJ_0208", "EUC-JP"}, {"GB_2312", "CP936"},   {"ISO8859_1", "ISO-8859-1"},
    {"ISO8859_2", "ISO-8859-2"}, {"KSC_5601", "CP949"}, {"NEXT", ""},
    {"OCTETS", ""},         {"SJIS_0208", "CP932"},  {"UNICODE_FSS", ""},
    {"UTF8", ""},           {"WIN1250", "CP1250"},   {"WIN1251", "CP1251"},
    {"WIN1252", "CP1252"},  {"WIN1253", "CP1253"},   {"WIN1254", "CP1254"},
    {"DOS737", "CP737"},    {"DOS775", "CP775"},     {"DOS858", "CP858"},
    {"DOS862", "CP862"},    {"DOS864", "CP864"},     {"DOS866", "CP866"},
    {"DOS869", "CP869"},    {"WIN1255", "CP1255"},   {"WIN1256", "CP1256"},
    {"WIN1257", "CP1257"},  {"ISO8859_3", "ISO-8859-3"}, {"ISO8859_4", "ISO-8859-4"},
    {"ISO8859_5", "ISO-8859-5"}, {"ISO8859_6", "ISO-8859-6"},
    {"ISO8859_7", "ISO-8859-7"}, {"ISO8859_8", "ISO-8859-8"},
    {"ISO8859_9", "ISO-8859-9"}, {"ISO8859_13", "ISO-8859-13"},
    {"KOI8R", "KOI8-R"},    {"KOI8U", "KOI8-U"},     {"WIN1258", "CP1258"},
    {"TIS620", "TIS-620"},  {"GBK", "GBK"},
    // CP943C: where iconv's IBM943 and CP932 disagree (0x815C, 0x8160,
    // 0x8161, 0x817C, 0xEEFA, 0xFA55) the server decodes as CP932 does.
    {"CP943C", "CP932"},    {"GB18030", "GB18030"},
}};

}  // namespace tandelo
