#pragma once
// A tool arm's request to the turn's window (an edit approval, a question to the user): raised as
// a host-turn request of the given kind with the host's request time-out, and awaited together
// with the turn's token. The payload reaches the window as the request's body; the turn's
// windowLabel, threadId, chatId and turnId are added to it where it lacks them, so the request
// finds the turn's window and its pending entry names the turn.

#include <optional>
#include <string_view>
#include <vector>

#include "agent/core/round/tool_round.h"
#include "runtime/runtime.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::tools {

// The window's reply or the request's error text (turn/host_turn_request.h); none when the turn was
// stopped first. An app without events or windows fails as a window that is not open. Before the request
// is raised the turn keeps its round with `cards` (the arm's calls up to the asking one, that one last):
// what is left of them should the app be killed while the user has not answered.
runtime::Task<std::optional<Result<Json>>> request_from_turn_window(ToolRound& round, std::string_view kind,
                                                                     Json payload, std::vector<ToolReceipt> cards);

}  // namespace quorvex::tools
