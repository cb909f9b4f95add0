// tandelo: clones a Firebird database, or pumps its data into a copy of its
// schema, as the command line asks.
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/program.h"
#include "clone/clone_run.h"
#include "clone/compare_run.h"
#include "clone/interruption.h"
#include "db/client_locale.h"

int main(int argc, char* argv[]) {
  // From the start: a signal that comes before the run begins stops it at
  // its first safe point.
  const tandelo::TInterruptionHandlers interruption_handlers;
  tandelo::db::UseUtf8FileNames();
  const std::vector<std::string> arguments(argv, argv + argc);
  auto getenv = [](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
  auto run_clone = [](const tandelo::CloneSettings& settings) {
    const tandelo::Console console{std::cout, std::cerr};
    return settings.Compare ? tandelo::CompareDatabases(settings, console)
                            : tandelo::CloneDatabase(settings, console);
  };
  const int status =
      tandelo::RunProgram(arguments, std::cout, std::cerr, getenv, run_clone);
  std::cout.flush();
  return status;
}
