#pragma once
// File mutations of a round, one call after the other: an edit of files that exist waits for the
// user's approval at the turn's window ("host_turn_file_edit_approval" {operationId, toolId,
// toolName, paths, targetCount}, answered {ok, approved}), unless the turn runs for the Roduzazed;
// a create is never asked for. An approved (or unasked) call is applied and its writes recorded in
// the mutation ledger of each folder written, so the window can undo them. A file created or edited
// by an earlier call of the batch counts as seated for the later ones. The results and receipts
// (with the mutation flight face) are appended only once every call of the batch has its outcome.

#include <span>

#include "agent/core/round/tool_round.h"
#include "runtime/runtime.h"
#include "agent/core/round/tool_round_output.h"
#include "agent/core/tool_call.h"

namespace quorvex::dispatch {

inline constexpr const char* kFileEditApprovalKind = "host_turn_file_edit_approval";
inline constexpr const char* kUserDeclinedFileEdit = "User declined this file edit.";

// Appends exactly one result and one receipt per call of the batch, in batch order.
runtime::Task<void> apply_mutation_with_approval(tools::ToolRound& round, std::span<const tools::ToolCall> batch,
                                                 tools::ToolRoundOutput& output);

}  // namespace quorvex::dispatch
