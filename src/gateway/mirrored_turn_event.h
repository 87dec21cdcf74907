#pragma once
// What the remote device is sent of one host-turn action: the event "host_turn" {action, body}, the action as
// the window's turn sent it (trimmed) and its body unchanged (a feed record, a notice's body, a request).

#include <string>

#include "records/description.h"
#include "support/json.h"

namespace quorvex::gateway {

inline constexpr const char* kMirroredTurnEvent = "host_turn";

struct MirroredTurnEvent {
  std::string action;
  Json body;
};
const records::RecordDescription<MirroredTurnEvent>& describe(records::Tag<MirroredTurnEvent>);

// The event's payload as the device reads it.
Json mirrored_turn_event_json(const MirroredTurnEvent& event);

}  // namespace quorvex::gateway
