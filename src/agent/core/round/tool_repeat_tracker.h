#pragma once
// Notices when the model sends the same tool call again and again. The turn's
// tool dispatcher notes every call; the dispatcher and the repeated-request
// answer read back how often the last request came in a row and the last
// terminal command.

#include <cstdint>
#include <optional>
#include <string>

#include "agent/core/tool_call.h"

namespace quorvex::tools {

struct ToolRepeatTracker {
  std::optional<std::string> last_signature;  // compute_tool_call_signature of the last noted call
  std::optional<std::string> last_command;    // the command text of the last noted run (a terminal run's)
  std::uint32_t repeat_count = 0;             // times in a row the last signature came (1 for a new one)
};

// Counts the call as a repeat of the last one when their signatures are equal byte for byte
// (saturating), else starts a new run of 1; a call of a tool whose declaration names its command
// argument (a terminal run's `command`) replaces the last command when that argument is a text.
void note_tool_call_repeat(ToolRepeatTracker& tracker, const ToolCall& call);

}  // namespace quorvex::tools
