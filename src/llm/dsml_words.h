#pragma once
// The words of DSML tool-call markup that the whole-text strip and the piecewise strip both look for.

#include <array>
#include <string_view>

namespace quorvex::llm {

inline constexpr std::array<std::string_view, 4> kDsmlKeywords = {"tool_calls", "function_calls", "invoke",
                                                                  "parameter"};
inline constexpr std::string_view kFullwidthVerticalLine = "\xEF\xBD\x9C";  // U+FF5C

}  // namespace quorvex::llm
