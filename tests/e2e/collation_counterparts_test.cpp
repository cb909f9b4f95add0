// Measures, in the embedded engine (Firebird 3's on the host) and on a
// Firebird 4 server, which UTF8 collation orders text as each collation of
// a single-byte set does, and holds the program's table
// (collation_counterparts.h) and the manual page's list to what it
// measures.
//
// Words are made of the set's letters (each lower-case letter whose capital
// the set has too) and digits: every letter alone in both cases, every
// capital followed by b and by d, and every two-letter word. They are sorted
// with the old collation in a database of the set and with every candidate
// in a UTF8 one: UNICODE and, per ICU locale below, a collation from it with
// that locale, each case sensitive, case insensitive, and case and accent
// insensitive. From the orders:
//  - a letter the old collation knows keeps its capital at the same primary
//    weight ("xd" sorts after "Xb" and "Xd" after "xb"); one it does not
//    know (it sorts the capital apart, mostly by code) is only listed;
//  - the case and accent sensitivity is that of UNICODE's form whose ties
//    differ least from the old collation's;
//  - x comes before y at the primary level when "xd" sorts before "yb";
//  - a candidate is measured by the letters that must move for its primary
//    order to match the old one, plus the two-letter words of the a to z
//    letters that stay which must move (digraphs such as ch, ll, aa), and
//    then by the pairs of two-letter words it orders otherwise;
//  - a language's collation is taken over UNICODE when it moves two letters
//    fewer, or is no worse in both measures and better in one; otherwise
//    UNICODE. Candidates that measure the same are all right;
//  - when more than a quarter of the letters must move, nothing is near and
//    the text keeps its set;
//  - a collation that knows fewer than half of the letters orders by code:
//    UTF8's own order, code points, is its counterpart.
// A moved letter is described by where the old collation has it: with or
// after a letter, or as two letters (ä as ae). TANDELO_MEASURE_SCORES=1
// prints every candidate's measure.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <numeric>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include <gtest/gtest.h>

#include "db/connection.h"
#include "db/statement.h"
#include "db/transaction.h"
#include "metadata/nodes/collation_counterparts.h"
#include "tests/e2e/e2e_support.h"
#include "tests/support/test_needs.h"
#include "tests/support/test_support.h"

