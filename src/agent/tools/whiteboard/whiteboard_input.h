#pragma once
// The arguments the model gives the whiteboard tool: 1 to 8 scenes, each a description of what to draw
// with an optional order, hero caption, caption placement and mode; and a `title`, which the model is
// not offered, read by a record of its own. The scene's description yields the schema the model is
// offered, and the scenes are written from it to the scene service.
//
// A scene's optional parts are read loosely, as they always were (a part that is not valid is dropped);
// the scene list is checked after reading, and its first bad scene decides the error text.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "records/description.h"
#include "support/json.h"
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

// The spelling of the arguments the model is not offered.
struct WhiteboardTitle {
  std::string title;
};
const records::RecordDescription<WhiteboardTitle>& describe(records::Tag<WhiteboardTitle>);

WhiteboardInput read_whiteboard_input(const Json& arguments);

// The scenes to draw: 1 to 8, each an object with a scene; else the error of the first bad one
// ("user.explain_with_whiteboard requires 1-8 scenes.", "... scene <n> must be an object." or
// "... scene <n> requires scene.").
Result<std::vector<WhiteboardScene>> checked_whiteboard_scenes(const WhiteboardInput& input);

// The scenes' list, each scene with the parts it holds; and {"scenes": <that list>}, the draw plan.
Json whiteboard_scene_list_json(const std::vector<WhiteboardScene>& scenes);
Json whiteboard_scenes_json(const std::vector<WhiteboardScene>& scenes);

}  // namespace quorvex::tools

namespace quorvex::records {

// An order is written as its number and offered as an integer 1..8.
template <>
struct Codec<tools::SceneOrder> {
  static void write(JsonWriter& writer, const tools::SceneOrder& order) { writer.unsigned_integer(order.number); }
  static Json to_value(const tools::SceneOrder& order) { return order.number; }
};
template <>
struct ValueSchema<tools::SceneOrder> {
  static Json schema();
};

}  // namespace quorvex::records
