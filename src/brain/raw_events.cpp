#include "brain/raw_events.h"

namespace quorvex::brain {

Status insert_turn_raw_events(store::Connection&, std::string_view, std::string_view, const Json*) {
  return Err{"not implemented"};
}
Status delete_turn_raw_events(store::Connection&, std::string_view) { return Err{"not implemented"}; }
Result<Json> remove_message_from_turns(const Json&, std::string_view) { return Err{"not implemented"}; }
void carry_event_label_and_wire_kind(const Json&, Json&) {}
bool event_matches_message_id(const Json&, std::string_view) { return false; }

}  // namespace quorvex::brain
