#include "agent/turn/context/current_versions_resync.h"

#include <map>
#include <vector>

#include "paths/path_forms.h"
#include "support/json.h"
#include "support/text.h"
#include "agent/tools/shared/current_versions/deposit_entries.h"
#include "agent/tools/desktop_tool_executor.h"
#include "workspace/index_lookups.h"
#include "workspace/tool_path_resolution.h"

namespace quorvex::turn {
namespace {

std::string usable_text(const Json* value) {
  if (value == nullptr || !value->is_string()) return {};
  const std::string text = trimmed(value->get_ref<const std::string&>());
  return is_usable_content_fingerprint(text) ? text : std::string();
}

// A block's fingerprint: "contentFingerprint", or "content_fingerprint" when it has no "contentFingerprint".
const Json* block_fingerprint_member(const Json& block) {
  const Json* value = find_member(block, "contentFingerprint");
  return value != nullptr || !block.is_object() ? value : find_member(block, "content_fingerprint");
}

std::string expected_fingerprint(const Json& deposit, const std::string& path) {
  const Json* entries = find_member(deposit, "entries");
  if (entries == nullptr || !entries->is_array()) return {};
  for (const Json& entry : *entries) {
    const Json* entry_path = find_member(entry, "path");
    if (entry_path == nullptr || !entry_path->is_string() ||
        paths::rooted_path_form_without_trailing_slashes(entry_path->get_ref<const std::string&>()) != path) {
      continue;
    }
    if (std::string own = usable_text(find_member(entry, "contentFingerprint")); !own.empty()) return own;
    if (const Json* blocks = find_member(entry, "blocks"); blocks != nullptr && blocks->is_array()) {
      for (const Json& block : *blocks) {
        if (std::string found = usable_text(block_fingerprint_member(block)); !found.empty()) return found;
      }
    }
  }
  return {};
}

std::string current_fingerprint(const lanes::ChatBinding& binding, const std::string& path) {
  const auto folder = workspace::resolve_absolute_workspace_path(binding, path);
  const std::string root = folder ? folder->folder : binding.main.folder;
  auto live = workspace::live_file_fingerprint(root, path);
  if (!live.ok() || !*live) return {};
  const auto found = (*live)->find("contentFingerprint");
  if (found == (*live)->end() || !found->is_string()) return {};
  return trimmed(found->get<std::string>());
}

bool non_blank_text(const Json* value) {
  return value != nullptr && value->is_string() && !trim_white_space(value->get_ref<const std::string&>()).empty();
}

// The blocks of the read, each with its inspection's fingerprint where it has none of its own.
std::vector<Json> fresh_read_blocks(const Json& value) {
  std::vector<Json> blocks;
  const Json* inspections = find_member(value, "inspections");
  if (inspections == nullptr || !inspections->is_array()) {
    const Json* top = find_member(value, "blocks");
    if (top != nullptr && top->is_array()) blocks = top->get<std::vector<Json>>();
    return blocks;
  }
  for (const Json& inspection : *inspections) {
    const Json* fingerprint = find_member(inspection, "contentFingerprint");
    const std::string inherited =
        fingerprint != nullptr && fingerprint->is_string() ? trimmed(fingerprint->get_ref<const std::string&>()) : "";
    const Json* held = find_member(inspection, "blocks");
    if (held == nullptr || !held->is_array()) continue;
    for (Json block : *held) {
      if (block.is_object()) {
        const bool own = find_member(block, "contentFingerprint") != nullptr
                             ? non_blank_text(find_member(block, "contentFingerprint"))
                             : non_blank_text(find_member(block, "content_fingerprint"));
        if (!own && !inherited.empty()) block["contentFingerprint"] = inherited;
      }
      blocks.push_back(std::move(block));
    }
  }
  return blocks;
}

// The CV path of a block's first path member; empty when that is no text or blank.
std::string block_cv_path(const Json& block) {
  for (const char* key : {"path", "sourceFile", "sourceFilePath"}) {
    const Json* value = find_member(block, key);
    if (value == nullptr) continue;
    return value->is_string() ? paths::rooted_path_form_without_trailing_slashes(value->get_ref<const std::string&>())
                              : std::string();
  }
  return {};
}

void finish(std::optional<Json>& deposit, const std::vector<std::string>& unchanged, const std::vector<Json>& fresh) {
  if (unchanged.empty() && fresh.empty()) {
    deposit.reset();
    return;
  }
  tools::retain_current_versions_paths(*deposit, unchanged);
  tools::upsert_current_versions_entries(*deposit, fresh);
  if (tools::collect_current_versions_paths(*deposit).empty()) deposit.reset();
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

void resync_current_versions(const tools::WorkspaceToolServices& services, lanes::ChatLaneHost& lanes,
                             const std::string& chat_id, std::optional<Json>& deposit) {
  if (!deposit || !deposit->is_object()) return;
  const std::vector<std::string> paths = tools::collect_current_versions_paths(*deposit);
  if (paths.empty()) return;
  auto binding = workspace::require_chat_binding(lanes, chat_id);
  if (!binding.ok()) return;

  std::vector<std::string> unchanged;
  std::vector<std::string> changed;
  for (const std::string& path : paths) {
    const std::string expected = expected_fingerprint(*deposit, path);
    const bool same = !expected.empty() && expected == current_fingerprint(*binding, path);
    (same ? unchanged : changed).push_back(path);
  }
  if (changed.empty()) return;

  // Read as paths below the folder: a leading slash could name a folder of the host.
  Json relative = Json::array();
  for (const std::string& path : changed) relative.push_back(path.substr(1));
  auto read = tools::execute_desktop_tool(services, "workspace.read_files", Json{{"paths", relative}}, {}, *binding);
  if (!read.ok()) {
    if (unchanged.empty()) {
      deposit.reset();
    } else {
      tools::retain_current_versions_paths(*deposit, unchanged);
    }
    return;
  }
  std::map<std::string, std::vector<Json>> grouped;
  for (Json& block : fresh_read_blocks(read->value)) {
    std::string path = block_cv_path(block);
    if (!path.empty()) grouped[path].push_back(std::move(block));
  }
  std::vector<Json> fresh;
  for (const std::string& path : changed) {
    const auto found = grouped.find(path);
    if (found != grouped.end()) fresh.insert(fresh.end(), found->second.begin(), found->second.end());
  }
  finish(deposit, unchanged, fresh);
}

}  // namespace quorvex::turn
