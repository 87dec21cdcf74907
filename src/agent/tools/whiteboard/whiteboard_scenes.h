#pragma once
// The whiteboard tool's scenes and result: which of the model's scenes go on to the scene service and in
// what form, the tool result that reports every outcome back to the model, and the test that tells an
// image-safety refusal among the service's errors.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "support/json.h"
#include "support/result.h"
#include "agent/core/tool_call.h"
#include "agent/tools/whiteboard/whiteboard_input.h"
#include "agent/tools/whiteboard/whiteboard_limits.h"
#include "agent/core/tool_result.h"

namespace quorvex::tools {

// {"scenes": [...]} from the call's arguments as whiteboard_input.h reads and checks them: 1 to 8
// objects, each with a non-blank "scene" (sent trimmed), and "order" (an integer 1..8), "heroCaption"
// (non-blank), "heroCaptionPlacement" ("left", "below", "above", "right") and "mode" ("diagram",
// "object") kept only when valid; every other key dropped. The first bad scene decides the error text.
Result<Json> parse_whiteboard_scenes(const Json& arguments);

// What the whiteboard call came to, as reported back to the model.
struct WhiteboardOutcome {
  std::optional<std::string> title;
  std::optional<Json> scenes;  // the scene list the call was made with
  std::size_t scene_count = 0;
  std::string content;
  std::optional<std::string> error;
};

// The result head of the call with wireKind "whiteboard", and "title" (trimmed, when not blank),
// "sceneCount" (above 0), "scenes" (the scene summaries, when any), "content" (not empty) and "error"
// (whenever given, even empty); absent keys are left out, never null.
ToolResult whiteboard_tool_result(const ToolCall& call, const WhiteboardOutcome& outcome);

// The text holds "IMAGE_SAFETY", or "gemini blocked the request" in any mix of ASCII cases.
bool is_image_safety_block(std::string_view error);

}  // namespace quorvex::tools
