#pragma once
// The whiteboard tool's result: the tool result that reports every outcome back to the model, and the
// test that tells an image-safety refusal among the service's errors.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/result.h"
#include "agent/core/tool_call.h"
#include "agent/tools/whiteboard/whiteboard_input.h"
#include "agent/tools/whiteboard/whiteboard_limits.h"
#include "agent/core/tool_result.h"

namespace quorvex::tools {

// What the whiteboard call came to, as reported back to the model.
struct WhiteboardOutcome {
  std::optional<std::string> title;
  std::optional<std::vector<WhiteboardScene>> scenes;  // the checked scenes the call was made with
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
