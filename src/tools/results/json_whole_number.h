#pragma once
// Whole numbers read from JSON tool results and arguments.

#include <cstdint>
#include <optional>
#include <string_view>

#include "support/json.h"

namespace quorvex::tools {

// The value when it is a JSON number with no fractional part that fits a signed 64-bit integer; none for
// any other value (fractions, NaN, texts, missing).
std::optional<std::int64_t> json_whole_number(const Json& value);

// A tool argument read as a whole number: a JSON number (a fraction cut toward zero, a value beyond the
// 64-bit range saturated), or a text that, trimmed, is decimal digits with an optional leading sign
// (saturated as well). None when the key is missing, the text is empty, a lone sign, or not a number.
std::optional<std::int64_t> tool_number_argument(const Json& arguments, std::string_view key);

}  // namespace quorvex::tools
