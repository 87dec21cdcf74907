#include "agent/tools/whiteboard/whiteboard_result_body.h"

#include <utility>

#include "records/whole_number.h"
#include "agent/core/arguments/tool_input.h"
#include "records/record_json.h"

namespace quorvex::tools {
namespace {

records::ReadStatus read_scene_count(records::Deserializer& from, std::optional<std::int64_t>& out) {
  if (records::ReadStatus status = records::read_whole_number_or_none(from, out); !status.ok()) return status;
  if (out && *out < 1) out.reset();
  return {};
}

records::ReadStatus read_any_list(records::Deserializer& from, std::optional<std::vector<Json>>& out) {
  Json value;
  if (records::ReadStatus status = from.any(value); !status.ok()) return status;
  out.reset();
  if (value.is_array()) out = std::vector<Json>(value.begin(), value.end());
  return {};
}

}  // namespace

const records::RecordDescription<WhiteboardResultBody>& describe(records::Tag<WhiteboardResultBody>) {
  using R = WhiteboardResultBody;
  using records::Presence;
  static const auto description =
      records::RecordDescription<R>("WhiteboardResultBody")
          .field("title", &R::title, Presence::kDefaulted, read_trimmed_text_or_empty)
          .omit_when_empty()
          .field("sceneCount", &R::scene_count, Presence::kDefaulted, read_scene_count)
          .omit_when_absent()
          .field("scenes", &R::scenes, Presence::kDefaulted, read_any_list)
          .omit_when_absent()
          .field("content", &R::content, Presence::kDefaulted, read_text_or_empty)
          .omit_when_empty()
          .field("error", &R::error, Presence::kDefaulted, read_text_or_none)
          .omit_when_absent();
  return description;
}

}  // namespace quorvex::tools
