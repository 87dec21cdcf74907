#pragma once
// The analysis tool: the chat's main folder analysed by the maker's analysis service, its
// blueprints deposited in the workspace (`_glimmerod_blueprints`). The call runs under a child of
// the turn's token, filed so the window can stop this one call; the token mint (with the turn's
// maker-service sign-in) and the analysis both end with "cancelled" when it fires. A service
// without an address answers that it is not configured before anything is sent. The done receipt
// names the overview and index, the count of per-file reports and one job for the overview; every
// failure (lane host missing, folder missing, service or transport error, stop) is the call's
// analysis result with `error` and an error receipt with the same text.

#include "agent/core/round/tool_round.h"
#include "runtime/runtime.h"
#include "agent/core/round/tool_round_output.h"
#include "agent/core/tool_call.h"

namespace quorvex::dispatch {

runtime::Task<void> run_glimmerod_analyze(tools::ToolRound& round, const tools::ToolCall& call,
                                          tools::ToolRoundOutput& output);

}  // namespace quorvex::dispatch
