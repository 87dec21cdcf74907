#pragma once
// What the supervision of one terminal.run call works with: the call, the command and folder it
// finally ran, and the means to run more and ask the model (the chat's runner, the round's side
// calls, the runtime whose blocking pool reads the file system). Lives for the call.

#include <optional>
#include <string>

#include "agent/chat_terminal/runs/terminal_runner.h"
#include "agent/side_call_context/side_call_context.h"
#include "runtime/runtime.h"

namespace quorvex::tools {

// The call as it finally runs.
struct TerminalRunContext {
  std::string call_id;
  std::string final_command;
  std::optional<std::string> final_folder;  // always present for a run the arm started
  std::optional<std::string> bound_folder;  // the chat's bound folder as the arm got it
};

// The means of a call's supervision, borrowed from the arm.
struct TerminalSupervision {
  runtime::Runtime& runtime;
  tools::TerminalRunner& runner;
  const tools::SideCallContext& side;
};

}  // namespace quorvex::tools
