#include "metadata/identifier_quoting.h"

#include <algorithm>
#include <array>

#include "metadata/keywords.h"

namespace tandelo {

namespace {

// Names are UTF-8: every byte of a character beyond ASCII is 0x80 or more,
// so such a byte is neither an upper-case letter nor a plain character.
bool IsUpperLetter(char c) { return c >= 'A' && c <= 'Z'; }

bool IsPlain(char c) {
  return IsUpperLetter(c) || (c >= '0' && c <= '9') || c == '_' || c == '$';
}

char FoldAscii(char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

// Case-insensitive order on ASCII letters only; a prefix orders first.
bool FoldedLess(std::string_view a, std::string_view b) {
  return std::lexicographical_compare(
      a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(FoldAscii(x)) <
               static_cast<unsigned char>(FoldAscii(y));
      });
}

// The keyword table in folded order, built once for the whole process.
const std::array<std::string_view, kKeywords.size()>& SortedKeywords() {
  static const auto sorted = [] {
    auto words = kKeywords;
    std::sort(words.begin(), words.end(), FoldedLess);
    return words;
  }();
  return sorted;
}

bool IsQuoted(std::string_view name) {
  return name.size() >= 2 && name.front() == '"' && name.back() == '"';
}

std::string Delimited(std::string_view name) {
  std::string result = "\"";
  for (char c : name) {
    if (c == '"') result += '"';
    result += c;
  }
  result += '"';
  return result;
}

}  // namespace

bool IsKeyword(std::string_view name) {
  const auto& words = SortedKeywords();
  auto it = std::lower_bound(words.begin(), words.end(), name, FoldedLess);
  return it != words.end() && !FoldedLess(name, *it);
}

std::string MetaQuote(std::string_view name) {
  if (IsKeyword(name)) return "\"" + std::string(name) + "\"";
  return QuoteIdentifier(name);
}

std::string QuoteIdentifier(std::string_view name) {
  if (IsQuoted(name)) return std::string(name);
  if (name.size() >= 2 && !IsUpperLetter(name.front())) return Delimited(name);
  if (!std::all_of(name.begin(), name.end(), IsPlain)) return Delimited(name);
  return std::string(name);  // only upper-case letters passed: already upper
}

std::string UnquoteIdentifier(std::string_view name) {
  if (!IsQuoted(name)) return std::string(name);  // plain names are unchanged
  std::string result;
  std::string_view inner = name.substr(1, name.size() - 2);
  for (size_t i = 0; i < inner.size(); ++i) {
    result += inner[i];
    if (inner[i] == '"' && i + 1 < inner.size() && inner[i + 1] == '"') ++i;
  }
  return result;
}

std::string SqlLiteral(std::string_view text) {
  std::string literal = "'";
  for (char c : text) {
    literal += c;
    if (c == '\'') literal += '\'';
  }
  return literal + "'";
}

}  // namespace tandelo
