#pragma once
// Reading files of a chat's workspace into CURRENT VERSIONS: each requested path is read once through the
// workspace read and sealed into one seat with its deposit blocks; paths the caller's view already holds
// complete are not read again. Blocking (file and index work): run it on the blocking pool.

#include <optional>
#include <string>
#include <vector>

#include "lanes/chat_lane_host.h"
#include "support/json.h"
#include "support/result.h"
#include "agent/tools/shared/current_versions/round_file_seats.h"
#include "agent/tools/shared/current_versions/workspace_paths_read.h"

namespace quorvex::tools {

// The paths normalised (paths::rooted_path_form_or_empty), blanks dropped, each once, in first-seen order.
std::vector<std::string> normalize_unique_paths(const std::vector<std::string>& paths);

// The blocks of a workspace read's answer: each inspection's blocks, a block object taking the inspection's
// fingerprint ("contentFingerprint") and path ("path") where it holds no non-blank one of its own (nor the
// other spelling, "content_fingerprint" or "sourceFile"); without inspections, the answer's "blocks".
std::vector<Json> collect_inspected_blocks(const Json& value);

// Whether the inspections object (path -> record) marks the path complete: its record found by the
// normalised path, by the path as given, else by the first key whose normal form matches; its boolean
// "complete" decides.
bool is_path_inspection_complete(const std::optional<Json>& inspections, const std::string& path);

// One seat per requested path (the already complete ones first, with status "complete" and nothing else)
// and the blocks of all seats. The chat's binding is required only when some path must be read; its error
// and the workspace read's error fail the whole call.
Result<wire::InspectOutcome> inspect_current_versions(const WorkspacePathsRead& read,
                                                      lanes::ChatLaneHost& lanes, const std::string& chat_id,
                                                      const std::vector<std::string>& paths,
                                                      const std::optional<Json>& inspections);

// What sealing gave, as text: one status line per seat.
struct SealedBodies {
  std::string text;
  std::vector<Json> blocks;
};

// The seats of inspect_current_versions as status lines joined by line feeds; "No valid workspace paths to
// inspect." when no path is usable.
Result<SealedBodies> seal_inspected_bodies(const WorkspacePathsRead& read, lanes::ChatLaneHost& lanes,
                                           const std::string& chat_id, const std::vector<std::string>& paths,
                                           const std::optional<Json>& inspections);

// The text of seal_inspected_bodies, or its error text.
std::string inspect_current_versions_text(const WorkspacePathsRead& read, lanes::ChatLaneHost& lanes,
                                          const std::string& chat_id, const std::vector<std::string>& paths,
                                          const std::optional<Json>& inspections);

// Reads the paths into the deposit: the paths its coverage map holds complete are skipped, the others are
// read and their sealed blocks deposited. An empty list does nothing; a failed read leaves the deposit.
void seal_inspected_paths(const WorkspacePathsRead& read, lanes::ChatLaneHost& lanes,
                          const std::string& chat_id, Json& deposit, const std::vector<std::string>& paths);

}  // namespace quorvex::tools
