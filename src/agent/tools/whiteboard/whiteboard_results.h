#pragma once
// What the tool receipts make of a whiteboard result: its summary label and the fire receipt's details.

#include <string>
#include <string_view>

#include "agent/core/round/receipt_details.h"
#include "agent/tools/whiteboard/whiteboard_result.h"

namespace quorvex::tools {

// "✓ Whiteboard delivered", or "✓ Whiteboard: " with the title (cut to 70 characters beside a scene count,
// else 90) and "· N scene(s)".
std::string whiteboard_summary_label(const WhiteboardResultBody& result);

// {"title", "sceneCount"} of the result (each when present) as wire arguments, under the canonical name.
ToolReceiptDetails whiteboard_receipt_details(const WhiteboardResultBody& result, std::string_view tool_name);

}  // namespace quorvex::tools
