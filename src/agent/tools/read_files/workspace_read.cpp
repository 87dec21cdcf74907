#include "agent/tools/read_files/workspace_read.h"

#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include "agent/tools/read_files/read_files_observation.h"
#include "agent/tools/shared/file_reading/file_reading.h"
#include "agent/tools/shared/file_reading/reading_records.h"
#include "agent/workspace_tools/root_index.h"
#include "paths/own_folders.h"
#include "paths/path_jail.h"
#include "paths/path_rules.h"
#include "records/description.h"
#include "records/record_json.h"
#include "support/text.h"
#include "workspace/ai_file_policy.h"
#include "workspace/index_file_policy.h"
#include "workspace/index_lookups.h"
#include "workspace/index_paths.h"
#include "workspace/tool_path_resolution.h"

namespace quorvex::tools {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kReadKind = "workspace.read_files";
constexpr std::string_view kReadSource = "vovovedi_blocks";

std::string plural(std::size_t count, std::string_view suffix = "s") {
  return count == 1 ? std::string() : std::string(suffix);
}

// Trimmed, "\" as "/", trailing slashes removed: the form attached paths are compared in.
std::string attachment_key(std::string_view path) {
  std::string text = paths::forward_slashes(trim_white_space(path));
  while (!text.empty() && text.back() == '/') text.pop_back();
  return text;
}

bool is_attached(std::string_view path, const std::vector<std::string>& attached_paths) {
  const std::string wanted = attachment_key(path);
  for (const std::string& attached : attached_paths) {
    if (attachment_key(attached) == wanted) return true;
  }
  return false;
}

// The record of a file the user attached, read by its own name.
Result<FileReadingRecord> read_attached_file_record(std::string_view path) {
  const std::string shown = trimmed(path);
  if (!fs::path(shown).is_absolute())
    return Err("Attached path is not absolute: `" + std::string(path) + "`");
  std::error_code error;
  const fs::path canonical = fs::canonical(shown, error);
  if (error) return Err("No such file: `" + std::string(path) + "`");
  if (fs::is_directory(canonical, error)) return missed_file_record(shown, kPathIsDirectory);
  if (!fs::is_regular_file(canonical, error)) return missed_file_record(shown, kNoSuchFile);
  auto oversized = oversized_file_record(shown, canonical);
  if (!oversized.ok()) return Err(oversized.error());
  if (*oversized) return **oversized;
  auto text = workspace::read_indexable_text(canonical);
  if (!text.ok()) return Err(text.error());
  const std::string body = text->value_or(std::string());
  const auto blocks = workspace::build_whole_file_block(shown, body);
  if (blocks.empty()) return missed_file_record(shown, kNoSuchFile);
  return render_workspace_query_response(shown, workspace::language_for_path(shown).value_or(""),
                                         trim_white_space(body).empty() ? "empty_file" : "file",
                                         read_line_count(body), blocks.front(),
                                         workspace::compute_content_fingerprint(body));
}

// The answer made of the records, in path order: the summary, the joined texts and blocks, the
// miss paths and counts.
DesktopToolOutput fold_file_records(std::vector<FileReadingRecord> records) {
  const std::size_t count = records.size();
  std::size_t misses = 0;
  bool all_missing_files = true;
  bool all_directories = true;
  std::vector<SeatedReadingBlock> blocks;
  std::vector<std::string> miss_paths;
  std::string text;
  for (const FileReadingRecord& record : records) {
    const std::string_view reason = record.reason ? std::string_view(*record.reason) : std::string_view();
    if (record.status == "miss") {
      ++misses;
      miss_paths.push_back(record.path);
      if (reason != kNoSuchFile.reason) all_missing_files = false;
    }
    if (reason != kPathIsDirectory.reason) all_directories = false;
    blocks.insert(blocks.end(), record.blocks.begin(), record.blocks.end());
    if (record.text.empty()) continue;
    if (!text.empty()) text += "\n\n---\n\n";
    text += record.text;
  }
  const std::size_t matches = count - misses;
  std::string summary;
  if (misses == 0) {
    summary = "vovovedi inspected " + std::to_string(count) + " file" + plural(count) + ".";
  } else if (matches > 0) {
    summary = "vovovedi inspected " + std::to_string(matches) + " file" + plural(matches) + "; " +
              std::to_string(misses) + " path" + plural(misses) + " returned 0.";
  } else if (all_missing_files) {
    summary = "workspace.read_files: " + std::to_string(count) + " path" + plural(count) +
              " — No such file exists.";
  } else if (all_directories) {
    summary = "workspace.read_files: " + std::to_string(count) + " path" + plural(count) + " — director" +
              (count == 1 ? "y" : "ies") + ", not file" + plural(count) + ".";
  } else {
    summary = "workspace.read_files: " + std::to_string(count) + " path" + plural(count) + " — 0 matches.";
  }
  ReadFilesObservation value{.kind = std::string(kReadKind),
                       .source = std::string(kReadSource),
                       .summary = summary,
                       .blocks = std::move(blocks),
                       .inspections = std::move(records),
                       .match_count = matches,
                       .miss_count = misses,
                       .miss_paths = std::move(miss_paths),
                       .no_progress = matches == 0 && count > 0};
  return DesktopToolOutput{std::move(text), records::to_json_value(value)};
}

}  // namespace

