#include "agent/dispatch/arms/browser_arm.h"

#include "agent/dispatch/arms/unbuilt_arm.h"

namespace quorvex::dispatch {

runtime::Task<void> execute_browser_action(ToolRound&, const tools::ToolCall& call,
                                           tools::ToolRoundOutput& output) {
  push_unbuilt_arm(call, output);
  co_return;
}

}  // namespace quorvex::dispatch
