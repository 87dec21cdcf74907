#pragma once
// Whole numbers read from JSON tool results (tool arguments: tools/receipts/tool_argument_readers.h).

#include <cstdint>
#include <optional>

#include "support/json.h"

namespace quorvex::tools {

// The value when it is a JSON number with no fractional part that fits a signed 64-bit integer; none for
// any other value (fractions, NaN, texts, missing).
std::optional<std::int64_t> json_whole_number(const Json& value);

}  // namespace quorvex::tools
