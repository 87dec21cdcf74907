#pragma once
// Whether a tool result counts as failed for its receipt, and the one-line receipt of a browser action.

#include <optional>
#include <string>

#include "support/json.h"
#include "agent/core/tool_result.h"

namespace quorvex::tools::wire {

// By the trimmed "wireKind": a duplicate-call redirect never fails, a rejection always does, a repeated
// request never does; then any error fails; an inspect fails without a complete seat, a browser action when
// "ok" is false, a mutation without completed changes, a terminal run when it was rejected or failed.
bool tool_receipt_status(const ToolResult& result);

// "✓ Typed into <target>", "✓ Clicked <target>", "✓ Inspected <url>" and the like by the trimmed "action";
// none for an empty action.
std::optional<std::string> browser_receipt_line(const Json& result);

}  // namespace quorvex::tools::wire
