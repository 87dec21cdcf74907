#include "dispatch/arms/workspace_query_arm.h"

#include "dispatch/arms/unbuilt_arm.h"

namespace quorvex::dispatch {

runtime::Task<void> execute_inspect_tool(ToolRound&, std::span<const tools::ToolCall> calls,
                                         tools::ToolRoundOutput& output) {
  for (const tools::ToolCall& call : calls) push_unbuilt_arm(call, output);
  co_return;
}

}  // namespace quorvex::dispatch
