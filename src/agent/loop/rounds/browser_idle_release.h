#pragma once
// The release of a chat's idle browser tab: the working tab stays open while the agent keeps using
// the browser, and is closed (its page memory dropped) at the second tool call in a row that is
// not a browser call, counted across rounds and turns, or at the end of the second completed turn
// in a row that used no browser tool.

#include <string>
#include <vector>

#include "runtime/runtime.h"
#include "agent/core/tool_call.h"
#include "agent/loop/state/host_turn_services.h"

namespace quorvex::host_turn {

// After a tool round: each call in order resets the chat's idle count (a browser tool) or counts one
// idle call, releasing the tab when that was the second in a row.
runtime::Task<void> count_idle_browser_calls(const HostTurnServices& services, std::string chat_id,
                                             const std::vector<tools::ToolCall>& calls);

// When a turn completes: one idle turn counted unless the turn used the browser; the tab is
// released at the second in a row.
runtime::Task<void> count_idle_browser_turn(const HostTurnServices& services, std::string chat_id,
                                            bool browser_used);

}  // namespace quorvex::host_turn