namespace tandelo::test {
namespace {

// The single-byte sets with collations besides their own.
constexpr std::string_view kSets[] = {
    "CYRL",      "DOS437",    "DOS850",     "DOS852",  "DOS857",  "DOS860",  "DOS861",
    "DOS863",    "DOS865",    "ISO8859_1",  "ISO8859_2", "ISO8859_13", "KOI8R", "KOI8U",
    "TIS620",    "WIN1250",   "WIN1251",    "WIN1252", "WIN1253", "WIN1254", "WIN1257"};

// The ICU locales tried, for the languages those sets were made for (locales
// that order as UNICODE does add nothing).
constexpr std::string_view kLocales[] = {
    "be_BY", "bg_BG", "ca_ES", "cs_CZ", "da_DK", "el_GR", "es_ES", "et_EE", "fi_FI",
    "fr_CA", "hr_HR", "hu_HU", "is_IS", "lt_LT", "lv_LV", "nb_NO", "pl_PL", "ro_RO",
    "ru_RU", "sk_SK", "sl_SI", "sq_AL", "sv_SE", "th_TH", "tr_TR", "uk_UA"};

// Case and accent sensitivity, as UNICODE's three forms have them.
enum Strength { kSensitive, kCaseInsensitive, kInsensitive };
constexpr Strength kStrengths[] = {kSensitive, kCaseInsensitive, kInsensitive};

TCollationCounterpart Candidate(std::string_view locale, Strength strength) {
  return {"", "", TCounterpartOrder::kUnicode, locale, strength != kSensitive,
          strength == kInsensitive};
}

Strength RowStrength(const TCollationCounterpart& row) {
  return row.AccentInsensitive ? kInsensitive : row.CaseInsensitive ? kCaseInsensitive : kSensitive;
}

// A candidate's name in the measuring database: UNICODE, _ and the locale
// in capitals, then _CI and _AI as it has them ("UNICODE_DA_DK_CI").
std::string CandidateName(std::string_view locale, Strength strength) {
  std::string name = "UNICODE";
  if (!locale.empty()) name += "_";
  for (char c : locale) name += c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
  if (strength != kSensitive) name += "_CI";
  if (strength == kInsensitive) name += "_AI";
  return name;
}

// The candidate of this name.
TCollationCounterpart CandidateNamed(const std::string& name) {
  for (Strength strength : kStrengths) {
    if (CandidateName("", strength) == name) return Candidate("", strength);
    for (std::string_view locale : kLocales)
      if (CandidateName(locale, strength) == name)
        return Candidate(locale, strength);
  }
  return {};
}

// Word ids: letter n alone (n), its capital (1000 + n), the capital with b
// (2000 + n) and with d (3000 + n); letters a and b together
// (100000 + 1000 a + b). Letters 0 to 9 are the digits.
constexpr int32_t kCapital = 1000, kCapitalB = 2000, kCapitalD = 3000, kPair = 100000;
constexpr int kDigits = 10;

struct Letter {
  std::string lower;
  std::string upper;  // the digit itself for a digit
};

// The ranks of the words, by word index, under one collation (dense: equal
// words share a rank).
using Ranks = std::vector<int32_t>;

// Where the databases of one engine go.
struct Engine {
  std::string name;
  std::function<std::string(const std::string& file)> path;
  std::string password;
};

void Execute(db::Connection& connection, const std::vector<std::string>& statements) {
  db::Transaction transaction(connection, db::TransactionOptions::ReadCommittedWrite());
  for (const std::string& sql : statements) db::ExecuteImmediate(transaction, sql);
  transaction.Commit();
}

void Create(db::Connection& connection, const Engine& engine, const std::string& file,
            TCharacterSet charset) {
  connection.SetDatabaseName(engine.path(file));
  connection.SetUserName("SYSDBA");
  connection.SetPassword(engine.password);
  connection.CreateDatabase(0, charset);
}

// The letters and digits of `set`, read in a database of it: every byte from
// "0" up that is a character there, kept when it is a digit or a lower-case
// letter whose capital is a character of the set too.
std::vector<Letter> LettersOf(db::Connection& database, const std::string& set) {
  db::Transaction transaction(database, db::TransactionOptions::ReadOnlySnapshot());
  db::Statement statement(transaction);
  statement.SetSQL(
      "execute block returns (C varchar(1) character set UTF8, U varchar(1) character set UTF8, "
      "L varchar(1) character set UTF8) as declare N integer = 48; begin "
      "while (N < 256) do begin begin "
      "C = cast(ascii_char(N) as varchar(1) character set " + set + "); "
      "U = upper(C); L = lower(U); suspend; when any do begin end end N = N + 1; end end");
  std::vector<Letter> letters;
  std::vector<std::array<std::string, 3>> characters;
  std::set<std::string> in_set;
  for (statement.Open(); !statement.Eof(); statement.Next()) {
    characters.push_back({statement.AsString(0), statement.AsString(1), statement.AsString(2)});
    in_set.insert(characters.back()[0]);
  }
  for (char digit = '0'; digit <= '9'; ++digit) letters.push_back({{digit}, {digit}});
  for (const auto& [c, upper, lower] : characters)
    if (upper != c && lower == c && in_set.contains(upper)) letters.push_back({c, upper});
  return letters;
}

// Fills table W of `database` (whose text is of `set`) with the words of
// `letters`.
void WriteWords(db::Connection& database, const std::string& set,
                const std::vector<Letter>& letters) {
  Execute(database, {"recreate table L (N integer not null, C varchar(1) character set " + set +
                         ", U varchar(1) character set " + set + ")",
                     "recreate table W (ID integer not null, T varchar(2) character set " + set +
                         ")"});
  db::Transaction transaction(database, db::TransactionOptions::ReadCommittedWrite());
  db::Statement insert(transaction);
  insert.SetSQL("insert into L values (?, ?, ?)");
  for (size_t n = 0; n < letters.size(); ++n) {
    insert.SetParam(0, static_cast<int32_t>(n));
    insert.SetParam(1, letters[n].lower);
    insert.SetParam(2, letters[n].upper);
    insert.Open();
  }
  const std::string capitals = " from L where N >= " + std::to_string(kDigits);
  for (const std::string& sql :
       {std::string("insert into W select N, C from L"),
        "insert into W select " + std::to_string(kCapital) + " + N, U" + capitals,
        "insert into W select " + std::to_string(kCapitalB) + " + N, U || 'b'" + capitals,
        "insert into W select " + std::to_string(kCapitalD) + " + N, U || 'd'" + capitals,
        "insert into W select " + std::to_string(kPair) +
            " + A.N * 1000 + B.N, A.C || B.C from L A cross join L B"}) {
    db::Statement statement(transaction);
    statement.SetSQL(sql);
    statement.Open();
  }
  transaction.Commit();
}

// The words of W in id order, and their ranks under each collation.
void ReadRanks(db::Connection& database, const std::vector<std::string>& collations,
               std::vector<int32_t>& ids, std::map<std::string, Ranks>& ranks) {
  constexpr size_t kBatch = 16;
  db::Transaction transaction(database, db::TransactionOptions::ReadOnlySnapshot());
  for (size_t first = 0; first < collations.size(); first += kBatch) {
    const size_t last = std::min(collations.size(), first + kBatch);
    std::string sql = "select ID";
    for (size_t i = first; i < last; ++i)
      sql += ", dense_rank() over (order by T collate " + collations[i] + ")";
    db::Statement statement(transaction);
    statement.SetSQL(sql + " from W order by ID");
    std::vector<int32_t> read;
    for (statement.Open(); !statement.Eof(); statement.Next()) {
      read.push_back(statement.AsInt32(0));
      for (size_t i = first; i < last; ++i)
        ranks[collations[i]].push_back(statement.AsInt32(static_cast<int>(i - first + 1)));
    }
    ids = read;
  }
}

// Pairs of words (among `words`) that two orders tie in one and not the
// other.
int64_t TieDifferences(const Ranks& a, const Ranks& b) {
  std::map<int32_t, int64_t> in_a, in_b;
  std::map<std::pair<int32_t, int32_t>, int64_t> in_both;
  for (size_t i = 0; i < a.size(); ++i) {
    ++in_a[a[i]];
    ++in_b[b[i]];
    ++in_both[{a[i], b[i]}];
  }
  auto pairs = [](const auto& groups) {
    int64_t count = 0;
    for (const auto& [key, n] : groups) count += n * (n - 1) / 2;
    return count;
  };
  return pairs(in_a) + pairs(in_b) - 2 * pairs(in_both);
}

// Pairs of words that two orders do not order alike (ties included).
int64_t Discordant(const std::vector<int32_t>& a, const std::vector<int32_t>& b) {
  const auto n = static_cast<int64_t>(a.size());
  std::map<std::pair<int32_t, int32_t>, int64_t> tied_both;
  for (size_t i = 0; i < a.size(); ++i) ++tied_both[{a[i], b[i]}];
  int64_t agree = 0;
  for (const auto& [key, count] : tied_both) agree += count * (count - 1) / 2;
  // Pairs ordered alike: below in both, counted over b with a Fenwick tree
  // as the words come in a's order, a group of equal a at a time.
  std::vector<size_t> order(a.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&](size_t x, size_t y) { return a[x] < a[y]; });
  const int32_t top = *std::max_element(b.begin(), b.end()) + 2;
  std::vector<int64_t> tree(static_cast<size_t>(top) + 1, 0);
  auto add = [&](int32_t at) {
    for (++at; at <= top; at += at & -at) ++tree[static_cast<size_t>(at)];
  };
  auto below = [&](int32_t at) {  // how many added are less than `at`
    int64_t count = 0;
    for (; at > 0; at -= at & -at) count += tree[static_cast<size_t>(at)];
    return count;
  };
  for (size_t k = 0; k < order.size();) {
    size_t end = k;
    while (end < order.size() && a[order[end]] == a[order[k]]) ++end;
    for (size_t i = k; i < end; ++i) agree += below(b[order[i]]);
    for (size_t i = k; i < end; ++i) add(b[order[i]]);
    k = end;
  }
  return n * (n - 1) / 2 - agree;
}

// The items two orders order alike (ties included), as many as can be, and
// among those the most of the `preferred` ones (a to z and the digits, so
// that a list of moved letters names the others where it can): which of
// them stay; the others must move. Items come as their ranks in each order.
std::vector<bool> Staying(const std::vector<int32_t>& a, const std::vector<int32_t>& b,
                          const std::vector<bool>& preferred = {}) {
  std::vector<size_t> order(a.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&](size_t x, size_t y) {
    return a[x] != a[y] ? a[x] < a[y] : b[x] < b[y];
  });
  auto weight = [&](size_t item) {
    return int64_t{1000} + (item < preferred.size() && preferred[item] ? 1 : 0);
  };
  // Neighbours in a chain agree (equal in both, or below in both); that
  // makes the whole chain agree.
  std::vector<int64_t> best(order.size());
  std::vector<int> previous(order.size(), -1);
  for (size_t i = 0; i < order.size(); ++i) {
    best[i] = weight(order[i]);
    for (size_t j = 0; j < i; ++j) {
      const size_t x = order[j], y = order[i];
      const bool agree = a[x] == a[y] ? b[x] == b[y] : b[x] < b[y];
      if (agree && best[j] + weight(y) > best[i]) {
        best[i] = best[j] + weight(y);
        previous[i] = static_cast<int>(j);
      }
    }
  }
  std::vector<bool> stays(a.size(), false);
  if (order.empty()) return stays;
  int at = static_cast<int>(std::max_element(best.begin(), best.end()) - best.begin());
  for (; at >= 0; at = previous[static_cast<size_t>(at)])
    stays[order[static_cast<size_t>(at)]] = true;
  return stays;
}

