#pragma once
// Keeping a turn's CURRENT VERSIONS true to the disk: before each request every file of the deposit is
// checked against the workspace by content fingerprint, and the files that changed since they were
// deposited (an edit outside the app, the agent's own terminal command) are read again. A file that is
// gone loses its entry, so the model is never told a stale body is the truth.

#include <string>
#include <string_view>

#include "agent/current_versions/workspace_paths_read.h"
#include "lanes/chat_lane_host.h"
#include "records/current_versions_deposit.h"

namespace quorvex::turn {

// A non-blank trimmed fingerprint that is not the short form "c_" followed only by ASCII letters and digits
// (such a fingerprint names no length and is not trusted).
bool is_usable_content_fingerprint(std::string_view fingerprint);

// The deposited fingerprint of each named path (the first entry of the path that yields a usable one: its
// own, else its first block's) is compared with the file's fingerprint on disk now; changed paths (and
// paths without a usable fingerprint) are read again and deposited afresh, unchanged ones keep their
// entries. A changed path the read gives no body for (a deleted file) loses its entry; a failed read keeps
// only the unchanged entries. A deposit left naming no path is the empty deposit: it stays with the turn,
// so the files the turn reads later are still deposited. Nothing happens without a named path or a chat
// binding. Blocking: run it on the blocking pool.
void resync_current_versions(const tools::WorkspacePathsRead& read, lanes::ChatLaneHost& lanes,
                             const std::string& chat_id, records::CurrentVersionsDeposit& deposit);

}  // namespace quorvex::turn
