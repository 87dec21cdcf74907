#include "turn/stream/tool_call_faces.h"

#include <string>
#include <utility>

#include "support/text.h"

namespace quorvex::turn {

void ingest_tool_call_delta(FacePaintState& faces, Json record) {
  if (!record.is_object()) return;
  auto delta = record.find("delta");
  if (delta == record.end() || !delta->is_object()) return;
  auto id_member = delta->find("id");
  if (id_member == delta->end() || !id_member->is_string()) return;
  const std::string id = trimmed(id_member->get_ref<const std::string&>());
  if (id.empty()) return;

  faces.tool_call_changes = true;
  auto stored = faces.records_by_id.find(id);
  if (stored == faces.records_by_id.end()) {
    faces.pending_call_ids.push_back(id);
    faces.records_by_id.emplace(id, std::move(record));
    return;
  }
  stored->second = std::move(record);
}

}  // namespace quorvex::turn
