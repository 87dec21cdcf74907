#pragma once
// The text of the tool message that answers a read: its files' CURRENT VERSIONS sections when file bodies go
// in the text itself, else what its seats say of the files it read.

#include <optional>
#include <string>

#include "agent/core/tool_result.h"
#include "agent/core/tool_unit.h"

namespace quorvex::tools {

// With inline bodies the inline inspect text of its seats and blocks; else the current-versions text of its
// seats (empty when blank), and for a failed read none when that is blank (its failure's text is used).
std::optional<std::string> read_files_message_text(const ToolResult& result, const ToolMessageContext& context);

// The text of a failed read: "Inspect failed." with its error (else content) below, or "Inspect failed: no
// typed seat outcomes." without one.
std::string read_files_failure_text(const std::string& detail);

}  // namespace quorvex::tools
