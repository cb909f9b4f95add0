#include "db/text_codec.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include "db/database_error.h"

namespace tandelo::db {
namespace {

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

// The code point of the UTF-8 sequence at the start of `text`, for the
// error message; 0xFFFD when the sequence is not valid UTF-8.
unsigned CodePointAt(std::string_view text) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  if (text.empty()) return 0xFFFD;
  unsigned first = byte(0);
  size_t length = first < 0x80 ? 1 : first < 0xE0 ? 2 : first < 0xF0 ? 3 : 4;
  if (length == 1) return first;
  if (text.size() < length) return 0xFFFD;
  unsigned code = first & (0xFF >> (length + 1));
  for (size_t i = 1; i < length; ++i) code = (code << 6) | (byte(i) & 0x3F);
  return code;
}

// Decode's stand-ins for the bytes that are not valid where they stand:
// U+F700 to U+F7FF, of the private use area, in UTF-8 EF 9C 80 to EF 9F BF.
// No single-byte or Far East set of Firebird's maps a character there.
constexpr unsigned kStandInBase = 0xF700;

void AppendStandIn(std::string& utf8, unsigned char byte) {
  const unsigned code = kStandInBase + byte;
  utf8 += static_cast<char>(0xE0 | (code >> 12));
  utf8 += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
  utf8 += static_cast<char>(0x80 | (code & 0x3F));
}

// The length of the stand-in at the start of `utf8` (3), or 0.
size_t StandInAt(std::string_view utf8, unsigned char& byte) {
  if (utf8.size() < 3 || static_cast<unsigned char>(utf8[0]) != 0xEF) return 0;
  const auto second = static_cast<unsigned char>(utf8[1]);
  const auto third = static_cast<unsigned char>(utf8[2]);
  if (second < 0x9C || second > 0x9F || (third & 0xC0) != 0x80) return 0;
  const unsigned code = 0xF000 | ((second & 0x3Fu) << 6) | (third & 0x3Fu);
  byte = static_cast<unsigned char>(code - kStandInBase);
  return 3;
}

}  // namespace

TextCodec::TextCodec(TCharacterSet charset) : charset_(charset) {
  const std::string encoding(CharacterSetEncoding(charset));
  if (encoding.empty()) return;
  to_charset_ = iconv_open(encoding.c_str(), "UTF-8");
  to_utf8_ = iconv_open("UTF-8", encoding.c_str());
  if (to_charset_ == kNoConverter || to_utf8_ == kNoConverter)
    throw EDatabaseError("No text conversion is available for character set " +
                         std::string(CharacterSetName(charset)) + ".");
}

TextCodec::~TextCodec() {
  if (to_charset_ != kNoConverter) iconv_close(to_charset_);
  if (to_utf8_ != kNoConverter) iconv_close(to_utf8_);
}

std::string TextCodec::Encode(std::string_view utf8) const {
  if (to_charset_ == kNoConverter) return std::string(utf8);
  iconv(to_charset_, nullptr, nullptr, nullptr, nullptr);
  std::string result(utf8.size() * 4 + 8, '\0');
  char* in = const_cast<char*>(utf8.data());
  size_t in_left = utf8.size();
  char* out = result.data();
  size_t out_left = result.size();
  while (in_left > 0) {
    if (iconv(to_charset_, &in, &in_left, &out, &out_left) != static_cast<size_t>(-1))
      continue;
    unsigned char byte = 0;
    if (errno == EILSEQ && StandInAt(std::string_view(in, in_left), byte) > 0 && out_left > 0) {
      *out++ = static_cast<char>(byte);
      --out_left;
      in += 3;
      in_left -= 3;
      continue;
    }
    if (errno == E2BIG) {
      // Cannot happen with four output bytes per input byte, but stay safe.
      size_t used = result.size() - out_left;
      result.resize(result.size() * 2);
      out = result.data() + used;
      out_left = result.size() - used;
      continue;
    }
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X",
                  CodePointAt(std::string_view(in, in_left)));
    throw EDatabaseError("Cannot convert text to character set " +
                         std::string(CharacterSetName(charset_)) +
                         ": the character " + code + " at byte " +
                         std::to_string(utf8.size() - in_left) +
                         " has no equivalent there.");
  }
  result.resize(result.size() - out_left);
  return result;
}

std::string TextCodec::Decode(std::string_view text) const {
  if (to_utf8_ == kNoConverter) return std::string(text);
  iconv(to_utf8_, nullptr, nullptr, nullptr, nullptr);
  std::string result;
  result.reserve(text.size() * 2);
  char* in = const_cast<char*>(text.data());
  size_t in_left = text.size();
  char buffer[4096];
  while (in_left > 0) {
    char* out = buffer;
    size_t out_left = sizeof buffer;
    size_t done = iconv(to_utf8_, &in, &in_left, &out, &out_left);
    result.append(buffer, sizeof buffer - out_left);
    if (done == static_cast<size_t>(-1) && errno != E2BIG) {
      // An invalid or truncated sequence: its first byte stands in, and the
      // rest goes on.
      AppendStandIn(result, static_cast<unsigned char>(*in));
      ++in;
      --in_left;
      iconv(to_utf8_, nullptr, nullptr, nullptr, nullptr);
    }
  }
  return result;
}

bool IsWellFormedUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const auto first = static_cast<unsigned char>(text[i]);
    const size_t length = first < 0x80 ? 1 : first >= 0xC2 && first < 0xE0 ? 2
                          : first >= 0xE0 && first < 0xF0               ? 3
                          : first >= 0xF0 && first < 0xF5              ? 4
                                                                        : 0;
    if (length == 0 || i + length > text.size()) return false;
    for (size_t k = 1; k < length; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    i += length;
  }
  return true;
}

bool HoldsStandIns(std::string_view utf8) {
  for (size_t at = utf8.find('\xEF'); at != std::string_view::npos; at = utf8.find('\xEF', at + 1)) {
    unsigned char byte = 0;
    if (StandInAt(utf8.substr(at), byte) > 0) return true;
  }
  return false;
}

}  // namespace tandelo::db
