#include "brain/model_call_traces.h"

namespace quorvex::brain {

Status replace_turn_model_call_traces(store::Connection&, std::string_view, const Json*) {
  return Err{"not implemented"};
}
Json load_turn_model_call_traces(store::Connection&, std::string_view) { return Json::array(); }

}  // namespace quorvex::brain
