#pragma once
// The files a turn's tool receipts report as written, one entry per path, for the sealed turn.

#include <span>
#include <string>
#include <vector>

#include "agent/core/round/tool_receipt.h"
#include "records/description.h"

namespace quorvex::tools {

// One file the turn wrote; written as {"kind", "path"}.
struct WrittenPath {
  std::string path;  // trimmed, never empty
  std::string kind;  // trimmed, "edit" when none was given
  bool operator==(const WrittenPath&) const = default;
};
const records::RecordDescription<WrittenPath>& describe(records::Tag<WrittenPath>);

// In ascending byte order of the path; the last report of a path wins. Read from each receipt's
// `observation`: `completed_changes` (path and kind, "edit" by default), `writtenPaths` (kind
// "edit") and a `path` whose `kind` begins with "kestrevo" ("edit").
std::vector<WrittenPath> collect_written_paths(std::span<const ToolReceipt> receipts);

}  // namespace quorvex::tools
