#pragma once
// Taking in a wake's reply: tool calls written into the text recovered, the usage counted, calls of a
// request without tools dropped, the Gemini 3 continuity warning, and every transport call expanded
// into an executable action or an expand failure.

#include "agent/loop/state/host_turn_state.h"
#include "agent/turn/rounds/expanded_tool_call.h"

namespace quorvex::host_turn {

enum class IntakeBranch {
  TextOnly,         // a reply with text and no call: the turn closes
  ToolsHidden,      // the request offered no tools: the turn closes
  EmptyCompletion,  // neither text nor a call: the model is woken again
  EmptyExpansion,   // calls, none of which expanded: the model is woken again
  Execute,          // at least one call to run
};

struct Intake {
  IntakeBranch branch = IntakeBranch::TextOnly;
  turn::ToolCallExpansion expansion;
  std::size_t available_action_count = 0;
};

inline constexpr const char* kGeminiContinuityDetail =
    "Gemini 3 tool call arrived without reasoning_details/thought_signature (OpenRouter OpenAI-compat often "
    "strips these). Hard continuity will not dump thought prose as a substitute.";

Intake take_in_reply(HostTurnServices& services, HostTurnState& state, ProviderReply& reply);

}  // namespace quorvex::host_turn
