#pragma once
// What the tool receipts make of a whiteboard result: its summary label and the fire receipt's details.

#include <string>
#include <string_view>

#include "support/json.h"
#include "agent/core/round/receipt_details.h"

namespace quorvex::tools {

// "✓ Whiteboard delivered", or "✓ Whiteboard: " with the title (cut to 70 characters beside a scene count,
// else 90) and "· N scene(s)".
std::string whiteboard_summary_label(const Json& result);

// {"title", "sceneCount"} of the result (each when present) as wire arguments, under the canonical name.
ToolReceiptDetails whiteboard_receipt_details(const Json& result, std::string_view tool_name);

}  // namespace quorvex::tools
