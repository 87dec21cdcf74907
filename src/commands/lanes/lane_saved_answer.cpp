#include "commands/lanes/lane_saved_answer.h"

namespace quorvex::commands {

void resolve_once_lanes_saved(shell::Responder responder, lanes::ChatLaneState& lanes, std::string text) {
  lanes.saves.when_saved([responder = std::move(responder), text = std::move(text)](Status saved) mutable {
    if (saved.ok()) {
      responder.resolve_json_text(std::move(text));
    } else {
      responder.reject_message(saved.error());
    }
  });
}

void respond_once_lanes_saved(shell::InvokeCall& call, lanes::ChatLaneState& lanes, const Status& outcome) {
  if (!outcome.ok()) {
    call.responder.reject_message(outcome.error());
    return;
  }
  resolve_once_lanes_saved(call.responder, lanes, "null");
}

}  // namespace quorvex::commands
