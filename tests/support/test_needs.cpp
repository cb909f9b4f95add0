/*
 * Decides whether a missing need counts as a failure or as left out, and words the message.
 * LeftOut reads TANDELO_LEAVE_OUT afresh on each call; MissingNeed and Have build on it, with the
 * texts taken from kNeeds.
 */
#include "tests/support/test_needs.h"

#include <cstdlib>
#include <sstream>
#include <string_view>

namespace tandelo::test {
namespace {

struct TNeedText {
  TNeed need;
  std::string_view word;      // in TANDELO_LEAVE_OUT
  std::string_view what;      // what is missing
  std::string_view settings;  // what names it
};

// A new TNeed needs a row here: TextOf falls back to the first row, so it would pass for kServer.
constexpr TNeedText kNeeds[] = {
    {TNeed::kServer, "server", "the lane's test server", "TANDELO_SERVER_DIR and _PASSWORD"},
    {TNeed::kFirebird3Server, "fb3-server", "a Firebird 3 server",
     "TANDELO_FB3_SERVER_PORT, _DIR and _PASSWORD"},
    {TNeed::kFirebird4Server, "fb4-server", "a Firebird 4 server and its tools",
     "TANDELO_FB4_SERVER_PORT, _DIR and _PASSWORD, and TANDELO_FB4_RUN"},
};

const TNeedText& TextOf(TNeed need) {
  for (const TNeedText& text : kNeeds)
    if (text.need == need) return text;
  return kNeeds[0];
}

}  // namespace

bool LeftOut(TNeed need) {
  const char* left_out = std::getenv("TANDELO_LEAVE_OUT");
  if (left_out == nullptr) return false;
  std::string words = left_out;
  for (char& c : words)
    if (c == ',') c = ' ';
  std::istringstream stream(words);
  // Whole words are compared, so "fb3-server" does not also leave out "server".
  for (std::string word; stream >> word;)
    if (word == TextOf(need).word) return true;
  return false;
}

std::string MissingNeed(TNeed need) {
  const TNeedText& text = TextOf(need);
  std::string line = "this test needs " + std::string(text.what) + " (" +
                     std::string(text.settings) + ", which scripts/test sets)";
  if (LeftOut(need)) return line + "; left out by TANDELO_LEAVE_OUT";
  return line + "; TANDELO_LEAVE_OUT=" + std::string(text.word) + " leaves such tests out";
}

// Being left out only silences the failure: the result is still false, and the caller must skip
// that side itself.
bool Have(TNeed need, bool available) {
  if (!available && !LeftOut(need)) ADD_FAILURE() << MissingNeed(need);
  return available;
}

}  // namespace tandelo::test