Status check_read_policy(const WorkspaceToolServices& services, const fs::path& root, std::string_view path) {
  const std::string text = paths::forward_slashes(trim_white_space(path));
  const fs::path joined = workspace::looks_like_host_absolute_path(root, text) ? fs::path(text) : root / text;
  // The application's own folders are out of reach whatever the policy says, and the refusal says so.
  if (Status outside = paths::check_outside_own_folders(services.app, fs::absolute(joined), text); !outside.ok()) {
    return outside;
  }
  const workspace::AiFilePolicyRead policy = workspace::load_ai_file_policy(services.app, root, services.policies);
  if (!policy.hides_everything && policy.policy.hidden_paths.empty()) return {};
  // The path as written, with "." and ".." applied, and where it really leads (links followed):
  // neither a detour nor a link inside the folder reaches a hidden file.
  std::vector<std::string> forms{workspace::to_prompt_path(root, text)};
  if (auto lexical = paths::confine_lexically(root, joined)) forms.push_back(lexical->rooted());
  const auto real_root = paths::resolve_real_path(root);
  const auto real_path = paths::resolve_real_path(joined);
  if (real_root && real_path) {
    if (auto real = paths::confine_lexically(*real_root, *real_path)) forms.push_back(real->rooted());
  }
  for (const std::string& form : forms) {
    if (policy.hides(form)) return Err(std::string(workspace::kPolicyHiddenText), ErrorKind::kRefused);
  }
  return {};
}


Result<DesktopToolOutput> read_workspace_files(const WorkspaceToolServices& services, const ReadFilesInput& input,
                                               const std::vector<std::string>& attached_paths,
                                               const lanes::ChatBinding& binding) {
  const std::vector<std::string>& requested = paths_to_read(input);
  if (requested.empty()) {
    const std::string text = "workspace.read_files received no paths.";
    return DesktopToolOutput{
        text,
        Json{
            {"kind", kReadKind}, {"source", kReadSource}, {"summary", text}, {"inspections", Json::array()}}};
  }
  const fs::path workspace_root = binding.main.folder;
  std::vector<FileReadingRecord> records;
  for (const std::string& path : requested) {
    if (auto folder = workspace::resolve_absolute_workspace_path(binding, path)) {
      const fs::path root = folder->folder;
      auto index = open_root_index(services, root);
      if (!index.ok()) return Err(index.error());
      auto allowed = check_read_policy(services, root, path);
      if (!allowed.ok()) return Err(allowed);
      auto record =
          read_workspace_file_record(services.index_locks, index->index_path, path, root, workspace_root);
      if (!record.ok()) return Err(record.error());
      records.push_back(std::move(record).value());
      continue;
    }
    if (!is_attached(path, attached_paths)) return Err("Path cannot escape the workspace: `" + path + "`");
    auto record = read_attached_file_record(path);
    if (!record.ok()) return Err(record.error());
    records.push_back(std::move(record).value());
  }
  return fold_file_records(std::move(records));
}

}  // namespace quorvex::tools
