#pragma once
// Answering a command that changed the chat lanes only once the change is in the bindings file.
//
//   respond_once_lanes_saved(call, host.lanes(), Result<OrderedJson>(view));
//
// A failed outcome is answered at once. A successful one is written to its answer text now (so
// the answer shows the state the command left) and sent when the write that carries every lane
// change made so far has finished; when that write fails, the call fails with its error instead
// (the change stays in effect in memory, and the next write that succeeds saves it). With
// nothing left unsaved the answer goes at once. The handler returns before a pending answer is
// sent: the write runs on the blocking pool and the answer goes from there.

#include <string>
#include <utility>

#include "commands/core/respond.h"
#include "lanes/chat_lane_state.h"
#include "shell/invoke_call.h"
#include "support/result.h"

namespace quorvex::commands {

// Sends `text` (a success's JSON text) once the lanes are saved, or the save's error.
void resolve_once_lanes_saved(shell::Responder responder, lanes::ChatLaneState& lanes, std::string text);

template <class T>
void respond_once_lanes_saved(shell::InvokeCall& call, lanes::ChatLaneState& lanes,
                              const Result<T>& outcome) {
  if (!outcome.ok()) {
    call.responder.reject_message(outcome.error());
    return;
  }
  Result<std::string> text = command_result_text(outcome.value());
  if (!text.ok()) {
    call.responder.reject_message(text.error());
    return;
  }
  resolve_once_lanes_saved(call.responder, lanes, std::move(text).value());
}

void respond_once_lanes_saved(shell::InvokeCall& call, lanes::ChatLaneState& lanes, const Status& outcome);

}  // namespace quorvex::commands
