#include "dispatch/arms/terminal_control_arm.h"

#include "dispatch/arms/unbuilt_arm.h"

namespace quorvex::dispatch {

runtime::Task<void> execute_terminal_control(ToolRound&, const tools::ToolCall& call,
                                             tools::ToolRoundOutput& output) {
  push_unbuilt_arm(call, output);
  co_return;
}

}  // namespace quorvex::dispatch
