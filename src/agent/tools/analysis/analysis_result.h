#pragma once
// The tool result of an analysis call, done or failed, and the answer it keeps: what its receipt shows and
// its outcome.

#include <cstdint>
#include <optional>
#include <string_view>

#include "agent/core/tool_call.h"
#include "agent/core/tool_result.h"

namespace quorvex::tools {

// The head with wireKind "rerireda", then "overviewPath" and "indexPath" when not empty, "fileCount" when
// above 0, "content" when not empty, and "error" whenever one is given (even empty). Its answer keeps what
// its receipt shows (AnalysisReceiptResult) and its outcome, as read back from those members.
ToolResult build_analysis_result(const ToolCall& call, std::string_view overview_path, std::string_view index_path,
                                 std::int64_t file_count, std::string_view content,
                                 std::optional<std::string_view> error = std::nullopt);

}  // namespace quorvex::tools
