#pragma once
// Keeping a turn's CURRENT VERSIONS true: before each request every file of the deposit is checked against
// the workspace by content fingerprint, and the files that changed are read again.

#include <optional>
#include <string>
#include <string_view>

#include "lanes/chat_lane_host.h"
#include "support/json.h"
#include "agent/tools/shared/workspace/workspace_tool_services.h"

namespace quorvex::turn {

// A non-blank trimmed fingerprint that is not the short form "c_" followed only by ASCII letters and digits
// (such a fingerprint names no length and is not trusted).
bool is_usable_content_fingerprint(std::string_view fingerprint);

// The deposited fingerprint of each named path (the first entry of the path that yields a usable one: its
// own, else its first block's) is compared with the file's fingerprint on disk now; changed paths (and
// paths without a usable fingerprint) are read again through the workspace read and deposited afresh,
// unchanged ones keep their entries. A failed read keeps only the unchanged entries. A deposit left naming
// no path becomes absent. Nothing happens without a named path or a chat binding. Blocking.
void resync_current_versions(const tools::WorkspaceToolServices& services, lanes::ChatLaneHost& lanes,
                             const std::string& chat_id, std::optional<Json>& deposit);

}  // namespace quorvex::turn
