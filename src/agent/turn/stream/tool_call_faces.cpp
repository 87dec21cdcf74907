#include "agent/turn/stream/tool_call_faces.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "records/member_readers.h"
#include "support/text.h"
#include "agent/core/agent_tool_registry.h"
#include "agent/turn/stream/stream_feed_head.h"

namespace quorvex::turn {

namespace {

constexpr std::array<std::string_view, 3> kFileEditTools = {"files_create_new", "files_make_edits",
                                                            "files_prepend_or_append_to_exact_match_text"};

void merge_into(Json& stored, const Json& record) {
  auto stored_delta = stored.find("delta");
  if (stored_delta == stored.end() || !stored_delta->is_object()) {
    stored = record;
    return;
  }
  const Json& delta = record.at("delta");
  if (auto name = records::non_blank_string_member(delta, "name")) (*stored_delta)["name"] = *name;
  for (const char* key : {"arguments", "args"}) {
    if (auto piece = delta.find(key); piece != delta.end()) merge_delta_field(*stored_delta, key, *piece);
  }
  if (auto index = delta.find("index"); index != delta.end()) (*stored_delta)["index"] = *index;
}

bool is_file_edit_tool(const std::string& name) {
  const std::string wire = tools::canonical_tool_wire_name(name).value_or(name);
  return std::find(kFileEditTools.begin(), kFileEditTools.end(), wire) != kFileEditTools.end();
}

}  // namespace

void ingest_tool_call_delta(FacePaintState& faces, Json record) {
  if (!record.is_object()) return;
  auto delta = record.find("delta");
  if (delta == record.end() || !delta->is_object()) return;
  std::optional<std::string> id = records::non_blank_string_member(*delta, "id");
  if (!id) return;

  note_tool_call_change(faces, *id);
  auto stored = faces.records_by_id.find(*id);
  if (stored == faces.records_by_id.end()) {
    faces.pending_call_ids.push_back(*id);
    faces.records_by_id.emplace(*id, std::move(record));
    return;
  }
  merge_into(stored->second, record);
}

std::vector<Json> drain_tool_call_faces(StreamFeedHead& head) {
  std::vector<Json> records = paint_pending_tool_faces(head.faces);
  for (const Json& record : records) {
    auto delta = record.find("delta");
    if (delta == record.end() || !delta->is_object()) continue;
    auto face = delta->find("face");
    if (face == delta->end() || !face->is_object()) continue;
    const std::optional<std::string> id = records::non_blank_string_member(*face, "id");
    const std::string name = records::non_blank_string_member(*face, "name").value_or(std::string());
    head.current_file_edit_call = id && is_file_edit_tool(name) ? id : std::nullopt;
    if (id && std::find(head.painted_face_ids.begin(), head.painted_face_ids.end(), *id) ==
                  head.painted_face_ids.end()) {
      head.painted_face_ids.push_back(*id);
    }
  }
  return records;
}

}  // namespace quorvex::turn
