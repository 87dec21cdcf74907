#pragma once
// LaneId names one chat lane: an enumeration tagged inside the object by "kind", with the single
// variant "chat" carrying `chatId`. Written {"kind":"chat","chatId":"<id>"}; read from that object
// (keys in any order, other keys skipped) or from the array ["chat", "<id>"].

#include <string>
#include <variant>

#include "records/description.h"
#include "support/result.h"

namespace quorvex::records {

// The data of the variant `Chat`.
struct LaneChat {
  std::string chat_id;
};

using LaneId = std::variant<LaneChat>;
const TaggedEnumDescription<LaneId>& describe(Tag<LaneId>);

Result<LaneId> read_lane_id(const Json& value);

}  // namespace quorvex::records
