#pragma once
// UTF-8 text helpers: trimming white space at both ends by the Unicode
// White_Space property (so a text of no-break or ideographic spaces counts as
// blank too), validity checks and lossy repair.

#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace quorvex {

// The text without leading and trailing white space (a view into `text`).
// Ill-formed bytes are never trimmed, nor anything beyond them.
std::string_view trim_white_space(std::string_view text);
inline std::string trimmed(std::string_view text) { return std::string(trim_white_space(text)); }
// Whether the text is empty or white space only.
inline bool is_blank(std::string_view text) { return trim_white_space(text).empty(); }

// Every text trimmed, the empty results left out, in order.
std::vector<std::string> collect_nonempty_trimmed(const std::vector<std::string>& texts);

// The Unicode White_Space property.
bool is_white_space(char32_t code_point);

// Decodes the UTF-8 sequence at `pos` into `out` and returns its length; 0
// when the bytes there are ill-formed (overlong forms, surrogates, values
// beyond U+10FFFF, a cut sequence).
std::size_t decode_utf8_at(std::string_view text, std::size_t pos, char32_t& out);

// True when a white-space character starts at `pos`; `length` is the byte length
// of the character there (1 for an ill-formed byte).
bool is_white_space_at(std::string_view text, std::size_t pos, std::size_t& length);

// The text with ASCII letters lower-cased and every other byte unchanged, so
// byte offsets into the copy are offsets into the text.
std::string ascii_lower(std::string_view text);

// Whether two texts are the same with ASCII letters' case ignored (HTTP field names, auth schemes),
// without copying either and whatever the locale.
bool ascii_equal_ignoring_case(std::string_view a, std::string_view b);

// True when the text is well-formed UTF-8 (no overlong forms, surrogates or
// values beyond U+10FFFF).
bool is_valid_utf8(std::string_view text);

// Appends the UTF-8 encoding of a code point (U+0000 to U+10FFFF).
void append_utf8(std::string& out, char32_t code_point);

// The text with every ill-formed byte replaced by U+FFFD.
std::string to_valid_utf8(std::string_view text);

// The lines (texts or views) joined with "\n" between them (no newline after the last).
template <class Lines>
std::string join_lines(const Lines& lines) {
  std::string text;
  bool first = true;
  for (const auto& line : lines) {
    if (!first) text += '\n';
    first = false;
    text += std::string_view(line);
  }
  return text;
}

// The texts joined with `separator` between them.
template <class Texts>
std::string join_texts(const Texts& texts, std::string_view separator) {
  std::string text;
  bool first = true;
  for (const auto& part : texts) {
    if (!first) text += separator;
    first = false;
    text += std::string_view(part);
  }
  return text;
}

// Calls visit(line) for each line of the text, split at "\n" with a "\r" before it dropped; the text after the
// last "\n" is a line too. A visit that returns bool stops the walk by returning false.
template <class Visit>
void for_each_line(std::string_view text, Visit visit) {
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if constexpr (std::is_same_v<decltype(visit(line)), bool>) {
      if (!visit(line)) return;
    } else {
      visit(line);
    }
    start = end + 1;
  }
}

}  // namespace quorvex
