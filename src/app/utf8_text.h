#pragma once
// Older names for the UTF-8 helpers in support/text, kept for callers that
// have not moved yet.

#include <string>
#include <string_view>

#include "support/text.h"

namespace quorvex::app {

inline std::string_view trim_view(std::string_view text) { return trim_white_space(text); }
inline std::string trim(std::string_view text) { return trimmed(text); }
using quorvex::is_valid_utf8;
using quorvex::to_valid_utf8;

}  // namespace quorvex::app
