#pragma once
// The text of the tool message that answers a file edit: with file bodies in the text itself, the edit header
// over the files' CURRENT VERSIONS sections with its notes; else the minted tool wire of its changes.

#include <optional>
#include <string>

#include "agent/core/tool_result.h"
#include "agent/core/tool_unit.h"

namespace quorvex::tools {

// With inline bodies: the edit header over its blocks and notes, else its notes, else its minted wire (empty
// when none), failed or not. Else a failed edit has none (its failure's text is used) and a successful one
// its minted wire with the seated paths marked (empty when blank).
std::optional<std::string> edit_message_text(const ToolResult& result, const ToolMessageContext& context);

// The text of a failed edit: its error (else content) alone, or "Mutation rejected: no write-proven
// completedChanges." without one.
std::string edit_failure_text(const std::string& detail);

}  // namespace quorvex::tools
