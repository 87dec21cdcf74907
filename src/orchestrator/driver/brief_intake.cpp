#include "orchestrator/driver/brief_intake.h"

#include <sys/stat.h>

#include <system_error>
#include <vector>

#include "paths/descriptor_file_ops.h"
#include "paths/jailed_folder.h"
#include "paths/path_jail.h"
#include "support/text.h"

namespace quorvex::orchestrator {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kStepTooLargeNotice =
    "This step was TOO LARGE for one step. Review the work to ensure it aligns, and in the future, make SMALLER "
    "STEPS for each coding agent. You operate in bite size turns so quality and adherence to the outcome intent is "
    "maintained.";

std::vector<std::string> trimmed_entries(const std::vector<std::string>& entries) {
  std::vector<std::string> kept;
  for (const std::string& entry : entries) {
    std::string text = trimmed(entry);
    if (!text.empty()) kept.push_back(std::move(text));
  }
  return kept;
}

bool is_directory(const fs::path& folder) {
  std::error_code error;
  return fs::is_directory(folder, error);
}

// A brief entry opened for reading beneath the allowed folder that holds it.
struct OpenedBriefEntry {
  fs::path shown;  // the path as the entry named it
  paths::UniqueFd fd;
};

std::string not_a_file_error(std::string_view list_name, const fs::path& shown) {
  return "Roduzazed " + std::string(list_name) + " entry is not a readable file: " + shown.string();
}

// The allowed folder (real path) that holds the entry's real location, with the entry's path below it.
std::optional<paths::ConfinedPath> confine_to_allowed(const BriefEntryFolders& folders, const fs::path& path) {
  const std::optional<fs::path> real = paths::resolve_real_path(path);
  if (!real) return std::nullopt;
  std::vector<fs::path> allowed;
  allowed.push_back(folders.project_folder);
  allowed.insert(allowed.end(), folders.bound_folders.begin(), folders.bound_folders.end());
  for (const fs::path& folder : allowed) {
    if (folder.empty()) continue;
    const std::optional<fs::path> real_folder = paths::resolve_real_path(folder);
    if (!real_folder || !paths::path_is_within(*real_folder, *real)) continue;
    Result<paths::ConfinedPath> confined =
        paths::confine_beneath(*real_folder, real->lexically_relative(*real_folder).generic_string());
    if (confined.ok()) return std::move(confined).value();
  }
  return std::nullopt;
}

Result<OpenedBriefEntry> open_brief_entry(const BriefEntryFolders& folders, std::string_view entry,
                                          std::string_view list_name) {
  const fs::path named(std::string(trim_white_space(entry)));
  fs::path shown = named.is_absolute() ? named : folders.project_folder / named;
  std::optional<paths::ConfinedPath> confined = confine_to_allowed(folders, shown);
  if (!confined) {
    return Err("Roduzazed " + std::string(list_name) +
               " entry is outside the project folder and the chat's folders: " + shown.string());
  }
  Result<paths::JailedFolder> jail = paths::JailedFolder::open(confined->folder, confined->lookup);
  if (!jail.ok()) return Err(not_a_file_error(list_name, shown));
  paths::OpenedBeneath opened = jail->open_entry(confined->relative, paths::kReadWholeFileFlags);
  struct stat status {};
  if (!opened.ok() || ::fstat(opened.fd.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
    return Err(not_a_file_error(list_name, shown));
  }
  return OpenedBriefEntry{std::move(shown), std::move(opened.fd)};
}

struct BriefFile {
  std::string name;
  std::string text;
};

// The whole entry as UTF-8 text, at most kMaxBriefEntryBytes, with the name it is shown by.
Result<BriefFile> read_brief_entry(const BriefEntryFolders& folders, std::string_view entry,
                                   std::string_view list_name, std::string_view fallback_name) {
  Result<OpenedBriefEntry> opened = open_brief_entry(folders, entry, list_name);
  if (!opened.ok()) return Err(opened.error());
  const std::string shown = opened->shown.string();
  const std::string failure = "Roduzazed could not read " + std::string(list_name) + " entry " + shown + ": ";
  Result<std::string> text = paths::read_whole_regular_file(opened->fd.get(), shown, kMaxBriefEntryBytes);
  if (!text.ok()) return Err(failure + text.error());
  if (!is_valid_utf8(*text)) return Err(failure + "stream did not contain valid UTF-8");
  std::string name = opened->shown.filename().string();
  if (name.empty() || !is_valid_utf8(name)) name = std::string(fallback_name);
  return BriefFile{std::move(name), std::move(text).value()};
}

}  // namespace

Result<OrchestratorBrief> build_resume_brief(std::string_view project_folder, std::string_view outcome_intent,
                                          std::string_view notes) {
  OrchestratorBrief brief;
  brief.project_folder = trimmed(project_folder);
  if (brief.project_folder.empty()) return Err("Roduzazed requires project_folder.");
  brief.outcome_intent = trimmed(outcome_intent);
  if (brief.outcome_intent.empty()) return Err("Roduzazed requires outcome_intent.");
  if (!is_directory(brief.project_folder)) {
    return Err("Roduzazed project_folder is not a directory: " + brief.project_folder);
  }
  brief.notes_for_coding_agent_supervisor = trimmed(notes);
  return brief;
}

Result<OrchestratorBrief> read_orchestrator_brief_arguments(std::string_view text) {
  Result<OrchestratorBrief> read = read_orchestrator_brief(text);
  if (!read.ok()) return Err("Roduzazed brief arguments are invalid: " + read.error());
  const OrchestratorBrief& given = *read;
  Result<OrchestratorBrief> checked =
      build_resume_brief(given.project_folder, given.outcome_intent, given.notes_for_coding_agent_supervisor);
  if (!checked.ok()) return Err(checked.error());
  OrchestratorBrief brief = std::move(checked).value();
  brief.files = trimmed_entries(given.files);
  brief.skills = trimmed_entries(given.skills);
  brief.system = trimmed(given.system);
  brief.llm = given.llm;
  brief.brain_root = trimmed(given.brain_root);
  return brief;
}

Result<fs::path> resolve_brief_entry(const BriefEntryFolders& folders, std::string_view entry,
                                     std::string_view list_name) {
  Result<OpenedBriefEntry> opened = open_brief_entry(folders, entry, list_name);
  if (!opened.ok()) return Err(opened.error());
  return std::move(opened->shown);
}

Result<OrchestratorBrief> read_brief_files_and_skills(OrchestratorBrief brief, std::span<const fs::path> bound_folders,
                                                   std::span<const fs::path> skill_folders) {
  const BriefEntryFolders folders{fs::path(brief.project_folder), bound_folders};
  std::vector<fs::path> skill_sources(bound_folders.begin(), bound_folders.end());
  skill_sources.insert(skill_sources.end(), skill_folders.begin(), skill_folders.end());
  const BriefEntryFolders skill_entry_folders{fs::path(brief.project_folder), skill_sources};
  if (!brief.files.empty()) {
    std::string material;
    for (const std::string& entry : brief.files) {
      Result<BriefFile> file = read_brief_entry(folders, entry, "files", "file");
      if (!file.ok()) return Err(file.error());
      if (!material.empty()) material += "\n\n";
      material += "--- Passed-forward material: " + file->name + " ---\n" + file->text + "\n--- End: " + file->name +
                  " ---";
    }
    const std::string notes = trimmed(brief.notes_for_coding_agent_supervisor);
    brief.notes_for_coding_agent_supervisor = notes.empty() ? std::move(material) : notes + "\n\n" + material;
    brief.files.clear();
  }
  brief.resolved_skills.clear();
  for (const std::string& entry : brief.skills) {
    Result<BriefFile> skill = read_brief_entry(skill_entry_folders, entry, "skills", "skill");
    if (!skill.ok()) return Err(skill.error());
    brief.resolved_skills.emplace_back(std::move(skill->name), std::move(skill->text));
  }
  return brief;
}

std::optional<llm::ProviderSettings> overlay_provider_settings(const OrchestratorBrief& brief) {
  if (!brief.llm) return std::nullopt;
  const OptionalLlmOverlay& overlay = *brief.llm;
  const auto field = [](const std::optional<std::string>& value) { return trimmed(value.value_or("")); };
  const std::string provider = field(overlay.provider);
  std::string api_key = field(overlay.api_key);
  std::string model = field(overlay.model);
  std::string endpoint = field(overlay.endpoint);
  std::string byok_key = field(overlay.byok_key);
  if (provider.empty() && api_key.empty() && model.empty() && endpoint.empty()) return std::nullopt;
  const std::string provider_word = ascii_lower(provider);
  llm::ProviderSettings settings;
  settings.provider = provider_word == "openai_compatible" || provider_word == "openai-compatible" || !endpoint.empty()
                          ? "openai_compatible"
                          : "openrouter";
  if (endpoint.empty() || llm::is_house_endpoint(endpoint)) settings.provider_preferences = llm::default_provider_preferences();
  settings.api_key = std::move(api_key);
  settings.model = std::move(model);
  settings.byok_key = std::move(byok_key);
  if (!endpoint.empty()) settings.endpoint = std::move(endpoint);
  return settings;
}

std::string step_too_large_warning(const CodingTurnOutcome& outcome) {
  std::string text;
  if (outcome.failed()) {
    const std::string error = outcome.error && !is_blank(*outcome.error)
                                  ? *outcome.error
                                  : std::string("Coding backend failed without an error receipt.");
    const std::string_view reply = trim_white_space(outcome.reply);
    text = reply.empty() ? "(coding agent failed: " + error + ")"
                         : std::string(reply) + "\n\n(coding agent failed: " + error + ")";
  } else {
    text = is_blank(outcome.reply) ? std::string("(coding agent returned no user-facing text)") : outcome.reply;
  }
  if (!outcome.receipt.step_budget_exhausted) return text;
  return trimmed(text) + "\n\n" + std::string(kStepTooLargeNotice);
}

}  // namespace quorvex::orchestrator
