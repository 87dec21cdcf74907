#include "dispatch/arms/web_research_arm.h"

#include "dispatch/arms/unbuilt_arm.h"

namespace quorvex::dispatch {

runtime::Task<void> run_web_research(ToolRound&, const tools::ToolCall& call, tools::ToolRoundOutput& output) {
  push_unbuilt_arm(call, output);
  co_return;
}

}  // namespace quorvex::dispatch
