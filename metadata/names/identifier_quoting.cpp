#include "metadata/names/identifier_quoting.h"

#include <algorithm>
#include <array>

#include "metadata/names/keywords.h"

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

// A table of words in folded order, built once for the whole process.
template <size_t N>
std::array<std::string_view, N> SortedFolded(std::array<std::string_view, N> words) {
  std::sort(words.begin(), words.end(), FoldedLess);
  return words;
}

template <size_t N>
bool ContainsFolded(const std::array<std::string_view, N>& sorted, std::string_view name) {
  auto it = std::lower_bound(sorted.begin(), sorted.end(), name, FoldedLess);
  return it != sorted.end() && !FoldedLess(name, *it);
}

bool IsQuoted(std::string_view name) {
  return name.size() >= 2 && name.front() == '"' && name.back() == '"';
}

// The newest major version whose reserved words the program knows; every
// older one reserves a part of its words.
constexpr int kNewestKnownMajor = 4;

// The innermost TReadingServer's major version; 0: none lives.
int reading_server_major = 0;

// The server whose reserved words decide: the reader in dialect 1, where a
// name cannot be delimited; every known version otherwise (delimiting a
// plain upper-case name changes nothing for any server).
int DecidingMajor() {
  if (TDialect1Names::Active() && reading_server_major != 0) return reading_server_major;
  return kNewestKnownMajor;
}

// What the lexer reads as this very name without delimiters: a letter, then
// letters, digits, _ and $, all upper case, and no reserved word.
bool IsBareName(std::string_view name) {
  return !name.empty() && IsUpperLetter(name.front()) &&
         std::all_of(name.begin(), name.end(), IsPlain) &&
         !IsReservedWord(name, DecidingMajor());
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

int dialect1_depth = 0;

std::set<std::string>& Dialect1Unwritable() {
  static std::set<std::string> names;
  return names;
}

}  // namespace

TDialect1Names::TDialect1Names() { ++dialect1_depth; }

TDialect1Names::~TDialect1Names() {
  if (--dialect1_depth == 0) Dialect1Unwritable().clear();
}

bool TDialect1Names::Active() { return dialect1_depth > 0; }

const std::set<std::string>& TDialect1Names::Unwritable() { return Dialect1Unwritable(); }

TReadingServer::TReadingServer(int server_major) : outer_major_(reading_server_major) {
  reading_server_major = server_major;
}

TReadingServer::~TReadingServer() { reading_server_major = outer_major_; }

int TReadingServer::Major() { return reading_server_major; }

bool IsKeyword(std::string_view name) {
  static const auto sorted = SortedFolded(kKeywords);
  return ContainsFolded(sorted, name);
}

bool IsReservedWord(std::string_view name, int server_major) {
  static const auto sorted = SortedFolded(kReservedWords);
  static const auto added_in_4 = SortedFolded(kReservedWordsAddedIn4);
  return ContainsFolded(sorted, name) || (server_major >= 4 && ContainsFolded(added_in_4, name));
}

std::string MetaQuote(std::string_view name) {
  if (IsKeyword(name) && !TDialect1Names::Active()) return Delimited(name);
  return QuoteIdentifier(name);
}

std::string QuoteIdentifier(std::string_view name) {
  if (name.empty() || IsBareName(name)) return std::string(name);
  if (TDialect1Names::Active()) Dialect1Unwritable().emplace(name);
  return Delimited(name);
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
