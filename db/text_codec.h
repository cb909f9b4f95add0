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
  // EDatabaseError naming the character and the character set.
  std::string Encode(std::string_view utf8) const;
  // The character set to UTF-8. A byte sequence that is not valid in the
  // character set becomes U+FFFD, so reading never fails.
  std::string Decode(std::string_view text) const;

 private:
  TCharacterSet charset_;
  iconv_t to_charset_ = reinterpret_cast<iconv_t>(-1);
  iconv_t to_utf8_ = reinterpret_cast<iconv_t>(-1);
};

}  // namespace tandelo::db
