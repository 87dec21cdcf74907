#pragma once
// Whether a tool result counts as failed for its receipt.

#include <optional>
#include <string>

#include "agent/core/tool_result.h"
#include "records/description.h"

namespace quorvex::tools::wire {

// By the trimmed "wireKind": a duplicate-call redirect never fails, a rejection always does, a repeated
// request never does; then any error fails; an inspect fails without a complete seat, a browser action when
// "ok" is false, a mutation without completed changes, a terminal run when it was rejected or failed.
bool tool_receipt_status(const ToolResult& result);

}  // namespace quorvex::tools::wire
