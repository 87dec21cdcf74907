#include "gateway/mirrored_turn_event.h"

#include "records/record_json.h"

namespace quorvex::gateway {

const records::RecordDescription<MirroredTurnEvent>& describe(records::Tag<MirroredTurnEvent>) {
  using R = MirroredTurnEvent;
  static const auto description = records::RecordDescription<R>("MirroredTurnEvent")
                                      .required("action", &R::action)
                                      .required("body", &R::body);
  return description;
}

Json mirrored_turn_event_json(const MirroredTurnEvent& event) { return records::to_json_value(event); }

}  // namespace quorvex::gateway
