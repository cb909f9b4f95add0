// Times the census on two databases that already exist: the catalogue
// comparison of a full clone and the row counts of a pump-only copy, each
// run several times on the same two attachments; prints the fastest and the
// slowest run and the number of differences found.
//
//   census_bench SOURCE COPY [RUNS] [PASSWORD]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "db/connection.h"
#include "metadata/census/census.h"

namespace {

void Attach(tandelo::db::Connection& connection, const char* database, const char* password) {
  connection.SetDatabaseName(database);
  connection.SetUserName("SYSDBA");
  connection.SetPassword(password);
  connection.SetCharacterSet(tandelo::TCharacterSet::csNONE);
  connection.Attach();
}

void Time(const char* what, int runs,
          const std::function<std::vector<std::string>()>& census) {
  std::vector<double> times;
  size_t lines = 0;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    lines = census().size();
    times.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count());
  }
  std::sort(times.begin(), times.end());
  std::printf("%-11s %8.1f ms fastest %8.1f ms slowest  %zu difference(s)\n", what,
              times.front(), times.back(), lines);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: census_bench SOURCE COPY [RUNS] [PASSWORD]\n");
    return 2;
  }
  const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
  const char* password = argc > 4 ? argv[4] : "";
  tandelo::db::Connection source, copy;
  Attach(source, argv[1], password);
  Attach(copy, argv[2], password);
  Time("catalogues", runs, [&] { return tandelo::CompareCatalogues(source, copy); });
  Time("row counts", runs, [&] { return tandelo::CompareRowCounts(source, copy); });
  return 0;
}