// What the measure finds for one old collation.
struct Finding {
  TCounterpartOrder order = TCounterpartOrder::kKept;
  std::set<std::string> nearest;  // the candidates that measure best (kUnicode, kKept)
  std::string text;               // the manual page's entry for the program's choice
};

class Measure {
 public:
  Measure(std::vector<Letter> letters, std::vector<int32_t> ids)
      : letters_(std::move(letters)), ids_(std::move(ids)) {
    for (size_t i = 0; i < ids_.size(); ++i) index_[ids_[i]] = i;
    for (size_t n = 0; n < letters_.size(); ++n) {
      if (letters_[n].lower == "b") b_ = static_cast<int>(n);
      if (letters_[n].lower == "d") d_ = static_cast<int>(n);
    }
  }

  // The letters (by number) whose capital `old` weighs as the letter, and
  // the digits.
  std::vector<int> Known(const Ranks& old) const {
    std::vector<int> known;
    for (int n = 0; n < static_cast<int>(letters_.size()); ++n)
      if (n < kDigits || (!(old[Word(Pair(n, d_))] < old[Word(kCapitalB + n)]) &&
                          !(old[Word(kCapitalD + n)] < old[Word(Pair(n, b_))])))
        known.push_back(n);
    return known;
  }

  Strength StrengthOf(const Ranks& old, const std::map<std::string, Ranks>& candidates) const {
    Strength best = kSensitive;
    int64_t fewest = -1;
    for (Strength strength : kStrengths) {
      const int64_t ties =
          TieDifferences(old, candidates.at(CandidateName("", strength)));
      if (fewest < 0 || ties < fewest) {
        fewest = ties;
        best = strength;
      }
    }
    return best;
  }

