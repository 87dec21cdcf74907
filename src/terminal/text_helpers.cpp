#include "terminal/text_helpers.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "support/text.h"

namespace quorvex::terminal {

namespace {

constexpr char kEscapeByte = 27;

bool is_utf8_continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

bool is_url_trim_char(char c) {
  return c == '"' || c == '\'' || c == '(' || c == ')' || c == ',' || c == ';' || c == '`';
}

}  // namespace

namespace {

constexpr char kBell = 7;

// Where a control string (operating-system command, device control, privacy message, application
// command) that starts at `from` ends: past its terminator (BEL, ESC "\" or the one-byte ST as UTF-8),
// or the end of the text when it has none.
std::size_t control_string_end(std::string_view text, std::size_t from) {
  for (std::size_t i = from; i < text.size(); ++i) {
    if (text[i] == kBell) return i + 1;
    if (text[i] == kEscapeByte && i + 1 < text.size() && text[i + 1] == '\\') return i + 2;
    if (static_cast<unsigned char>(text[i]) == 0xC2 && i + 1 < text.size() &&
        static_cast<unsigned char>(text[i + 1]) == 0x9C) {
      return i + 2;
    }
  }
  return text.size();
}

// Where a control sequence's parameters and final byte, from `from`, end: past its final byte
// ("@".."~"), or the end of the text when it has none.
std::size_t control_sequence_end(std::string_view text, std::size_t from) {
  for (std::size_t i = from; i < text.size(); ++i) {
    const auto code = static_cast<unsigned char>(text[i]);
    if (code >= 0x40 && code <= 0x7E) return i + 1;
    if (code < 0x20 || code > 0x3F) return i;  // not a sequence byte: the sequence was broken off
  }
  return text.size();
}

// Where the control that starts at `at` (an escape byte, or a C1 control as UTF-8) ends.
std::size_t control_end(std::string_view text, std::size_t at) {
  if (text[at] == kEscapeByte) {
    if (at + 1 >= text.size()) return text.size();
    const char next = text[at + 1];
    if (next == '[') return control_sequence_end(text, at + 2);
    if (next == ']' || next == 'P' || next == 'X' || next == '^' || next == '_') {
      return control_string_end(text, at + 2);
    }
    // An escape with intermediate bytes and a final one (a character set, a keypad mode, a cursor save).
    std::size_t i = at + 1;
    while (i < text.size() && static_cast<unsigned char>(text[i]) >= 0x20 &&
           static_cast<unsigned char>(text[i]) <= 0x2F) {
      ++i;
    }
    if (i < text.size() && static_cast<unsigned char>(text[i]) >= 0x30 &&
        static_cast<unsigned char>(text[i]) <= 0x7E) {
      return i + 1;
    }
    return i;
  }
  const auto c1 = static_cast<unsigned char>(text[at + 1]);
  if (c1 == 0x9B) return control_sequence_end(text, at + 2);
  if (c1 == 0x9D || c1 == 0x90 || c1 == 0x98 || c1 == 0x9E || c1 == 0x9F) return control_string_end(text, at + 2);
  return at + 2;
}

constexpr bool is_dropped_control_byte(unsigned char byte) {
  return (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') || byte == 0x7F;
}

}  // namespace

namespace {

// The bytes where a control may begin: ESC, the lead byte of a C1 control as UTF-8, DEL and the C0
// controls but tab, line feed and carriage return. Any other byte is kept as it is.
constexpr std::array<bool, 256> kMayBeginControl = [] {
  std::array<bool, 256> table{};
  for (int byte = 0; byte < 256; ++byte) {
    table[byte] = is_dropped_control_byte(static_cast<unsigned char>(byte)) || byte == kEscapeByte || byte == 0xC2;
  }
  return table;
}();

// Where the first byte at or after `from` that may begin a control lies (text.size() when none does).
std::size_t next_control_candidate(std::string_view text, std::size_t from) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  while (from < text.size() && !kMayBeginControl[bytes[from]]) ++from;
  return from;
}

// The controls of `text` taken out, the text kept between them handed to `keep` in order.
template <class Keep>
void for_each_kept_run(std::string_view text, Keep&& keep) {
  std::size_t i = 0;
  std::size_t kept_from = 0;
  while ((i = next_control_candidate(text, i)) < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const bool c1 = byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                    static_cast<unsigned char>(text[i + 1]) <= 0x9F;
    if (byte == 0xC2 && !c1) {
      ++i;
      continue;
    }
    keep(kept_from, i - kept_from);
    i = (byte == kEscapeByte || c1) ? control_end(text, i) : i + 1;
    kept_from = i;
  }
  keep(kept_from, text.size() - kept_from);
}

}  // namespace

std::string strip_terminal_controls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for_each_kept_run(text, [&](std::size_t from, std::size_t count) { out.append(text.substr(from, count)); });
  return out;
}

std::string strip_terminal_controls(std::string&& text) {
  // What is kept moves only towards the front, so each run is moved within the same room.
  std::size_t written = 0;
  const std::string_view view(text);
  for_each_kept_run(view, [&](std::size_t from, std::size_t count) {
    if (count > 0 && from != written) std::memmove(text.data() + written, text.data() + from, count);
    written += count;
  });
  text.resize(written);
  return std::move(text);
}

std::string last_chars(std::string_view text, std::size_t count) {
  if (count == 0) return {};
  std::size_t pos = text.size();
  std::size_t taken = 0;
  while (pos > 0 && taken < count) {
    --pos;
    while (pos > 0 && is_utf8_continuation(text[pos])) --pos;
    ++taken;
  }
  return std::string(text.substr(pos));
}

std::string last_lines(std::string_view text, std::size_t count) {
  if (count == 0) return {};
  std::size_t pos = text.size();
  std::size_t pieces = 0;
  for (;;) {
    const std::size_t found = pos == 0 ? std::string_view::npos : text.rfind('\n', pos - 1);
    ++pieces;
    if (found == std::string_view::npos) return std::string(text);
    if (pieces == count) return std::string(text.substr(found + 1));
    pos = found;
  }
}

std::string_view url_of_word(std::string_view word) {
  while (!word.empty() && is_url_trim_char(word.front())) word.remove_prefix(1);
  while (!word.empty() && is_url_trim_char(word.back())) word.remove_suffix(1);
  if (word.size() >= 7 && word.starts_with("http://")) return word;
  if (word.size() > 7 && word.starts_with("https://")) return word;
  return {};
}

std::vector<std::string> extract_urls(std::string_view text) {
  std::vector<std::string> urls;
  std::size_t pos = 0;
  std::size_t word_start = std::string_view::npos;
  auto finish_word = [&](std::size_t end) {
    if (word_start == std::string_view::npos) return;
    const std::string_view url = url_of_word(text.substr(word_start, end - word_start));
    word_start = std::string_view::npos;
    if (url.empty() || std::find(urls.begin(), urls.end(), url) != urls.end()) return;
    urls.emplace_back(url);
  };
  while (pos < text.size()) {
    char32_t code = 0;
    std::size_t length = decode_utf8_at(text, pos, code);
    if (length == 0) {
      length = 1;
      code = 0xFFFD;
    }
    if (is_white_space(code)) {
      finish_word(pos);
    } else if (word_start == std::string_view::npos) {
      word_start = pos;
    }
    pos += length;
  }
  finish_word(text.size());
  return urls;
}

}  // namespace quorvex::terminal
