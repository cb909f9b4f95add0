// TextCodec: converts text between UTF-8 and one character set's encoding
// with iconv. Character sets that carry bytes as they are (NONE, OCTETS,
// NEXT) and the UTF-8 ones pass text unchanged.
#pragma once

#include <iconv.h>

#include <string>
#include <string_view>

#include "db/character_set.h"

namespace tandelo::db {

class TextCodec {
 public:
  explicit TextCodec(TCharacterSet charset = TCharacterSet::csNONE);
  ~TextCodec();
  TextCodec(const TextCodec&) = delete;
  TextCodec& operator=(const TextCodec&) = delete;

  TCharacterSet charset() const { return charset_; }
  // UTF-8 to the character set. A character the character set lacks raises
  // EDatabaseError naming the character and the character set; a stand-in
  // of Decode becomes the byte it stands for again.
  std::string Encode(std::string_view utf8) const;
  // The character set to UTF-8. Each byte of a sequence that is not valid
  // in the character set becomes a stand-in, U+F700 plus the byte, so that
  // reading never fails and Encode gives the same bytes back (a message of
  // character set NONE written by a client of another set).
  std::string Decode(std::string_view text) const;

 private:
  TCharacterSet charset_;
  iconv_t to_charset_ = reinterpret_cast<iconv_t>(-1);
  iconv_t to_utf8_ = reinterpret_cast<iconv_t>(-1);
};

// Whether `text` is well-formed UTF-8 (ASCII alone included).
bool IsWellFormedUtf8(std::string_view text);

// Whether `utf8`, read by a TextCodec, holds a stand-in: bytes that were not
// valid in the set they were read in.
bool HoldsStandIns(std::string_view utf8);

}  // namespace tandelo::db
