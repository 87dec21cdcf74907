#include "agent/turn/context/current_versions_resync.h"

#include <map>
#include <utility>
#include <vector>

#include "agent/current_versions/current_versions_reading.h"
#include "agent/current_versions/deposit_entries.h"
#include "agent/current_versions/deposit_stored_form.h"
#include "paths/path_forms.h"
#include "support/json.h"
#include "support/text.h"
#include "workspace/index_lookups.h"
#include "workspace/tool_path_resolution.h"

namespace quorvex::turn {
namespace {

std::string usable(const std::string& fingerprint) {
  std::string text = trimmed(fingerprint);
  return is_usable_content_fingerprint(text) ? text : std::string();
}

std::string expected_fingerprint(const records::CurrentVersionsDeposit& deposit, const std::string& path) {
  for (const records::DepositEntry& entry : deposit.entries) {
    if (entry.path != path) continue;
    if (std::string own = usable(entry.content_fingerprint); !own.empty()) return own;
    for (const records::DepositBlock& block : entry.blocks) {
      if (std::string found = usable(block.sealed.content_fingerprint); !found.empty()) return found;
    }
  }
  return {};
}

std::string current_fingerprint(const lanes::ChatBinding& binding, const std::string& path) {
  const auto folder = workspace::resolve_absolute_workspace_path(binding, path);
  const std::string root = folder ? folder->folder : binding.main.folder;
  auto live = workspace::live_file_fingerprint(root, path);
  if (!live.ok() || !*live) return {};
  return trimmed((*live)->content_fingerprint);
}

}  // namespace

bool is_usable_content_fingerprint(std::string_view fingerprint) {
  const std::string_view text = trim_white_space(fingerprint);
  if (text.empty()) return false;
  if (text.size() <= 2 || text.substr(0, 2) != "c_") return true;
  for (char c : text.substr(2)) {
    const bool alphanumeric = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!alphanumeric) return true;
  }
  return false;
}

void resync_current_versions(const tools::WorkspacePathsRead& read, lanes::ChatLaneHost& lanes,
                             const std::string& chat_id, records::CurrentVersionsDeposit& deposit) {
  const std::vector<std::string> paths = tools::normalize_unique_paths(tools::collect_current_versions_paths(deposit));
  if (paths.empty()) return;
  auto binding = workspace::require_chat_binding(lanes, chat_id);
  if (!binding.ok()) return;

  std::vector<std::string> unchanged;
  std::vector<std::string> changed;
  for (const std::string& path : paths) {
    const std::string expected = expected_fingerprint(deposit, path);
    const bool same = !expected.empty() && expected == current_fingerprint(*binding, path);
    (same ? unchanged : changed).push_back(path);
  }
  if (changed.empty()) return;

  // The changed files are read whole, as they were first deposited; no path counts as held already.
  auto inspected = tools::inspect_current_versions(read, lanes, chat_id, changed, std::nullopt);
  if (!inspected.ok()) {
    tools::retain_current_versions_paths(deposit, unchanged);
    return;
  }
  std::map<std::string, std::vector<records::SealedBlock>> grouped;
  for (records::SealedBlock& block : inspected->blocks) {
    std::string normal = paths::rooted_path_form_or_empty(block.path);
    if (!normal.empty() && normal != "/") grouped[normal].push_back(std::move(block));
  }
  std::vector<records::SealedBlock> fresh;
  for (const std::string& path : changed) {
    const auto found = grouped.find(path);
    if (found != grouped.end()) fresh.insert(fresh.end(), found->second.begin(), found->second.end());
  }
  tools::retain_current_versions_paths(deposit, unchanged);
  if (!fresh.empty()) tools::upsert_current_versions_entries(deposit, tools::deposit_blocks_of(fresh));
}

}  // namespace quorvex::turn
