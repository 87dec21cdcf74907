#include "dispatch/arms/mutation_arm.h"

#include "dispatch/arms/unbuilt_arm.h"

namespace quorvex::dispatch {

runtime::Task<void> apply_mutation_with_approval(ToolRound&, std::span<const tools::ToolCall> batch,
                                                 tools::ToolRoundOutput& output) {
  for (const tools::ToolCall& call : batch) push_unbuilt_arm(call, output);
  co_return;
}

}  // namespace quorvex::dispatch
