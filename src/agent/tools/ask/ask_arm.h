#pragma once
// Asking the user: in a turn from a window the questions go to the turn's window as a host-turn
// request ("host_turn_ask": the turn's request metadata with questions, toolId and toolName; answered
// {ok, answers, error}) and the answers come back as the tool result; the receipt keeps them
// structured. In a turn the Roduzazed runs (its policy has the orchestrator answer its questions) nobody is
// at the window: the questions are posed to the Roduzazed as text, and the round seals the turn with
// that text as the answer to the user.

#include <span>

#include <optional>
#include <string>

#include "agent/core/round/tool_round.h"
#include "agent/core/round/tool_round_output.h"
#include "agent/core/tool_call.h"
#include "agent/tools/ask/ask_input.h"
#include "runtime/runtime.h"

namespace quorvex::tools {

inline constexpr const char* kAskKind = "host_turn_ask";

runtime::Task<void> ask_user_question(tools::ToolRound& round, const tools::ToolCall& call, tools::ToolRoundOutput& output);

// The proxy path: the question text as the result, a receipt marked posed to the proxy, and the
// round's `seal_turn` and `architecture_owned_response` set (the turn's assistant content, when not
// blank, before the questions).
void pose_question_to_proxy(const AskInput& input, const std::optional<std::string>& assistant_content,
                            const tools::ToolCall& call, tools::ToolRoundOutput& output);

}  // namespace quorvex::tools
