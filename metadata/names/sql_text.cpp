#include "metadata/names/sql_text.h"

#include <cctype>

namespace tandelo {
namespace {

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

}  // namespace

bool EndsInLineComment(std::string_view text) {
  return TrailingLineComment(text) != std::string_view::npos;
}

size_t TrailingLineComment(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    const bool next_is = i + 1 < text.size();
    if (c == '-' && next_is && text[i + 1] == '-') {
      const size_t end = text.find_first_of("\r\n", i + 2);
      if (end == std::string_view::npos) return i;
      i = end + 1;
    } else if (c == '/' && next_is && text[i + 1] == '*') {
      const size_t end = text.find("*/", i + 2);
      if (end == std::string_view::npos) return std::string_view::npos;
      i = end + 2;
    } else if ((c == 'q' || c == 'Q') && next_is && text[i + 1] == '\'' && i + 2 < text.size() &&
               (i == 0 || !(std::isalnum(static_cast<unsigned char>(text[i - 1])) ||
                            text[i - 1] == '_' || text[i - 1] == '$'))) {
      const char close = QuoteEnd(text[i + 2]);
      size_t end = i + 3;
      while (end < text.size() && !(text[end] == close && end + 1 < text.size() &&
                                    text[end + 1] == '\''))
        ++end;
      if (end >= text.size()) return std::string_view::npos;
      i = end + 2;
    } else if (c == '\'' || c == '"') {
      // A doubled quote inside is two literals back to back: the same state.
      const size_t end = text.find(c, i + 1);
      if (end == std::string_view::npos) return std::string_view::npos;
      i = end + 1;
    } else {
      ++i;
    }
  }
  return std::string_view::npos;
}

std::string SpliceableText(std::string_view text) {
  std::string spliced(text);
  if (EndsInLineComment(text)) spliced += "\r\n";
  return spliced;
}

}  // namespace tandelo