  // Finds the counterpart of `old` among `candidates` and describes how
  // `chosen` (the program's) differs from it.
  Finding Find(const std::string& set, const Ranks& old,
               const std::map<std::string, Ranks>& candidates,
               const TCollationCounterpart* chosen) const {
    Finding finding;
    const std::vector<int> known = Known(old);
    const int letters = static_cast<int>(known.size()) - kDigits;
    if (letters * 2 < static_cast<int>(letters_.size()) - kDigits) {
      finding.order = TCounterpartOrder::kCodePoint;
      std::vector<int> all(letters_.size());
      std::iota(all.begin(), all.end(), 0);
      finding.text = "UTF8's own order, code points" +
                     Differences(old, candidates.at("UCS_BASIC"), all, {});
      return finding;
    }
    std::vector<int> unknown;
    for (int n = kDigits; n < static_cast<int>(letters_.size()); ++n)
      if (std::find(known.begin(), known.end(), n) == known.end()) unknown.push_back(n);
    const Strength strength = StrengthOf(old, candidates);
    const std::vector<size_t> pairs = PairWords(known, known);

    struct Score {
      int moved;
      int64_t discordant;
    };
    auto score = [&](const Ranks& candidate) {
      return Score{Place(old, candidate, known).Moves(),
                   Discordant(Pick(old, pairs), Pick(candidate, pairs))};
    };
    const std::string root = CandidateName("", strength);
    const Score unicode = score(candidates.at(root));
    // TANDELO_MEASURE_SCORES=1 shows every candidate's measure.
    const bool show = std::getenv("TANDELO_MEASURE_SCORES") != nullptr;
    if (show) {
      std::cout << set << ": " << root << " " << unicode.moved << " " << unicode.discordant << "\n";
      std::cout << "  old:" << PrimaryText(old, known) << "\n";
      for (std::string_view locale : kLocales)
        std::cout << "  " << locale << ":" << PrimaryText(candidates.at(CandidateName(locale, strength)), known) << "\n";
    }
    std::optional<Score> best;
    for (std::string_view locale : kLocales) {
      const std::string name = CandidateName(locale, strength);
      const Score s = score(candidates.at(name));
      if (show) std::cout << "  " << name << " " << s.moved << " " << s.discordant << "\n";
      const bool beats = s.moved <= unicode.moved - 2 ||
                         (s.moved <= unicode.moved && s.discordant <= unicode.discordant &&
                          (s.moved < unicode.moved || s.discordant < unicode.discordant));
      if (!beats) continue;
      if (!best || s.moved < best->moved ||
          (s.moved == best->moved && s.discordant < best->discordant)) {
        best = s;
        finding.nearest.clear();
      }
      if (s.moved == best->moved && s.discordant == best->discordant) finding.nearest.insert(name);
    }
    if (!best) {
      best = unicode;
      finding.nearest = {root};
    }
    finding.order = best->moved * 4 > letters ? TCounterpartOrder::kKept : TCounterpartOrder::kUnicode;
    if (finding.order == TCounterpartOrder::kKept) {
      const TCollationCounterpart nearest = CandidateNamed(*finding.nearest.begin());
      finding.text = "none near: the text keeps " + set + " (the nearest, UNICODE" +
                     (nearest.Locale.empty() ? "" : " with ICU locale " + std::string(nearest.Locale)) +
                     ", places " + std::to_string(best->moved) +
                     " letters and two-letter words otherwise)";
      return finding;
    }
    if (chosen == nullptr || chosen->Order != TCounterpartOrder::kUnicode) return finding;
    finding.text = CounterpartCollationName(*chosen);
    if (!chosen->Locale.empty())
      finding.text += " (created from UNICODE with ICU locale " + std::string(chosen->Locale) + ")";
    const std::string name = CandidateName(chosen->Locale, RowStrength(*chosen));
    if (candidates.contains(name))
      finding.text += Differences(old, candidates.at(name), known, unknown);
    return finding;
  }

