#include "agent/tools/whiteboard/whiteboard_scenes.h"

#include "brain/tool_result_summaries.h"
#include "records/member_readers.h"
#include "support/text.h"
#include "agent/core/tool_result.h"

namespace quorvex::tools {
namespace {

constexpr std::string_view kSceneCountError = "user.explain_with_whiteboard requires 1-8 scenes.";

bool is_scene_order(const Json& value) {
  if (value.is_number_unsigned()) return value.get<std::uint64_t>() >= 1 && value.get<std::uint64_t>() <= 8;
  if (value.is_number_integer()) return value.get<std::int64_t>() >= 1 && value.get<std::int64_t>() <= 8;
  return false;
}

std::string scene_error(std::size_t number, std::string_view what) {
  return "user.explain_with_whiteboard scene " + std::to_string(number) + std::string(what);
}

}  // namespace

Result<Json> parse_whiteboard_scenes(const Json& arguments) {
  const Json* scenes = nullptr;
  if (arguments.is_object()) {
    auto found = arguments.find("scenes");
    if (found != arguments.end()) scenes = &*found;
  }
  if (!scenes || !scenes->is_array() || scenes->empty() || scenes->size() > kMaxWhiteboardScenes) {
    return Err(std::string(kSceneCountError));
  }
  Json kept = Json::array();
  std::size_t number = 0;
  for (const Json& item : *scenes) {
    ++number;
    if (!item.is_object()) return Err(scene_error(number, " must be an object."));
    std::optional<std::string> text = records::trimmed_string_member(item, "scene");
    if (!text || text->empty()) return Err(scene_error(number, " requires scene."));
    Json scene = Json::object();
    scene["scene"] = *text;
    if (auto order = item.find("order"); order != item.end() && is_scene_order(*order)) scene["order"] = *order;
    if (auto caption = records::trimmed_string_member(item, "heroCaption"); caption && !caption->empty()) {
      scene["heroCaption"] = *caption;
    }
    if (auto placement = records::trimmed_string_member(item, "heroCaptionPlacement");
        placement && (*placement == "left" || *placement == "below" || *placement == "above" ||
                      *placement == "right")) {
      scene["heroCaptionPlacement"] = *placement;
    }
    if (auto mode = records::trimmed_string_member(item, "mode"); mode && (*mode == "diagram" || *mode == "object")) {
      scene["mode"] = *mode;
    }
    kept.push_back(std::move(scene));
  }
  return Json{{"scenes", std::move(kept)}};
}

ToolResult whiteboard_tool_result(const ToolCall& call, const WhiteboardOutcome& outcome) {
  ToolResult result = tool_result_head(call, "whiteboard");
  if (outcome.title) {
    std::string title = trimmed(*outcome.title);
    if (!title.empty()) result.body["title"] = std::move(title);
  }
  if (outcome.scene_count > 0) result.body["sceneCount"] = outcome.scene_count;
  if (outcome.scenes && outcome.scenes->is_array()) {
    Json summaries = Json::array();
    std::size_t position = 0;
    for (const Json& scene : *outcome.scenes) {
      if (auto summary = brain::summarize_whiteboard_scene(position, scene)) summaries.push_back(std::move(*summary));
      ++position;
    }
    if (!summaries.empty()) result.body["scenes"] = std::move(summaries);
  }
  if (!outcome.content.empty()) result.body["content"] = outcome.content;
  if (outcome.error) result.body["error"] = *outcome.error;
  return result;
}

bool is_image_safety_block(std::string_view error) {
  return error.find("IMAGE_SAFETY") != std::string_view::npos ||
         ascii_lower(error).find("gemini blocked the request") != std::string::npos;
}

}  // namespace quorvex::tools
