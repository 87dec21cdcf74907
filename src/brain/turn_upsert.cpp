#include "brain/turn_upsert.h"

namespace quorvex::brain {

Status upsert_brain_turn(const std::filesystem::path&, std::string_view, const Json&) {
  return Err("upsert_turn is not available yet");
}

std::int64_t count_thread_turns(store::Connection&, std::string_view) { return 0; }

}  // namespace quorvex::brain
