#include "llm/title_text.h"

#include <vector>

#include "support/text.h"
#include "support/text_clip.h"

namespace quorvex::llm {

namespace {

// Words of the text separated by runs of Unicode white space.
std::vector<std::string_view> split_white_space(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t start = std::string_view::npos;
  std::size_t at = 0;
  while (at < text.size()) {
    char32_t c = 0;
    std::size_t length = decode_utf8_at(text, at, c);
    const bool space = length != 0 && is_white_space(c);
    if (length == 0) length = 1;  // a stray byte is a one-byte word piece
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

std::string trim_to_char_limit(std::string_view text) { return clip_to_4000_chars(text); }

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