 private:
  size_t Word(int32_t id) const { return index_.at(id); }
  bool IsAscii(int n) const { return static_cast<unsigned char>(Text(n)[0]) < 0x80; }
  int32_t Pair(int a, int b) const { return kPair + a * 1000 + b; }

  std::vector<size_t> PairWords(const std::vector<int>& first, const std::vector<int>& second) const {
    std::vector<size_t> words;
    for (int a : first)
      for (int b : second) words.push_back(Word(Pair(a, b)));
    return words;
  }

  static std::vector<int32_t> Pick(const Ranks& ranks, const std::vector<size_t>& words) {
    std::vector<int32_t> picked;
    for (size_t word : words) picked.push_back(ranks[word]);
    return picked;
  }

  // Each letter's rank at the primary level among `letters`: how many of
  // them come before it ("yd" before "xb").
  std::vector<int32_t> PrimaryRanks(const Ranks& ranks, const std::vector<int>& letters) const {
    std::vector<int32_t> primary;
    for (int x : letters) {
      int32_t below = 0;
      for (int y : letters)
        if (ranks[Word(Pair(y, d_))] < ranks[Word(Pair(x, b_))]) ++below;
      primary.push_back(below);
    }
    return primary;
  }

  // The letters in primary order, "=" between equals (for TANDELO_MEASURE_SCORES).
  std::string PrimaryText(const Ranks& ranks, const std::vector<int>& letters) const {
    const std::vector<int32_t> primary = PrimaryRanks(ranks, letters);
    std::vector<size_t> order(letters.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) { return primary[x] < primary[y]; });
    std::string text;
    for (size_t i = 0; i < order.size(); ++i)
      text += (i > 0 && primary[order[i]] == primary[order[i - 1]] ? "=" : " ") + Text(letters[order[i]]);
    return text;
  }


  // How a candidate places `letters` against the old order: which stay
  // (preferring a to z and the digits), and which two-letter words of the
  // staying a to z stay (the digraphs: ch, ll, aa).
  struct Placement {
    std::vector<bool> stays;
    std::vector<size_t> digraphs;
    std::vector<bool> digraph_stays;
    int Moves() const {
      return static_cast<int>(std::count(stays.begin(), stays.end(), false) +
                              std::count(digraph_stays.begin(), digraph_stays.end(), false));
    }
  };

  Placement Place(const Ranks& old, const Ranks& candidate, const std::vector<int>& letters) const {
    Placement placement;
    std::vector<bool> ascii;
    for (int n : letters) ascii.push_back(IsAscii(n));
    placement.stays =
        Staying(PrimaryRanks(old, letters), PrimaryRanks(candidate, letters), ascii);
    std::vector<int> staying;
    for (size_t i = 0; i < letters.size(); ++i)
      if (placement.stays[i] && ascii[i] && letters[i] >= kDigits) staying.push_back(letters[i]);
    placement.digraphs = PairWords(staying, staying);
    placement.digraph_stays =
        Staying(Pick(old, placement.digraphs), Pick(candidate, placement.digraphs));
    return placement;
  }

  // "; letters placed otherwise: ä after a, ...; two-letter words placed
  // otherwise: ch, ...; capitals apart from their small letters: å ..." as
  // far as there are any.
  std::string Differences(const Ranks& old, const Ranks& candidate, const std::vector<int>& letters,
                          const std::vector<int>& unknown) const {
    std::string text;
    const std::vector<int32_t> before = PrimaryRanks(old, letters);
    const Placement placement = Place(old, candidate, letters);
    const std::vector<bool>& stays = placement.stays;
    std::string moved;
    for (size_t i = 0; i < letters.size(); ++i) {
      if (stays[i]) continue;
      moved += (moved.empty() ? "" : ", ") + Text(letters[i]);
      // A letter the old collation sorts as two (ä as ae): its words fall
      // between two two-letter words that differ in their second letter
      // alone, one after the other.
      if (const std::string two = SortedAs(old, letters[i], placement.digraphs); !two.empty()) {
        moved += " as " + two;
        continue;
      }
      // Where the old collation has it: with, or after, the nearest letter
      // below it that stays.
      std::optional<size_t> near;
      for (size_t j = 0; j < letters.size(); ++j)
        if (stays[j] && before[j] <= before[i] && (!near || before[j] > before[*near])) near = j;
      if (!near)
        moved += " first";
      else
        moved += (before[*near] == before[i] ? " with " : " after ") + Text(letters[*near]);
    }
    if (!moved.empty()) text += "; letters placed otherwise: " + moved;
    std::string two;
    for (size_t i = 0; i < placement.digraphs.size(); ++i)
      if (!placement.digraph_stays[i])
        two += (two.empty() ? "" : ", ") + PairText(placement.digraphs[i]);
    if (!two.empty()) text += "; two-letter words placed otherwise: " + two;
    std::string last;
    for (int n : unknown) last += (last.empty() ? "" : " ") + Text(n);
    if (!last.empty()) text += "; capitals apart from their small letters: " + last;
    return text;
  }

  // The two-letter word `letter` sorts as in `old`, among `pairs` (words of
  // a to z), or nothing.
  std::string SortedAs(const Ranks& old, int letter, const std::vector<size_t>& pairs) const {
    const int32_t first = old[Word(Pair(letter, b_))], last = old[Word(Pair(letter, d_))];
    std::optional<size_t> below, above;
    for (size_t word : pairs) {
      if (old[word] < first && (!below || old[word] > old[*below])) below = word;
      if (old[word] > last && (!above || old[word] < old[*above])) above = word;
    }
    if (!below || !above) return "";
    const std::string low = PairText(*below), high = PairText(*above);
    if (low[0] != high[0] || high[1] != low[1] + 1) return "";
    return low;
  }

  std::string Text(int letter) const { return letters_[static_cast<size_t>(letter)].lower; }
  std::string PairText(size_t word) const {
    const int32_t id = ids_[word] - kPair;
    return Text(id / 1000) + Text(id % 1000);
  }

  std::vector<Letter> letters_;
  std::vector<int32_t> ids_;
  std::unordered_map<int32_t, size_t> index_;
  int b_ = -1, d_ = -1;
};

