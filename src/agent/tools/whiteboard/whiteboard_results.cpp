#include "agent/tools/whiteboard/whiteboard_results.h"

#include <cstdint>
#include <optional>

#include "support/text.h"
#include "support/text_clip.h"

namespace quorvex::tools {
namespace {

constexpr std::size_t kTitleBesideScenesChars = 70;
constexpr std::size_t kTitleAloneChars = 90;

// `sceneCount` when it is a whole number of at least 1, else the length of `scenes`, else none.
std::optional<std::int64_t> scene_count(const WhiteboardResultBody& result) {
  if (result.scene_count) return result.scene_count;
  if (result.scenes) return static_cast<std::int64_t>(result.scenes->size());
  return std::nullopt;
}

}  // namespace

std::string whiteboard_summary_label(const WhiteboardResultBody& result) {
  const std::string& title = result.title;
  const std::optional<std::int64_t> count = scene_count(result);
  std::string scenes;
  if (count && *count == 1) scenes = "1 scene";
  if (count && *count >= 2) scenes = std::to_string(*count) + " scenes";

  if (title.empty() && scenes.empty()) return "✓ Whiteboard delivered";
  if (title.empty()) return "✓ Whiteboard: " + scenes;
  if (!scenes.empty())
    return "✓ Whiteboard: " + truncate_chars(title, kTitleBesideScenesChars) + " · " + scenes;
  return "✓ Whiteboard: " + truncate_chars(title, kTitleAloneChars);
}

}  // namespace quorvex::tools
