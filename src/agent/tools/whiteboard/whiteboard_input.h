#pragma once
// The arguments the model gives the whiteboard tool: 1 to 8 scenes, each a description of what to draw
// with an optional order, hero caption, caption placement and mode; and a `title`, which the model is
// not offered. The input's description, the scenes alone offered, yields the schema the model is
// offered, and the scenes are written from the scene's to the scene service.
//
// A scene's optional parts are read loosely, as they always were (a part that is not valid is dropped);
// the arguments are read with read_tool_input_or_empty; the scene list is checked after reading, and its
// first bad scene decides the error text.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "records/description.h"
#include "support/result.h"

namespace quorvex::tools {

enum class HeroCaptionPlacement { kBelow, kAbove, kLeft, kRight };
const records::EnumDescription<HeroCaptionPlacement>& describe(records::Tag<HeroCaptionPlacement>);

enum class SceneMode { kObject, kDiagram };
const records::EnumDescription<SceneMode>& describe(records::Tag<SceneMode>);

// A scene's place in the player: 1 to 8.
struct SceneOrder {
  std::uint64_t number = 1;
  bool operator==(const SceneOrder&) const = default;
};

struct WhiteboardScene {
  std::optional<SceneOrder> order;  // kept only when an integer 1..8
  std::string scene;                // trimmed; "" when none
  std::optional<std::string> hero_caption;  // trimmed, not blank
  std::optional<HeroCaptionPlacement> hero_caption_placement;
  std::optional<SceneMode> mode;
  bool operator==(const WhiteboardScene&) const = default;
};
const records::RecordDescription<WhiteboardScene>& describe(records::Tag<WhiteboardScene>);

// The scenes as listed: none when `scenes` is not a list; an item that is not an object is none.
struct WhiteboardInput {
  std::optional<std::vector<std::optional<WhiteboardScene>>> scenes;
  std::string title;  // trimmed; "" when none
  bool operator==(const WhiteboardInput&) const = default;
};
const records::RecordDescription<WhiteboardInput>& describe(records::Tag<WhiteboardInput>);

// The scenes to draw: 1 to 8, each an object with a scene; else the error of the first bad one
// ("user.explain_with_whiteboard requires 1-8 scenes.", "... scene <n> must be an object." or
// "... scene <n> requires scene.").
Result<std::vector<WhiteboardScene>> checked_whiteboard_scenes(const WhiteboardInput& input);

// The draw plan, {"scenes": [...]}: each scene written with the parts it holds.
struct WhiteboardScenePlan {
  std::vector<WhiteboardScene> scenes;
};
const records::RecordDescription<WhiteboardScenePlan>& describe(records::Tag<WhiteboardScenePlan>);

}  // namespace quorvex::tools
