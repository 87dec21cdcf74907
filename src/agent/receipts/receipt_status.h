#pragma once
// Whether a tool result counts as failed for its receipt.

#include <optional>
#include <string>

#include "agent/core/tool_result.h"
#include "records/description.h"

namespace quorvex::tools::wire {

// By the trimmed "wireKind": a duplicate-call redirect never fails, a rejection always does, a repeated
// request never does; then any error fails; else the result fails as its family tells
// (ToolFamily::failed_without_error).
bool tool_receipt_status(const ToolResult& result);

}  // namespace quorvex::tools::wire
