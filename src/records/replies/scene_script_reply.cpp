#include "records/replies/scene_script_reply.h"

#include "records/record_json.h"

namespace quorvex::records {

const RecordDescription<DrawScenesReply>& describe(Tag<DrawScenesReply>) {
  static const auto description = RecordDescription<DrawScenesReply>("DrawScenesReply")
                                      .defaulted("ok", &DrawScenesReply::ok)
                                      .defaulted("error", &DrawScenesReply::error)
                                      .defaulted("scene_script", &DrawScenesReply::scene_script)
                                      .defaulted("sceneScript", &DrawScenesReply::scene_script_camel)
                                      .defaulted("scene", &DrawScenesReply::scene)
                                      .defaulted("scene_count", &DrawScenesReply::scene_count)
                                      .defaulted("sceneCount", &DrawScenesReply::scene_count_camel)
                                      .defaulted("assets", &DrawScenesReply::assets)
                                      .defaulted("drawPlan", &DrawScenesReply::draw_plan);
  return description;
}

Result<DrawScenesReply> read_scene_script_reply(std::string_view body) {
  return read_from_text<DrawScenesReply>(body);
}

}  // namespace quorvex::records
