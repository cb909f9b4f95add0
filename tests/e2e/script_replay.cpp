/*
 * Puts the session settings and a create database statement together with the script into one text
 * for isql; nothing is run here.
 */
#include "tests/e2e/script_replay.h"

#include <fstream>
#include <iterator>

#include "tests/support/test_support.h"

namespace tandelo::test {

std::string ScriptReplayInput(const std::string& script, const std::string& database,
                              const std::string& default_charset, int dialect) {
  // Both settings come before the create statement because isql applies them only to a database it
  // creates or connects to afterwards.
  return "set names UTF8;\nset sql dialect " + std::to_string(dialect) + ";\n" +
         ScriptAsIsqlInput(script, "create database " + SqlLiteral(database) +
                                       " user 'SYSDBA' default character set " +
                                       default_charset + ";");
}

}  // namespace tandelo::test
