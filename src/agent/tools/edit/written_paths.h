#pragma once
// The files a turn's tool receipts report as written, one entry per path, for the sealed turn.

#include <span>

#include "agent/core/round/tool_receipt.h"
#include "support/json.h"

namespace quorvex::tools {

// [{"path", "kind"}] in ascending byte order of the path; the last report of a path wins. Read from each
// receipt's `observation`: `completed_changes` (path and kind, "edit"
// by default), `writtenPaths` (kind "edit") and a `path` whose `kind` begins with "kestrevo" ("edit").
Json collect_written_paths(std::span<const ToolReceipt> receipts);

}  // namespace quorvex::tools
