#include "metadata/names/sql_text.h"

#include <algorithm>
#include <array>

#include "metadata/names/identifier_quoting.h"
#include "metadata/names/keywords.h"

namespace tandelo {
namespace {

// What SQL's lexer makes of a part of a text.
enum class TPieceKind {
  kLineComment,   // -- to the end of the line, the line break included
  kBlockComment,  // /* ... */
  kString,        // '...' or q'{...}'
  kDelimitedName, // "..."
  kWord,          // a run of letters, digits, _, $ and bytes beyond ASCII
  kBlank,         // one character of code 32 or below
  kOther,         // any other single character
};

struct TPiece {
  TPieceKind kind;
  std::string_view text;
  size_t start;
  bool closed = true;  // false: the text ends inside the piece
};

// A character of a word. Bytes beyond ASCII count as such, so that no word
// is cut out of a longer run.
bool IsWordCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         c == '_' || c == '$' || static_cast<unsigned char>(c) >= 0x80;
}

// The character that closes a q-string opened by `open` (q'{...}').
char QuoteEnd(char open) {
  switch (open) {
    case '(': return ')';
    case '[': return ']';
    case '{': return '}';
    case '<': return '>';
    default: return open;
  }
}

// Cuts a text into pieces, one at a time.
class TSqlLexer {
 public:
  explicit TSqlLexer(std::string_view text) : text_(text) {}

  bool Done() const { return at_ >= text_.size(); }

  TPiece Next() {
    const size_t start = at_;
    const char c = text_[at_];
    const char next = at_ + 1 < text_.size() ? text_[at_ + 1] : '\0';
    if (c == '-' && next == '-') {
      const size_t end = text_.find_first_of("\r\n", at_ + 2);
      return Take(TPieceKind::kLineComment, start, end, 1);
    }
    if (c == '/' && next == '*')
      return Take(TPieceKind::kBlockComment, start, text_.find("*/", at_ + 2), 2);
    if (c == '\'' || c == '"')
      return Take(c == '\'' ? TPieceKind::kString : TPieceKind::kDelimitedName, start,
                  text_.find(c, at_ + 1), 1);
    if (IsWordCharacter(c)) {
      size_t end = at_;
      while (end < text_.size() && IsWordCharacter(text_[end])) ++end;
      // q'<delimiter>...<closing delimiter>'
      if (end == at_ + 1 && (c == 'q' || c == 'Q') && end + 1 < text_.size() &&
          text_[end] == '\'') {
        const char close = QuoteEnd(text_[end + 1]);
        size_t last = end + 2;
        while (last < text_.size() &&
               !(text_[last] == close && last + 1 < text_.size() && text_[last + 1] == '\''))
          ++last;
        return Take(TPieceKind::kString, start,
                    last < text_.size() ? last + 1 : std::string_view::npos, 1);
      }
      return Take(TPieceKind::kWord, start, end - 1, 1);
    }
    return Take(static_cast<unsigned char>(c) <= 32 ? TPieceKind::kBlank : TPieceKind::kOther,
                start, start, 1);
  }

 private:
  // The piece from `start` to `last` and the `width` characters there that
  // close it; to the end of the text, not closed, when `last` is npos.
  TPiece Take(TPieceKind kind, size_t start, size_t last, size_t width) {
    TPiece piece{kind, {}, start};
    if (last == std::string_view::npos) {
      at_ = text_.size();
      piece.closed = false;
    } else {
      at_ = std::min(text_.size(), last + width);
    }
    piece.text = text_.substr(start, at_ - start);
    return piece;
  }

  std::string_view text_;
  size_t at_ = 0;
};

char FoldAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool SameFolded(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return FoldAscii(x) == FoldAscii(y); });
}

// Whether the next piece after blanks and comments is an opening
// parenthesis.
bool OpensParenthesis(TSqlLexer lexer) {
  while (!lexer.Done()) {
    const TPiece piece = lexer.Next();
    if (piece.kind == TPieceKind::kBlank || piece.kind == TPieceKind::kLineComment ||
        piece.kind == TPieceKind::kBlockComment)
      continue;
    return piece.kind == TPieceKind::kOther && piece.text == "(";
  }
  return false;
}

}  // namespace

bool EndsInLineComment(std::string_view text) {
  return TrailingLineComment(text) != std::string_view::npos;
}

size_t TrailingLineComment(std::string_view text) {
  TSqlLexer lexer(text);
  while (!lexer.Done()) {
    const TPiece piece = lexer.Next();
    if (!piece.closed)
      return piece.kind == TPieceKind::kLineComment ? piece.start : std::string_view::npos;
  }
  return std::string_view::npos;
}

std::string SpliceableText(std::string_view text) {
  std::string spliced(text);
  if (EndsInLineComment(text)) spliced += "\r\n";
  return spliced;
}

std::string CodeForReader(std::string_view code, int written_for, int read_by) {
  if (written_for == read_by) return std::string(code);
  std::string read;
  read.reserve(code.size());
  TSqlLexer lexer(code);
  while (!lexer.Done()) {
    const TPiece piece = lexer.Next();
    const std::string_view word = piece.text;
    const bool newly_reserved = piece.kind == TPieceKind::kWord && IsLetter(word.front()) &&
                                IsReservedWord(word, read_by) &&
                                !IsReservedWord(word, written_for);
    const bool kept_call =
        newly_reserved &&
        std::any_of(kFunctionsReservedIn4.begin(), kFunctionsReservedIn4.end(),
                    [&](std::string_view name) { return SameFolded(word, name); }) &&
        OpensParenthesis(lexer);
    if (!newly_reserved || kept_call) {
      read += word;
      continue;
    }
    read += '"';
    for (char c : word) read += FoldAscii(c);
    read += '"';
  }
  return read;
}

}  // namespace tandelo
