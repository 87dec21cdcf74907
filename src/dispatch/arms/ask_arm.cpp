#include "dispatch/arms/ask_arm.h"

#include "dispatch/arms/unbuilt_arm.h"

namespace quorvex::dispatch {

runtime::Task<void> ask_user_question(ToolRound&, const tools::ToolCall& call, tools::ToolRoundOutput& output) {
  push_unbuilt_arm(call, output);
  co_return;
}

}  // namespace quorvex::dispatch
