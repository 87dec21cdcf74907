#include "agent/current_versions/current_versions_reading.h"

#include <algorithm>
#include <map>
#include <unordered_set>
#include <utility>

#include "agent/core/tool_wire_text.h"
#include "agent/current_versions/deposit_block.h"
#include "agent/current_versions/deposit_coverage.h"
#include "agent/current_versions/deposit_entries.h"
#include "agent/current_versions/deposit_folding.h"
#include "agent/current_versions/deposit_stored_form.h"
#include "paths/path_forms.h"
#include "paths/path_rules.h"
#include "support/json.h"
#include "support/json_members.h"
#include "support/text.h"
#include "workspace/tool_path_resolution.h"

namespace quorvex::tools {
namespace {

bool has_non_blank_text(const Json* value) {
  return value != nullptr && value->is_string() && !trim_white_space(value->get_ref<const std::string&>()).empty();
}

// Fills the first key with the value unless the first of the keys present holds non-blank text.
void fill_unless_held(Json& block, std::initializer_list<std::string_view> keys, const std::string& value) {
  const Json* held = first_present_member(block, keys);
  if (!has_non_blank_text(held)) block[std::string(*keys.begin())] = value;
}

std::string trimmed_text(const Json* value) {
  return value != nullptr && value->is_string() ? trimmed(value->get_ref<const std::string&>()) : std::string();
}

// Whether the rooted path is the whole path of a file in one of the chat's bound folders (an attached
// folder's files are named so, and so may the main folder's be), which the read takes as it is.
bool names_bound_folder_file(const lanes::ChatBinding& binding, const std::string& path) {
  if (!paths::is_absolute_host_path(path)) return false;
  const auto holds = [&path](const lanes::BoundFolder& bound) {
    std::string folder = paths::forward_slashes(bound.folder);
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return !folder.empty() && folder != "/" && (path == folder || path.starts_with(folder + "/"));
  };
  if (holds(binding.main)) return true;
  return std::any_of(binding.attached.begin(), binding.attached.end(), holds);
}

const Json* list_or_none(const Json* value) { return value != nullptr && value->is_array() ? value : nullptr; }

// What a read's answer and each of its inspections say, read once.
struct ReadAnswerMembers {
  const Json* blocks = nullptr;
  const Json* inspections = nullptr;
  bool others = false;
};

constexpr JsonMemberName<ReadAnswerMembers> kReadAnswerMembers[] = {
    {"blocks", &ReadAnswerMembers::blocks},
    {"inspections", &ReadAnswerMembers::inspections},
};

struct InspectionMembers {
  const Json* path = nullptr;
  const Json* content_fingerprint = nullptr;
  const Json* content_fingerprint_snake = nullptr;  // "content_fingerprint", read when the other is absent
  const Json* blocks = nullptr;
  bool others = false;
};

constexpr JsonMemberName<InspectionMembers> kInspectionMembers[] = {
    {"path", &InspectionMembers::path},
    {"contentFingerprint", &InspectionMembers::content_fingerprint},
    {"content_fingerprint", &InspectionMembers::content_fingerprint_snake},
    {"blocks", &InspectionMembers::blocks},
};

// A record of the inspections a turn holds: whether it says the path was read whole.
struct InspectionRecordMembers {
  const Json* complete = nullptr;
  bool others = false;
};

constexpr JsonMemberName<InspectionRecordMembers> kInspectionRecordMembers[] = {
    {"complete", &InspectionRecordMembers::complete},
};

}  // namespace

ReadAnswer read_workspace_read_answer(const Json& value) {
  ReadAnswer answer;
  const ReadAnswerMembers members = json_members(value, kReadAnswerMembers);
  answer.blocks = list_or_none(members.blocks);
  const Json* inspections = list_or_none(members.inspections);
  if (inspections == nullptr) return answer;
  answer.lists_inspections = true;
  for (const Json& inspection : *inspections) {
    const InspectionMembers held = json_members(inspection, kInspectionMembers);
    ReadInspection read;
    read.source = &inspection;
    if (held.path != nullptr && held.path->is_string()) {
      read.path = paths::rooted_path_form_or_empty(held.path->get_ref<const std::string&>());
    }
    read.fingerprint = trimmed_text(held.content_fingerprint);
    read.either_fingerprint =
        trimmed_text(held.content_fingerprint != nullptr ? held.content_fingerprint : held.content_fingerprint_snake);
    read.blocks = list_or_none(held.blocks);
    answer.inspections.push_back(std::move(read));
  }
  return answer;
}

void inherit_block_fingerprint(Json& block, const std::string& fingerprint) {
  if (fingerprint.empty() || !block.is_object()) return;
  fill_unless_held(block, {"contentFingerprint", "content_fingerprint"}, fingerprint);
}

void inherit_block_path(Json& block, const std::string& path) {
  if (path.empty() || !block.is_object()) return;
  fill_unless_held(block, {"path", "sourceFile"}, path);
}

std::vector<Json> collect_inspected_blocks(const Json& value) {
  std::vector<Json> blocks;
  const ReadAnswer answer = read_workspace_read_answer(value);
  if (!answer.inspections.empty()) {
    for (const ReadInspection& inspection : answer.inspections) {
      if (inspection.blocks == nullptr) continue;
      for (Json block : *inspection.blocks) {
        inherit_block_fingerprint(block, inspection.either_fingerprint);
        if (inspection.path != "/") inherit_block_path(block, inspection.path);
        blocks.push_back(std::move(block));
      }
    }
    return blocks;
  }
  if (answer.blocks != nullptr) blocks = answer.blocks->get<std::vector<Json>>();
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
  const Json* complete = json_members(*record, kInspectionRecordMembers).complete;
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
  // Read as paths below the main folder (a leading slash could name a folder of the host), except a file
  // named by its whole path in a bound folder (an attached folder's always are).
  std::vector<std::string> relative;
  for (const std::string& path : to_read)
    relative.push_back(names_bound_folder_file(*binding, path) ? path : path.substr(1));
  auto answer = read(relative, *binding);
  if (!answer.ok()) return Err(answer.error());

  const std::vector<Json> blocks = collect_inspected_blocks(answer->value);
  // The last inspection of a path speaks for it.
  std::map<std::string, const Json*> indexed;
  for (const ReadInspection& inspection : read_workspace_read_answer(answer->value).inspections) {
    if (!inspection.path.empty()) indexed[inspection.path] = inspection.source;
  }
  for (const std::string& path : to_read) {
    const auto found = indexed.find(path);
    wire::InspectSeat seat = update_current_versions(
        path, blocks, inspections, found == indexed.end() ? std::nullopt : std::optional<Json>(*found->second));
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

void seal_inspected_paths(const WorkspacePathsRead& read, lanes::ChatLaneHost& lanes, const std::string& chat_id,
                          records::CurrentVersionsDeposit& deposit, const std::vector<std::string>& paths) {
  if (paths.empty()) return;
  const Json coverage = merge_current_versions_entries(deposit);
  auto inspected = inspect_current_versions(read, lanes, chat_id, paths, coverage);
  if (!inspected.ok() || inspected->blocks.empty()) return;
  upsert_current_versions_entries(deposit, deposit_blocks_of(inspected->blocks));
}

}  // namespace quorvex::tools
