#pragma once
// Reading files of a chat's workspace into CURRENT VERSIONS: each requested path is read once through the
// workspace read and sealed into one seat with its deposit blocks; paths the caller's view already holds
// complete are not read again. Blocking (file and index work): run it on the blocking pool.

#include <optional>
#include <string>
#include <vector>

#include "agent/current_versions/round_file_seats.h"
#include "agent/current_versions/workspace_paths_read.h"
#include "lanes/chat_lane_host.h"
#include "records/current_versions_deposit.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::tools {

// The paths normalised (paths::rooted_path_form_or_empty), blanks dropped, each once, in first-seen order.
std::vector<std::string> normalize_unique_paths(const std::vector<std::string>& paths);

// One inspection of a workspace read's answer, read once; it points into the answer, which must outlive it.
struct ReadInspection {
  const Json* source = nullptr;  // the inspection object itself
  std::string path;              // "path" normalised; empty when none
  std::string fingerprint;       // "contentFingerprint" trimmed; empty when none or no text
  std::string either_fingerprint;  // "contentFingerprint", else "content_fingerprint", trimmed
  const Json* blocks = nullptr;  // "blocks" when an array
};

// The members of a workspace read's answer (its value) that reading into CURRENT VERSIONS takes.
struct ReadAnswer {
  bool lists_inspections = false;  // "inspections" is an array
  std::vector<ReadInspection> inspections;
  const Json* blocks = nullptr;  // the top-level "blocks" when an array
};

ReadAnswer read_workspace_read_answer(const Json& value);

// Gives the block the fingerprint unless it holds a non-blank text fingerprint of its own (under
// "contentFingerprint", or, when that is absent, "content_fingerprint"); not for a blank fingerprint.
void inherit_block_fingerprint(Json& block, const std::string& fingerprint);
// Gives the block the path unless it holds a non-blank text "path" (or, without "path", "sourceFile").
void inherit_block_path(Json& block, const std::string& path);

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
  std::vector<records::SealedBlock> blocks;
};

// The seats of inspect_current_versions as status lines joined by line feeds; "No valid workspace paths to
// inspect." when no path is usable.
Result<SealedBodies> seal_inspected_bodies(const WorkspacePathsRead& read, lanes::ChatLaneHost& lanes,
                                           const std::string& chat_id, const std::vector<std::string>& paths,
                                           const std::optional<Json>& inspections);

// Reads the paths into the deposit: the paths its entries already hold complete are skipped, the others are
// read and their sealed bodies deposited by path and fingerprint. An empty list does nothing; a failed read
// (a chat without a folder, say) leaves the deposit as it was.
void seal_inspected_paths(const WorkspacePathsRead& read, lanes::ChatLaneHost& lanes, const std::string& chat_id,
                          records::CurrentVersionsDeposit& deposit, const std::vector<std::string>& paths);

}  // namespace quorvex::tools
