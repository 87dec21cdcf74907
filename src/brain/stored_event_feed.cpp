#include "brain/stored_event_feed.h"

namespace quorvex::brain {

std::vector<Json> tool_event_feed_item(const Json& event, std::string_view /*fallback_created_at*/) {
  return {event};
}

void lift_event_label_fields(Json& /*event*/) {}

}  // namespace quorvex::brain