// The manual page's entry of one collation.
std::string ManualEntry(const std::string& set, const std::string& collation,
                        const std::string& text) {
  return ".TP\n.B " + collation + " (" + set + ")\n" + text + ".\n";
}

// Whether the manual page gives `text` for the collation: as its entry, or,
// where the engines' ICU differ, on a line of the entry that names the
// engine ("Firebird 4: ...").
bool PageHolds(const std::string& page, const std::string& set, const std::string& collation,
               const std::string& text, const std::string& engine) {
  if (Contains(page, ManualEntry(set, collation, text))) return true;
  const std::string head = ".TP\n.B " + collation + " (" + set + ")\n";
  const size_t at = page.find(head);
  if (at == std::string::npos) return false;
  const size_t end = page.find("\n.TP\n", at + head.size());
  const std::string entry = page.substr(at, end == std::string::npos ? std::string::npos : end - at + 1);
  return Contains(entry, "\n" + engine + ": " + text + ".\n");
}

// The program's row as its table writes it.
std::string TableRow(const std::string& set, const std::string& collation, const Finding& found) {
  std::string row = "    {\"" + set + "\", \"" + collation + "\", ";
  switch (found.order) {
    case TCounterpartOrder::kCodePoint:
      return row + "kCodePoint},";
    case TCounterpartOrder::kKept:
      return row + "kKept},";
    case TCounterpartOrder::kUnicode:
      break;
  }
  const TCollationCounterpart nearest = CandidateNamed(*found.nearest.begin());
  row += "kUnicode";
  if (!nearest.Locale.empty() || nearest.CaseInsensitive)
    row += ", \"" + std::string(nearest.Locale) + "\"";
  if (nearest.CaseInsensitive) row += ", true";
  if (nearest.AccentInsensitive) row += ", true";
  row += "},";
  std::string others;
  for (const std::string& name : found.nearest)
    if (name != *found.nearest.begin()) others += " " + name;
  if (!others.empty()) row += "  // as near:" + others;
  return row;
}

