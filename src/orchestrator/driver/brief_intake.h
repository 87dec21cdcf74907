#pragma once
// From a job's brief text to what the job runs with: the checked, trimmed brief; the files it passes
// forward folded into the notes and its skills read; the provider settings of its model overlay; and
// the text that stands for a coding agent's answer.
//
// Brief entries name files the notes carry to the model provider, so they are read only inside the
// job's project folder and the folders bound to the job's chat (symbolic links and ".." followed
// before the check), opened beneath the folder that holds them, and at most kMaxBriefEntryBytes each.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "llm/provider_settings.h"
#include "orchestrator/driver/coding_turn_outcome.h"
#include "orchestrator/records/brief_records.h"
#include "support/result.h"

namespace quorvex::orchestrator {

// The largest brief file (a passed-forward file or a skill) that is read.
inline constexpr std::uint64_t kMaxBriefEntryBytes = std::uint64_t{1} << 20;  // 1 MiB

// The brief read from its JSON text, checked (project folder and outcome intent given, the folder a
// directory) and trimmed, blank file and skill entries dropped.
Result<OrchestratorBrief> read_orchestrator_brief_arguments(std::string_view text);

// The brief of a resumed run: the project folder and the outcome intent trimmed and checked in that
// order as a new brief's are, the notes trimmed; no files, skills, system text, model overlay or
// brain root.
Result<OrchestratorBrief> build_resume_brief(std::string_view project_folder, std::string_view outcome_intent,
                                          std::string_view notes);

// The folders brief entries may be read from: the project folder, then the chat's bound folders.
struct BriefEntryFolders {
  std::filesystem::path project_folder;
  std::span<const std::filesystem::path> bound_folders;
};

// The path of the existing regular file an entry of the list ("files" or "skills") names: an absolute
// entry as it is, a relative one joined to the project folder. An entry outside the allowed folders
// is refused.
Result<std::filesystem::path> resolve_brief_entry(const BriefEntryFolders& folders, std::string_view entry,
                                                  std::string_view list_name);

// The brief with its files folded into the notes (files emptied) and its skills read. Skills may also
// come from `skill_folders` (the app's shipped skills). Blocking.
Result<OrchestratorBrief> read_brief_files_and_skills(OrchestratorBrief brief,
                                                   std::span<const std::filesystem::path> bound_folders,
                                                   std::span<const std::filesystem::path> skill_folders = {});

// The provider settings the brief's model overlay asks for; none without an overlay that names a
// provider, key, model or endpoint.
std::optional<llm::ProviderSettings> overlay_provider_settings(const OrchestratorBrief& brief);

// The text the Roduzazed reads as the coding agent's answer.
std::string step_too_large_warning(const CodingTurnOutcome& outcome);

}  // namespace quorvex::orchestrator
