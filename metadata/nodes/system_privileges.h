// The system privileges a Firebird 4 role may carry (CREATE ROLE ... SET
// SYSTEM PRIVILEGES TO ...), by the bit that stands for each in
// RDB$ROLES.RDB$SYSTEM_PRIVILEGES: eight bytes, bit n in byte n / 8 (bit
// n % 8), bit 0 unused. The order is Firebird 4's own
// (src/jrd/SystemPrivileges.h).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tandelo {

inline constexpr std::array<std::string_view, 27> kSystemPrivilegeNames = {
    "",  // bit 0: no privilege
    "USER_MANAGEMENT",
    "READ_RAW_PAGES",
    "CREATE_USER_TYPES",
    "USE_NBACKUP_UTILITY",
    "CHANGE_SHUTDOWN_MODE",
    "TRACE_ANY_ATTACHMENT",
    "MONITOR_ANY_ATTACHMENT",
    "ACCESS_SHUTDOWN_DATABASE",
    "CREATE_DATABASE",
    "DROP_DATABASE",
    "USE_GBAK_UTILITY",
    "USE_GSTAT_UTILITY",
    "USE_GFIX_UTILITY",
    "IGNORE_DB_TRIGGERS",
    "CHANGE_HEADER_SETTINGS",
    "SELECT_ANY_OBJECT_IN_DATABASE",
    "ACCESS_ANY_OBJECT_IN_DATABASE",
    "MODIFY_ANY_OBJECT_IN_DATABASE",
    "CHANGE_MAPPING_RULES",
    "USE_GRANTED_BY_CLAUSE",
    "GRANT_REVOKE_ON_ANY_OBJECT",
    "GRANT_REVOKE_ANY_DDL_RIGHT",
    "CREATE_PRIVILEGED_ROLES",
    "GET_DBCRYPT_INFO",
    "MODIFY_EXT_CONN_POOL",
    "REPLICATE_INTO_DATABASE",
};

// The mask of the catalogue's bytes (bit n of the result: bit n of the
// column); bytes past the eighth are ignored.
uint64_t SystemPrivilegeMask(std::string_view catalogue_bytes);

// The names of the privileges of `mask`, in bit order, joined by ", ";
// a bit this table does not name is left out.
std::string SystemPrivilegeList(uint64_t mask);

}  // namespace tandelo
