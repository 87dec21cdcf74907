#include "support/text_clip.h"

#include "support/text.h"

namespace quorvex {
namespace {

constexpr std::size_t kLookupLimit = 1500;
constexpr std::size_t kLookupHalf = 750;
constexpr std::size_t kTitleChars = 4000;

bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::string clip_lookup_text(std::string_view text) {
  if (text.size() <= kLookupLimit) return std::string(text);
  std::size_t head = kLookupHalf;
  while (head > 0 && is_continuation(text[head])) --head;
  std::size_t tail = text.size() - kLookupHalf;
  while (tail < text.size() && is_continuation(text[tail])) ++tail;
  return std::string(text.substr(0, head)) + "\n" + std::string(text.substr(tail));
}

std::string clip_to_4000_chars(std::string_view text) {
  const std::string_view body = trim_white_space(text);
  std::size_t chars = 0;
  for (std::size_t i = 0; i < body.size(); ++i) {
    if (is_continuation(body[i])) continue;
    if (chars == kTitleChars) return std::string(body.substr(0, i));
    ++chars;
  }
  return std::string(body);
}

std::size_t character_count(std::string_view text) {
  std::size_t chars = 0;
  for (char c : text) chars += is_continuation(c) ? 0 : 1;
  return chars;
}

std::string_view first_chars(std::string_view text, std::size_t count) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (is_continuation(text[i])) continue;
    if (seen++ == count) return text.substr(0, i);
  }
  return text;
}

std::string truncate_chars(std::string_view text, std::size_t limit) {
  const std::string_view body = trim_white_space(text);
  if (character_count(body) <= limit) return std::string(body);
  return std::string(first_chars(body, limit == 0 ? 0 : limit - 1)) + "\u2026";
}

std::pair<std::string, std::string> find_last_user_and_assistant_text(const std::vector<RoleText>& messages) {
  std::pair<std::string, std::string> last;
  for (const RoleText& message : messages) {
    const std::string_view content = trim_white_space(message.content);
    if (content.empty()) continue;
    if (message.role == "user") last.first = std::string(content);
    if (message.role == "assistant") last.second = std::string(content);
  }
  return last;
}

}  // namespace quorvex
