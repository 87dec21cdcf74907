#pragma once
// Clipping texts for ranking and for model prompts, never inside a UTF-8 character.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvex {

// A text of at most 1500 bytes unchanged; a longer one as its first and last
// 750 bytes (fewer where a character straddles a cut) joined by a line feed.
std::string clip_lookup_text(std::string_view text);

// Trimmed, then at most its first 4000 characters (code points, not bytes).
std::string clip_to_4000_chars(std::string_view text);

// The number of characters (code points) of a UTF-8 text.
std::size_t character_count(std::string_view text);

// The first `count` characters of the text (all of it when it has fewer).
std::string_view first_chars(std::string_view text, std::size_t count);

// The text trimmed; when it then has more than `limit` characters, its first limit - 1 characters and "…".
std::string truncate_chars(std::string_view text, std::size_t limit);

// A message's role and text, viewed: the texts stay where their messages keep them.
struct RoleText {
  std::string_view role;
  std::string_view content;
};

// The trimmed content of the last non-blank message whose role is exactly
// "user", and of the last whose role is exactly "assistant"; empty when none.
std::pair<std::string, std::string> find_last_user_and_assistant_text(const std::vector<RoleText>& messages);

}  // namespace quorvex
