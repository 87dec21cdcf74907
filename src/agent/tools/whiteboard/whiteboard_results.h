#pragma once
// What the tool receipts make of a whiteboard result: its summary label.

#include <string>
#include <string_view>

#include "agent/tools/whiteboard/whiteboard_result_body.h"

namespace quorvex::tools {

// "✓ Whiteboard delivered", or "✓ Whiteboard: " with the title (cut to 70 characters beside a scene count,
// else 90) and "· N scene(s)".
std::string whiteboard_summary_label(const WhiteboardResultBody& result);

}  // namespace quorvex::tools
