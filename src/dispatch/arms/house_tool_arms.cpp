#include "dispatch/arms/house_tool_arms.h"

#include "dispatch/arms/unbuilt_arm.h"

namespace quorvex::dispatch {

void run_skill_use(ToolRound&, const tools::ToolCall& call, tools::ToolRoundOutput& output) {
  push_unbuilt_arm(call, output);
}

void run_snippets(ToolRound&, const tools::ToolCall& call, tools::ToolRoundOutput& output) {
  push_unbuilt_arm(call, output);
}

}  // namespace quorvex::dispatch
