#include "db/character_set.h"

#include <stdexcept>
#include <string>

#include "db/character_set_table.h"

namespace tandelo {
namespace {

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto upper = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; };
    if (upper(a[i]) != upper(b[i])) return false;
  }
  return true;
}

const CharacterSetEntry& Entry(TCharacterSet charset) {
  return kCharacterSets.at(static_cast<size_t>(charset));
}

}  // namespace

std::string_view CharacterSetName(TCharacterSet charset) {
  return Entry(charset).name;
}

std::string_view CharacterSetEncoding(TCharacterSet charset) {
  return Entry(charset).encoding;
}

TCharacterSet StrToCharacterSet(std::string_view name) {
  if (name.empty()) return TCharacterSet::csNONE;
  for (size_t i = 0; i < kCharacterSets.size(); ++i) {
    if (EqualsIgnoringAsciiCase(kCharacterSets[i].name, name))
      return static_cast<TCharacterSet>(i);
  }
  throw std::runtime_error("CharacterSet " + std::string(name) + " not found.");
}

}  // namespace tandelo
