#include "tools/wire/topic_title.h"

#include <array>
#include <vector>

#include "support/text.h"

namespace quorvex::tools::wire {
namespace {

constexpr std::size_t kMaxTitleWords = 3;
constexpr std::array<std::string_view, 3> kPlaceholderTitles = {"New Chat", "Side chat", "New Thread"};

bool is_title_fence(char c) { return c == '"' || c == '\'' || c == '.' || c == '`'; }

std::string_view first_line(std::string_view reply) {
  const std::size_t end = reply.find('\n');
  if (end == std::string_view::npos) return reply;
  std::string_view line = reply.substr(0, end);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// The white-space separated words of the text, in order.
std::vector<std::string_view> split_words(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t pos = 0;
  std::size_t word_start = std::string_view::npos;
  while (pos < text.size()) {
    std::size_t length = 1;
    if (is_white_space_at(text, pos, length)) {
      if (word_start != std::string_view::npos) words.push_back(text.substr(word_start, pos - word_start));
      word_start = std::string_view::npos;
    } else if (word_start == std::string_view::npos) {
      word_start = pos;
    }
    pos += length;
  }
  if (word_start != std::string_view::npos) words.push_back(text.substr(word_start));
  return words;
}

}  // namespace

std::optional<std::string> clean_topic_title(std::string_view reply) {
  std::string_view title = trim_white_space(first_line(reply));
  while (!title.empty() && is_title_fence(title.front())) title.remove_prefix(1);
  while (!title.empty() && is_title_fence(title.back())) title.remove_suffix(1);
  title = trim_white_space(title);
  std::vector<std::string_view> words = split_words(title);
  if (words.size() > kMaxTitleWords) words.resize(kMaxTitleWords);
  std::string cleaned;
  for (std::string_view word : words) {
    if (!cleaned.empty()) cleaned += ' ';
    cleaned += word;
  }
  if (cleaned.empty()) return std::nullopt;
  for (std::string_view placeholder : kPlaceholderTitles) {
    if (cleaned == placeholder) return std::nullopt;
  }
  return cleaned;
}

}  // namespace quorvex::tools::wire
