#include "agent/tools/whiteboard/whiteboard_scene_script.h"

#include "records/open_record_schema.h"

namespace quorvex::tools {

const records::RecordDescription<WhiteboardSceneAction>& describe(records::Tag<WhiteboardSceneAction>) {
  using R = WhiteboardSceneAction;
  static const auto description = records::RecordDescription<R>("WhiteboardSceneAction")
                                      .optional("kind", &R::kind)
                                      .optional("id", &R::id)
                                      .optional("at", &R::at)
                                      .optional("svg", &R::svg)
                                      .optional("width", &R::width)
                                      .optional("height", &R::height)
                                      .optional("text", &R::text)
                                      .optional("sceneId", &R::scene_id)
                                      .optional("scene_id", &R::scene_id_snake)
                                      .optional("placement", &R::placement)
                                      .optional("captionPlacement", &R::caption_placement);
  return description;
}

const records::RecordDescription<WhiteboardSceneScript>& describe(records::Tag<WhiteboardSceneScript>) {
  using R = WhiteboardSceneScript;
  static const auto description =
      records::RecordDescription<R>("WhiteboardSceneScript")
          .optional("actions", &R::actions)
          .offered_as<std::vector<records::OpenRecord<WhiteboardSceneAction>>>();
  return description;
}

}  // namespace quorvex::tools
