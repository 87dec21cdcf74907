#include "records/lane_id.h"

#include "records/record_json.h"

namespace quorvex::records {
namespace {

const RecordDescription<LaneChat>& lane_chat_fields() {
  static const auto description = RecordDescription<LaneChat>("LaneChat")
                                      .as_variant_of("LaneId", "Chat")
                                      .required("chatId", &LaneChat::chat_id);
  return description;
}

}  // namespace

const TaggedEnumDescription<LaneId>& describe(Tag<LaneId>) {
  static const auto description = TaggedEnumDescription<LaneId>("LaneId", "kind").variant("chat", lane_chat_fields());
  return description;
}

Result<LaneId> read_lane_id(const Json& value) { return read_from_value<LaneId>(value); }

}  // namespace quorvex::records
