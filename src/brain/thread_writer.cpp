#include "brain/thread_writer.h"

namespace quorvex::brain {

Status write_thread_row(store::Connection&, const Json&) { return Err("write_thread_row is not available yet"); }

Status replace_thread_turns(store::Connection&, std::string_view, const Json*) {
  return Err("replace_thread_turns is not available yet");
}

Json model_call_traces_to_write(store::Connection&, const Json&) { return Json::array(); }

Status write_turn(store::Connection&, std::string_view, const std::string&, std::int64_t, const Json&, const Json&) {
  return Err("write_turn is not available yet");
}

}  // namespace quorvex::brain
