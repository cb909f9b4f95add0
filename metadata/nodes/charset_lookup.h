// The character-set look-up of the field loaders.
//
// The loader's character-set statement (RDB$CHARACTER_SETS: identifier,
// name, bytes per character; rows kept) is opened and fetched whole at the
// first look-up of a load; later look-ups scan the kept rows in memory.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tandelo {

namespace db {
class Statement;
}

struct TCharacterSetInfo {
  std::string Name;             // trimmed catalogue name
  int16_t BytesPerCharacter = 1;
};

// The first row whose identifier equals `id`; nothing when none does.
std::optional<TCharacterSetInfo> LookUpCharacterSet(db::Statement& charsets,
                                                    int16_t id);

}  // namespace tandelo
