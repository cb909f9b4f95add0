// The options that say which object kinds the schema loader reads. Each
// member names one child list of its node kind, in list order, so a member's
// ordinal is the list index; OIDDBCharset names the default-character-set
// step instead of a list.
#pragma once

#include <cstdint>
#include <initializer_list>

namespace tandelo {

enum TOIDDatabase {
  OIDDomain, OIDTable, OIDView, OIDProcedure, OIDGenerator, OIDException,
  OIDUDF, OIDRole, OIDDBCharset,
};
enum TOIDTable {
  OIDTableField, OIDPrimary, OIDForeign, OIDTableTrigger, OIDUnique, OIDIndex,
  OIDCheck, OIDTableGrant, OIDTableFieldGrant,
};
enum TOIDView { OIDViewField, OIDViewTrigers, OIDViewGrant, OIDViewFieldGrant };
enum TOIDProcedure { OIDProcFieldIn, OIDProcFieldOut, OIDProcedureGrant };
enum TOIDUDF { OIDUDFField };
enum TOIDRole { OIDRoleGrant };

// A set of the members of one of the enumerations above.
template <typename Member, int kMembers>
class TOptionSet {
 public:
  constexpr TOptionSet() = default;
  constexpr TOptionSet(std::initializer_list<Member> members) {
    for (Member member : members) Include(member);
  }
  static constexpr TOptionSet All() {
    TOptionSet set;
    set.bits_ = (uint32_t{1} << kMembers) - 1;
    return set;
  }
  constexpr bool Contains(Member member) const {
    return (bits_ >> static_cast<int>(member)) & 1;
  }
  // Whether the set holds any member of `other`.
  constexpr bool ContainsAny(TOptionSet other) const { return (bits_ & other.bits_) != 0; }
  constexpr void Include(Member member) {
    bits_ |= uint32_t{1} << static_cast<int>(member);
  }
  constexpr void Exclude(Member member) {
    bits_ &= ~(uint32_t{1} << static_cast<int>(member));
  }
  constexpr bool operator==(const TOptionSet&) const = default;

 private:
  uint32_t bits_ = 0;
};

using TOIDDatabases = TOptionSet<TOIDDatabase, 9>;
using TOIDTables = TOptionSet<TOIDTable, 9>;
using TOIDViews = TOptionSet<TOIDView, 4>;
using TOIDProcedures = TOptionSet<TOIDProcedure, 3>;
using TOIDUDFs = TOptionSet<TOIDUDF, 1>;
using TOIDRoles = TOptionSet<TOIDRole, 1>;

}  // namespace tandelo
