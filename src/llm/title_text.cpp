#include "llm/title_text.h"

#include <vector>

#include "support/text.h"

namespace quorvex::llm {

namespace {

// Length of the UTF-8 sequence led by `lead` (1 for a stray byte, so ill-formed text still moves).
std::size_t sequence_length(unsigned char lead) {
  if (lead >= 0xF0 && lead <= 0xF7) return 4;
  if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
  if (lead >= 0xC0) return 2;
  return 1;
}

char32_t decode_at(std::string_view text, std::size_t at, std::size_t length) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  if (length == 1) return byte(0);
  char32_t value = byte(0) & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) value = (value << 6) | (byte(i) & 0x3F);
  return value;
}

bool is_unicode_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// Words of the text separated by runs of Unicode white space.
std::vector<std::string_view> split_white_space(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t start = std::string_view::npos;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t length = sequence_length(static_cast<unsigned char>(text[at]));
    if (at + length > text.size()) length = 1;
    const bool space = is_unicode_white_space(decode_at(text, at, length));
    if (space && start != std::string_view::npos) {
      words.push_back(text.substr(start, at - start));
      start = std::string_view::npos;
    } else if (!space && start == std::string_view::npos) {
      start = at;
    }
    at += length;
  }
  if (start != std::string_view::npos) words.push_back(text.substr(start));
  return words;
}

bool is_title_trim_char(char c) { return c == '"' || c == '\'' || c == '.' || c == '`'; }

}  // namespace

std::string trim_to_char_limit(std::string_view text) {
  std::string_view core = trim_white_space(text);
  std::size_t chars = 0;
  std::size_t at = 0;
  while (at < core.size()) {
    if (chars == kTopicTextCharLimit) return std::string(core.substr(0, at));
    // Continuation bytes never start a character.
    at += 1;
    while (at < core.size() && (static_cast<unsigned char>(core[at]) & 0xC0) == 0x80) ++at;
    ++chars;
  }
  return std::string(core);
}

std::string clean_topic_title(std::string_view reply) {
  std::string_view line = reply;
  if (std::size_t feed = line.find('\n'); feed != std::string_view::npos) {
    line = line.substr(0, feed);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  }
  line = trim_white_space(line);
  while (!line.empty() && is_title_trim_char(line.front())) line.remove_prefix(1);
  while (!line.empty() && is_title_trim_char(line.back())) line.remove_suffix(1);
  line = trim_white_space(line);

  std::string title;
  std::vector<std::string_view> words = split_white_space(line);
  for (std::size_t i = 0; i < words.size() && i < 3; ++i) {
    if (i > 0) title += ' ';
    title += words[i];
  }
  if (title == "New Chat" || title == "New Thread" || title == "Side chat") return {};
  return title;
}

}  // namespace quorvex::llm
