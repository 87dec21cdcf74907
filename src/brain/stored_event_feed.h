#pragma once
// Stored events as the thread load hands them back: label fields lifted from
// the event's metadata, and runtime tool events of older turn seals expanded
// into a tool-call event and, once finished, a tool-result event.

#include <string_view>
#include <vector>

#include "support/json.h"

namespace quorvex::brain {

// Events of type "system", "message", "tool_call" and "tool_result" come back
// unchanged (a "message" without a role but with a name excepted); any other
// event becomes a tool call, followed by a tool result when it finished. Such
// an event without a non-blank `id` or `toolCallId` gives no item.
std::vector<Json> tool_event_feed_item(const Json& event, std::string_view fallback_created_at);

// Copies the trimmed non-blank `label` and `wireKind` strings of the event's
// `metadata` to the event when it has no non-blank string of its own there.
void lift_event_label_fields(Json& event);

}  // namespace quorvex::brain
