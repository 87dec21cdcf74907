#pragma once
// The CURRENT VERSIONS sections a read or edit result carries for its files.

#include <optional>
#include <string>

#include "agent/core/tool_result.h"
#include "support/json.h"

namespace quorvex::tools::wire {

// The CURRENT VERSIONS sections of the result's blocks: "deferredDepositBlocks" when a non-empty array,
// else "depositBlocks" when a non-empty array, else "resultFileBlocks"; none when nothing renders.
std::optional<std::string> collect_deposit_blocks(const Json& result);
// The same of a tool result, its deferred blocks those the round gave it (result_deferred_blocks), its
// hand-off's blocks those it was read in with (result_handoff_blocks) and its written files' blocks those
// of its confirmation (result_file_blocks).
std::optional<std::string> collect_result_deposit_blocks(const ToolResult& result);

}  // namespace quorvex::tools::wire
