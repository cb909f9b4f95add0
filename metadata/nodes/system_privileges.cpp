/*
 * Packs the catalogue's bytes into a 64-bit mask and lists the names of its set bits.
 */
#include "metadata/nodes/system_privileges.h"

namespace tandelo {

uint64_t SystemPrivilegeMask(std::string_view catalogue_bytes) {
  uint64_t mask = 0;
  // The lowest byte comes first: value 2 in byte 1 sets bit 9, CREATE_DATABASE.
  for (size_t i = 0; i < catalogue_bytes.size() && i < 8; ++i)
    mask |= uint64_t{static_cast<unsigned char>(catalogue_bytes[i])} << (8 * i);
  return mask;
}

std::string SystemPrivilegeList(uint64_t mask) {
  std::string list;
  for (size_t bit = 1; bit < kSystemPrivilegeNames.size(); ++bit) {
    if ((mask & (uint64_t{1} << bit)) == 0) continue;
    if (!list.empty()) list += ", ";
    list += kSystemPrivilegeNames[bit];
  }
  return list;
}

}  // namespace tandelo
