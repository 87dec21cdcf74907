#pragma once
// The reply of the hosted whiteboard scene service, read from the body of its
// HTTP answer. Every field may be absent. The snake_case and camelCase
// spellings of the scene script and of the scene count are separate fields: a
// reply may carry either or both, and both values are kept; the whiteboard tool
// picks one.

#include <cstdint>
#include <optional>
#include <string_view>

#include "records/description.h"
#include "support/result.h"

namespace quorvex::records {

struct DrawScenesReply {
  bool ok = false;
  std::string error;
  std::optional<Json> scene_script;   // "scene_script": any JSON value; null leaves it empty
  std::optional<Json> scene_script_camel;  // "sceneScript"
  std::optional<Json> scene;
  std::optional<std::int64_t> scene_count;        // "scene_count": a whole number or null
  std::optional<std::int64_t> scene_count_camel;  // "sceneCount"
  std::optional<Json> assets;
  std::optional<Json> draw_plan;  // "drawPlan"
};
const RecordDescription<DrawScenesReply>& describe(Tag<DrawScenesReply>);

// The whole body as one record: only white space may follow it; errors end
// " at line L column C".
Result<DrawScenesReply> read_scene_script_reply(std::string_view body);

}  // namespace quorvex::records
