#pragma once
// Proof that a round's file mutations landed: for the changed files whose bodies were seated right after
// the round, the path and total line count, attached to the mutation results that changed them.

#include <span>
#include <string>
#include <vector>

#include "agent/core/round/file_seat.h"
#include "agent/core/tool_result.h"

namespace quorvex::tools {

// For each "mutation" result of a round whose changed files (changed_files.h) have a fact among the blocks the seats of
// the inspected paths sealed (taken seat by seat, in order), sets its confirmation (write_confirmation.h):
// the facts of those paths and copies of their blocks. A complete block's count wins over
// a partial one's. Nothing happens for an empty path list. Every path (inspected, completed, a block's) is
// compared in its normal relative form.
void attach_confirmation_write_facts(std::vector<ToolResult>& results, const std::vector<std::string>& inspected_paths,
                                     std::span<const wire::InspectSeat> seats);

}  // namespace quorvex::tools
