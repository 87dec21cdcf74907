#pragma once
// After a tool round: the files the round's results ask for ("inspectPaths") and the files its mutations
// changed are read once into CURRENT VERSIONS; the chat's deposit takes the read blocks, and each asking
// result learns which seats it got and which blocks are deferred to the deposit for it.

#include <optional>
#include <string>
#include <vector>

#include "agent/core/tool_result.h"
#include "agent/current_versions/workspace_paths_read.h"
#include "lanes/chat_lane_host.h"
#include "records/current_versions_deposit.h"
#include "support/json.h"

namespace quorvex::tools::wire {

// What the inspection needs to reach the chat's workspace.
struct InspectContext {
  WorkspacePathsRead read;
  lanes::ChatLaneHost& lanes;
  std::string chat_id;
};

// Reads a round's inspect paths and changed paths in one inspection, skipping what `snapshot` (the
// deposit's coverage) holds whole unless `keep_deposit`. On success the prepared blocks go into the deposit
// (made when absent; not with `keep_deposit`), the round's mutation results get the line counts and fresh
// blocks of the files they wrote (attach_confirmation_write_facts), a deposit left naming no
// path becomes absent, and the asking results get their seats and deferred blocks (never those of a changed
// file). When the inspection fails the deposit forgets the changed files and every asking result gets
// "failed" seats. Blocking.
void emit_inspect_seats(const InspectContext& context, std::vector<ToolResult>& results,
                        std::optional<records::CurrentVersionsDeposit>& deposit, const std::optional<Json>& snapshot,
                        bool keep_deposit);

}  // namespace quorvex::tools::wire
