// A catalogue query as each catalogue takes it. Firebird 4's catalogue
// (on-disk structure 13) has columns Firebird 3's lacks (SQL SECURITY, the
// system privileges of roles, ...); a query that reads them has a second
// text for the older catalogue, where the same positions read NULL, so that
// one loader serves both. A loader never names a column its source's
// catalogue lacks.
#pragma once

#include <string_view>

namespace tandelo {

struct TCatalogueQuery {
  constexpr TCatalogueQuery() = default;
  // One text for every catalogue; implicit, so that a plain text stands
  // where a query of both forms may.
  constexpr TCatalogueQuery(std::string_view text) : fb3(text), fb4(text) {}
  constexpr TCatalogueQuery(std::string_view older, std::string_view newer)
      : fb3(older), fb4(newer) {}

  std::string_view fb3;  // for Firebird 3's catalogue
  std::string_view fb4;  // for Firebird 4's and later ones

  // The text for the catalogue of Firebird `major`.
  constexpr std::string_view For(int major) const { return major >= 4 ? fb4 : fb3; }
  constexpr bool empty() const { return fb3.empty() && fb4.empty(); }
};

// The Firebird major version whose catalogue a database of this on-disk
// structure (MON$ODS_MAJOR) holds: 4 from ODS 13 on, 3 before.
constexpr int MajorVersionOfOds(int ods_major) { return ods_major >= 13 ? 4 : 3; }

}  // namespace tandelo
