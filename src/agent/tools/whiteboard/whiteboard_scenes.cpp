#include "agent/tools/whiteboard/whiteboard_scenes.h"

#include "agent/core/result_outcome.h"
#include "brain/tool_result_summaries.h"
#include "support/text.h"
#include "agent/core/arguments/tool_input.h"
#include "agent/core/tool_result.h"
#include "agent/tools/whiteboard/whiteboard_result_body.h"
#include "records/record_json.h"

namespace quorvex::tools {
ToolResult whiteboard_tool_result(const ToolCall& call, const WhiteboardOutcome& outcome) {
  WhiteboardResultBody body;
  if (outcome.title) body.title = trimmed(*outcome.title);
  if (outcome.scene_count > 0) body.scene_count = static_cast<std::int64_t>(outcome.scene_count);
  if (outcome.scenes) {
    std::vector<Json> summaries;
    std::size_t position = 0;
    for (const WhiteboardScene& scene : *outcome.scenes) {
      if (auto summary = brain::summarize_whiteboard_scene(position, records::to_json_value(scene))) {
        summaries.push_back(std::move(*summary));
      }
      ++position;
    }
    if (!summaries.empty()) body.scenes = std::move(summaries);
  }
  body.content = outcome.content;
  body.error = outcome.error;
  ToolResult result = tool_result_head(call, "whiteboard");
  result.body = records::to_json_value(body);
  const ResultOutcome kept{.error = trimmed(body.error.value_or(std::string())), .content = trimmed(body.content)};
  result.answer = make_tool_answer(std::move(body), kept);
  return result;
}

bool is_image_safety_block(std::string_view error) {
  return error.find("IMAGE_SAFETY") != std::string_view::npos ||
         ascii_lower(error).find("gemini blocked the request") != std::string::npos;
}

}  // namespace quorvex::tools