struct MeasureCase {
  std::string set;
  bool server;  // the Firebird 4 server; otherwise the engine in this process
};

void PrintTo(const MeasureCase& c, std::ostream* out) {
  *out << c.set << (c.server ? " on the Firebird 4 server" : " on the embedded engine");
}

class CollationCounterpartsTest : public ::testing::TestWithParam<MeasureCase> {};

TEST_P(CollationCounterpartsTest, TheTableAndTheManualPageHoldWhatTheEngineMeasures) {
  const MeasureCase& param = GetParam();
  TempDir dir;
  std::optional<ServerFiles> files;
  // The embedded engine is Firebird 3's on the host, Firebird 4's in the
  // root of scripts/fb4.
  Engine engine{"Firebird " + std::to_string(FirebirdMajorVersion()),
                [&](const std::string& file) { return dir.File(file); }, ""};
  if (param.server) {
    const std::optional<TestServer> server = Fb4Server();
    TANDELO_NEEDS(TNeed::kFirebird4Server, server.has_value());
    files.emplace(*server);
    engine = {"Firebird 4", [&](const std::string& file) { return files->Remote(file); },
              server->password};
  }
  const std::string& set = param.set;

  db::Connection old_database, utf8_database;
  Create(old_database, engine, "old.fdb", StrToCharacterSet(set));
  Create(utf8_database, engine, "utf8.fdb", TCharacterSet::csUTF8);
  const std::vector<Letter> letters = LettersOf(old_database, set);
  ASSERT_GE(letters.size(), 36u) << set;  // 0 to 9 and a to z at least

  std::vector<std::string> old_collations;
  {
    db::Transaction transaction(old_database, db::TransactionOptions::ReadOnlySnapshot());
    db::Statement statement(transaction);
    statement.SetSQL(
        "select trim(CO.RDB$COLLATION_NAME) from RDB$COLLATIONS CO join RDB$CHARACTER_SETS CS "
        "on CS.RDB$CHARACTER_SET_ID = CO.RDB$CHARACTER_SET_ID where CS.RDB$CHARACTER_SET_NAME = '" +
        set + "' and CO.RDB$COLLATION_NAME <> CS.RDB$CHARACTER_SET_NAME order by CO.RDB$COLLATION_ID");
    for (statement.Open(); !statement.Eof(); statement.Next())
      old_collations.push_back(statement.AsString(0));
  }
  ASSERT_FALSE(old_collations.empty()) << set;

  std::vector<std::string> candidate_names = {"UCS_BASIC"};
  std::vector<std::string> creations;
  for (Strength strength : kStrengths) {
    candidate_names.push_back(CandidateName("", strength));
    for (std::string_view locale : kLocales) {
      const TCollationCounterpart candidate = Candidate(locale, strength);
      candidate_names.push_back(CandidateName(locale, strength));
      creations.push_back("create collation " + candidate_names.back() +
                          " for UTF8 from external ('UNICODE') pad space" +
                          (candidate.CaseInsensitive ? " case insensitive" : "") +
                          (candidate.AccentInsensitive ? " accent insensitive" : "") +
                          " 'LOCALE=" + std::string(locale) + "'");
    }
  }
  Execute(utf8_database, creations);

  WriteWords(old_database, set, letters);
  WriteWords(utf8_database, "UTF8", letters);
  std::vector<int32_t> old_ids, new_ids;
  std::map<std::string, Ranks> old_ranks, new_ranks;
  ReadRanks(old_database, old_collations, old_ids, old_ranks);
  ReadRanks(utf8_database, candidate_names, new_ids, new_ranks);
  ASSERT_EQ(old_ids, new_ids) << "the words differ between the two databases";

  const Measure measure(letters, old_ids);
  const std::string page = ReadWholeFile(std::string(TANDELO_SOURCE_DIR) + "/docs/tandelo.1");
  // What a failure prints is what the table and the page should say.
  std::string rows, entries;
  bool all_right = true;
  for (const std::string& collation : old_collations) {
    const TCollationCounterpart* row = FindCollationCounterpart(set, collation);
    Finding found = measure.Find(set, old_ranks.at(collation), new_ranks, row);
    bool right = row != nullptr && row->Order == found.order;
    if (right && row->Order == TCounterpartOrder::kUnicode)
      right = found.nearest.contains(CandidateName(row->Locale, RowStrength(*row)));
    const std::string measured_row = TableRow(set, collation, found);
    if (!right) {
      std::string nearest;
      for (const std::string& name : found.nearest) nearest += " " + name;
      ADD_FAILURE() << engine.name << ": " << collation << " of " << set << " measures as\n"
                    << measured_row << "\n(nearest:" << nearest << ")";
      all_right = false;
      if (found.order == TCounterpartOrder::kUnicode) {
        TCollationCounterpart measured = CandidateNamed(*found.nearest.begin());
        measured.Collation = collation;
        found = measure.Find(set, old_ranks.at(collation), new_ranks, &measured);
      }
    }
    const std::string entry = ManualEntry(set, collation, found.text);
    const bool held = PageHolds(page, set, collation, found.text, engine.name);
    if (right) {
      EXPECT_TRUE(held) << engine.name << ": the manual page lacks\n" << entry;
    }
    all_right = all_right && held;
    rows += measured_row + "\n";
    entries += entry;
  }
  if (!all_right) std::cout << "Measured on " << engine.name << ":\n" << rows << entries;
}

std::vector<MeasureCase> Cases() {
  std::vector<MeasureCase> cases;
  for (bool server : {false, true})
    for (std::string_view set : kSets) cases.push_back({std::string(set), server});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Sets, CollationCounterpartsTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<MeasureCase>& info) {
                           return info.param.set + (info.param.server ? "_Firebird4Server" : "_Embedded");
                         });

}  // namespace
}  // namespace tandelo::test
