#pragma once
// Trimming of user-given ids and texts: every Unicode white space character
// counts (tabs, line breaks, no-break and typographic spaces, ideographic
// space), not only ASCII blanks.

#include <string_view>

namespace quorvex::commands {

// The text without leading and trailing white space (a view into `text`).
std::string_view trim_white_space(std::string_view text);

}  // namespace quorvex::commands
