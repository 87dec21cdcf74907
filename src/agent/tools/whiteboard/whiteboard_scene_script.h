#pragma once
// The scene script of a drawn whiteboard, as the hosted scene service wrote it and the observation passes it
// on unchanged: a list of actions in time order, of which the side panel's player takes the SVG scenes and
// their captions. The service's values are any JSON (the player checks each itself), and the script and its
// actions may carry keys named here by no one: the page's types show these keys and leave the rest open.
//
//   {"actions": [{"kind": "svgContainer", "id", "at", "svg", "width", "height"},
//                {"kind": "sceneCaption", "sceneId" | "scene_id", "text", "placement" | "captionPlacement"}, ...]}

#include <optional>
#include <vector>

#include "records/description.h"
#include "support/json.h"

namespace quorvex::tools {

struct WhiteboardSceneAction {
  std::optional<Json> kind;  // "svgContainer" or "sceneCaption"
  std::optional<Json> id;
  std::optional<Json> at;
  std::optional<Json> svg;
  std::optional<Json> width;
  std::optional<Json> height;
  std::optional<Json> text;
  std::optional<Json> scene_id;        // "sceneId"
  std::optional<Json> scene_id_snake;  // "scene_id"
  std::optional<Json> placement;
  std::optional<Json> caption_placement;  // "captionPlacement"
};
const records::RecordDescription<WhiteboardSceneAction>& describe(records::Tag<WhiteboardSceneAction>);

struct WhiteboardSceneScript {
  std::optional<std::vector<WhiteboardSceneAction>> actions;
};
// Its actions offered as open records.
const records::RecordDescription<WhiteboardSceneScript>& describe(records::Tag<WhiteboardSceneScript>);

}  // namespace quorvex::tools
