#include "terminal/text_helpers.h"

#include <algorithm>

#include "support/text.h"

namespace quorvex::terminal {

namespace {

constexpr char kEscapeByte = 27;

bool is_utf8_continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

bool is_url_trim_char(char c) {
  return c == '"' || c == '\'' || c == '(' || c == ')' || c == ',' || c == ';' || c == '`';
}

}  // namespace

std::string strip_ansi_csi(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    // The text up to the next escape byte is kept as it is, in one piece.
    const std::size_t escape = text.find(kEscapeByte, i);
    if (escape == std::string_view::npos) {
      out.append(text.substr(i));
      break;
    }
    out.append(text.substr(i, escape - i));
    i = escape;
    const char c = text[i];
    if (c == kEscapeByte && i + 1 < text.size() && text[i + 1] == '[') {
      std::size_t j = i + 2;
      while (j < text.size()) {
        const auto code = static_cast<unsigned char>(text[j]);
        ++j;
        if (code >= 64 && code <= 126) break;
        if (j == text.size()) break;
      }
      // Without a final character the sequence runs to the end and is dropped whole.
      i = j;
      continue;
    }
    out += c;
    ++i;
  }
  return out;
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
