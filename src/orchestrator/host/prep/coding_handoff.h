#pragma once
// The driver's hand-off of files to the coding agent: the files to edit and the new files to create
// (made empty on disk when missing) read into the chat's CURRENT VERSIONS, and a report of exactly
// which paths are carried this turn. Blocking: run on the blocking pool.

#include <string>
#include <vector>

#include "orchestrator/host/orchestrator_host_services.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::orchestrator::host::prep {

struct HandoffPaths {
  std::vector<std::string> existing;   // files the coding agent is to edit
  std::vector<std::string> new_files;  // files to create
};

// `existing_files_to_edit` (else `existingFilesToEdit`) and `new_files_to_create` (else
// `newFilesToCreate`); when both are empty, `paths` (else `Paths`) as the existing files.
HandoffPaths read_handoff_paths(const Json& arguments);

// Trimmed, "\" as "/", exactly one leading "/"; blanks and exact repeats dropped.
std::vector<std::string> normalize_handoff_paths(const std::vector<std::string>& paths);

struct CurrentVersionsHandoff {
  std::string report;
  std::vector<Json> inspections;
  std::vector<std::string> carried_paths;
  bool nothing_carried = true;
};

// Fails only when the CURRENT VERSIONS inspection fails; a new file that cannot be made is reported.
Result<CurrentVersionsHandoff> carry_current_versions_handoff(const OrchestratorHostServices& services,
                                                              std::string_view thread_id,
                                                              const std::vector<std::string>& existing,
                                                              const std::vector<std::string>& new_files,
                                                              const std::optional<Json>& coverage);

}  // namespace quorvex::orchestrator::host::prep
