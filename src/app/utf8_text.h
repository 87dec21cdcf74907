#pragma once
// Small helpers for UTF-8 text: trimming white space at both ends (the
// Unicode White_Space set, so a prompt of no-break or ideographic spaces
// counts as blank too), validity, and lossy repair.

#include <string>
#include <string_view>

namespace quorvex::app {

std::string_view trim_view(std::string_view text);
inline std::string trim(std::string_view text) { return std::string(trim_view(text)); }

bool is_valid_utf8(std::string_view text);

// The text with every ill-formed byte sequence replaced by U+FFFD.
std::string to_valid_utf8(std::string_view text);

}  // namespace quorvex::app
