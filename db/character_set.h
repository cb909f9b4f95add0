// The character sets a connection can use, their Firebird names and the
// encodings the program converts SQL text and results with.
#pragma once

#include <cstdint>
#include <string_view>

namespace tandelo {

// Member order is significant: it is the order of the name table.
enum class TCharacterSet : uint8_t {
  csNONE, csASCII, csBIG_5, csCYRL, csDOS437, csDOS850, csDOS852, csDOS857,
  csDOS860, csDOS861, csDOS863, csDOS865, csEUCJ_0208, csGB_2312, csISO8859_1,
  csISO8859_2, csKSC_5601, csNEXT, csOCTETS, csSJIS_0208, csUNICODE_FSS,
  csUTF8, csWIN1250, csWIN1251, csWIN1252, csWIN1253, csWIN1254, csDOS737,
  csDOS775, csDOS858, csDOS862, csDOS864, csDOS866, csDOS869, csWIN1255,
  csWIN1256, csWIN1257, csISO8859_3, csISO8859_4, csISO8859_5, csISO8859_6,
  csISO8859_7, csISO8859_8, csISO8859_9, csISO8859_13, csKOI8R, csKOI8U,
  csWIN1258, csTIS620, csGBK, csCP943C, csGB18030,
};

// The Firebird name of a character set ("UTF8", "WIN1252", ...).
std::string_view CharacterSetName(TCharacterSet charset);

// The iconv encoding text of this character set travels in, or an empty view
// when bytes pass unchanged (NONE, OCTETS, NEXT, and UTF-8 itself).
std::string_view CharacterSetEncoding(TCharacterSet charset);

// The set a connection sends as its attachment character set to work in
// `charset`: OCTETS itself is refused by the server as an attachment set,
// and NONE carries the same bytes unchanged. Every other set is itself.
TCharacterSet AttachmentCharacterSet(TCharacterSet charset);

// Maps a Firebird character set name, ignoring ASCII case, to its member.
// An empty name gives csNONE; an unknown name raises std::runtime_error
// "CharacterSet %s not found.".
TCharacterSet StrToCharacterSet(std::string_view name);

}  // namespace tandelo
