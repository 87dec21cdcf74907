#include "agent/tools/shared/current_versions/current_versions_reading.h"

#include <map>
#include <unordered_set>
#include <utility>

#include "paths/path_forms.h"
#include "support/json.h"
#include "support/text.h"
#include "agent/tools/shared/current_versions/deposit_coverage.h"
#include "agent/tools/shared/current_versions/deposit_entries.h"
#include "agent/tools/shared/current_versions/deposit_folding.h"
#include "agent/core/tool_wire_text.h"
#include "workspace/tool_path_resolution.h"

namespace quorvex::tools {
namespace {

bool has_non_blank_text(const Json* value) {
  return value != nullptr && value->is_string() && !trim_white_space(value->get_ref<const std::string&>()).empty();
}

// Fills `key` with the value unless it holds non-blank text; without `key`, unless `other` does.
void fill_member(Json& block, const char* key, const char* other, const std::string& value) {
  if (const Json* held = find_member(block, key)) {
    if (!has_non_blank_text(held)) block[key] = value;
  } else if (!has_non_blank_text(find_member(block, other))) {
    block[key] = value;
  }
}

std::string inspection_fingerprint(const Json& inspection) {
  const Json* value = find_member(inspection, "contentFingerprint");
  if (value == nullptr) value = find_member(inspection, "content_fingerprint");
  return value != nullptr && value->is_string() ? trimmed(value->get_ref<const std::string&>()) : std::string();
}

std::string inspection_path(const Json& inspection) {
  const Json* value = find_member(inspection, "path");
  return value != nullptr && value->is_string() ? paths::rooted_path_form_or_empty(value->get_ref<const std::string&>())
                                                : std::string();
}

std::map<std::string, Json> inspections_by_path(const Json& value) {
  std::map<std::string, Json> indexed;
  const Json* inspections = find_member(value, "inspections");
  if (inspections == nullptr || !inspections->is_array()) return indexed;
  for (const Json& inspection : *inspections) {
    std::string path = inspection_path(inspection);
    if (!path.empty()) indexed[path] = inspection;
  }
  return indexed;
}

}  // namespace

std::vector<Json> collect_inspected_blocks(const Json& value) {
  std::vector<Json> blocks;
  const Json* inspections = find_member(value, "inspections");
  if (inspections != nullptr && inspections->is_array() && !inspections->empty()) {
    for (const Json& inspection : *inspections) {
      const std::string fingerprint = inspection_fingerprint(inspection);
      const std::string path = inspection_path(inspection);
      const Json* held = find_member(inspection, "blocks");
      if (held == nullptr || !held->is_array()) continue;
      for (Json block : *held) {
        if (block.is_object()) {
          if (!fingerprint.empty()) fill_member(block, "contentFingerprint", "content_fingerprint", fingerprint);
          if (!path.empty() && path != "/") fill_member(block, "path", "sourceFile", path);
        }
        blocks.push_back(std::move(block));
      }
    }
    return blocks;
  }
  if (const Json* top = find_member(value, "blocks"); top != nullptr && top->is_array()) {
    blocks = top->get<std::vector<Json>>();
  }
  return blocks;
}

std::vector<std::string> normalize_unique_paths(const std::vector<std::string>& paths) {
  std::vector<std::string> out;
  std::unordered_set<std::string> seen;
  for (const std::string& path : paths) {
    std::string normal = paths::rooted_path_form_or_empty(path);
    if (normal.empty() || normal == "/" || !seen.insert(normal).second) continue;
    out.push_back(std::move(normal));
  }
  return out;
}

bool is_path_inspection_complete(const std::optional<Json>& inspections, const std::string& path) {
  if (!inspections || !inspections->is_object()) return false;
  const std::string normal = paths::rooted_path_form_or_empty(path);
  const Json* record = find_member(*inspections, normal.c_str());
  if (record == nullptr) record = find_member(*inspections, path.c_str());
  if (record == nullptr) {
    for (const auto& [key, value] : inspections->items()) {
      if (paths::rooted_path_form_or_empty(key) == normal) {
        record = &value;
        break;
      }
    }
  }
  if (record == nullptr) return false;
  const Json* complete = find_member(*record, "complete");
  return complete != nullptr && complete->is_boolean() && complete->get<bool>();
}

Result<wire::InspectOutcome> inspect_current_versions(const WorkspacePathsRead& read,
                                                      lanes::ChatLaneHost& lanes, const std::string& chat_id,
                                                      const std::vector<std::string>& paths,
                                                      const std::optional<Json>& inspections) {
  wire::InspectOutcome outcome;
  std::vector<std::string> to_read;
  for (std::string& path : normalize_unique_paths(paths)) {
    if (is_path_inspection_complete(inspections, path)) {
      wire::InspectSeat seat;
      seat.path = path;
      seat.status = "complete";
      outcome.seats.push_back(std::move(seat));
    } else {
      to_read.push_back(std::move(path));
    }
  }
  if (to_read.empty()) return outcome;

  auto binding = workspace::require_chat_binding(lanes, chat_id);
  if (!binding.ok()) return Err(binding.error());
  // Read as paths below the folder: a leading slash could name a folder of the host.
  std::vector<std::string> relative;
  for (const std::string& path : to_read) relative.push_back(path.substr(1));
  auto answer = read(relative, *binding);
  if (!answer.ok()) return Err(answer.error());

  const std::vector<Json> blocks = collect_inspected_blocks(answer->value);
  const std::map<std::string, Json> indexed = inspections_by_path(answer->value);
  for (const std::string& path : to_read) {
    const auto found = indexed.find(path);
    wire::InspectSeat seat = update_current_versions(
        path, blocks, inspections, found == indexed.end() ? std::nullopt : std::optional<Json>(found->second));
    outcome.blocks.insert(outcome.blocks.end(), seat.blocks.begin(), seat.blocks.end());
    outcome.seats.push_back(std::move(seat));
  }
  return outcome;
}

Result<SealedBodies> seal_inspected_bodies(const WorkspacePathsRead& read, lanes::ChatLaneHost& lanes,
                                           const std::string& chat_id, const std::vector<std::string>& paths,
                                           const std::optional<Json>& inspections) {
  const std::vector<std::string> normal = normalize_unique_paths(paths);
  if (normal.empty()) return SealedBodies{"No valid workspace paths to inspect.", {}};
  auto inspected = inspect_current_versions(read, lanes, chat_id, normal, inspections);
  if (!inspected.ok()) return Err(inspected.error());
  std::string text;
  for (const wire::InspectSeat& seat : inspected->seats) {
    if (!text.empty()) text += '\n';
    text += wire::inspect_seat_status_line(seat);
  }
  return SealedBodies{trimmed(text), std::move(inspected->blocks)};
}

std::string inspect_current_versions_text(const WorkspacePathsRead& read, lanes::ChatLaneHost& lanes,
                                          const std::string& chat_id, const std::vector<std::string>& paths,
                                          const std::optional<Json>& inspections) {
  auto sealed = seal_inspected_bodies(read, lanes, chat_id, paths, inspections);
  return sealed.ok() ? sealed->text : sealed.error();
}

void seal_inspected_paths(const WorkspacePathsRead& read, lanes::ChatLaneHost& lanes,
                          const std::string& chat_id, Json& deposit, const std::vector<std::string>& paths) {
  if (paths.empty()) return;
  const Json coverage = merge_current_versions_entries(deposit);
  auto inspected = inspect_current_versions(read, lanes, chat_id, paths, coverage);
  if (inspected.ok()) upsert_current_versions_entries(deposit, inspected->blocks);
}

}  // namespace quorvex::tools
