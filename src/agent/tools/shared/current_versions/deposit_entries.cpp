#include "agent/tools/shared/current_versions/deposit_entries.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "agent/tools/shared/current_versions/deposit_block.h"
#include "agent/core/tool_wire_text.h"
#include "paths/path_forms.h"

namespace quorvex::tools {
namespace {

std::vector<Json> entries_of(const Json& deposit) {
  const Json* entries = deposit_entry_list(deposit);
  return entries != nullptr ? entries->get<std::vector<Json>>() : std::vector<Json>();
}

std::vector<std::string> normalised_paths(const std::vector<std::string>& paths) {
  std::vector<std::string> out;
  for (const std::string& path : paths) {
    std::string normal = paths::rooted_path_form_or_empty(path);
    if (!normal.empty()) out.push_back(std::move(normal));
  }
  return out;
}

Json written_entry(const std::string& path, Json blocks) {
  DepositEntry entry;
  entry.path = path;
  entry.blocks = std::move(blocks);
  for (const Json& block : entry.blocks) {
    entry.content_fingerprint = deposit_block_fingerprint(block);
    if (!entry.content_fingerprint.empty()) break;
  }
  return write_deposit_entry(std::move(entry));
}

}  // namespace

Json write_deposit_entry(DepositEntry entry) {
  Json out = {{"path", std::move(entry.path)}, {"blocks", std::move(entry.blocks)}, {"retainWakes", entry.retain_wakes}};
  if (!entry.content_fingerprint.empty()) out.emplace("contentFingerprint", std::move(entry.content_fingerprint));
  return out;
}

const Json* deposit_entry_list(const Json& deposit) { return array_member(deposit, "entries"); }

const Json* deposit_block_list(const Json& deposit) { return array_member(deposit, "blocks"); }

const Json* deposit_path_list(const Json& deposit) { return array_member(deposit, "paths"); }

const Json* deposit_entry_blocks(const Json& entry) { return array_member(entry, "blocks"); }

const std::string* deposit_entry_stored_path(const Json& entry) {
  const Json* path = first_present_member(entry, {"path"});
  return path != nullptr && path->is_string() ? &path->get_ref<const std::string&>() : nullptr;
}

std::string deposit_entry_path(const Json& entry) {
  const std::string* path = deposit_entry_stored_path(entry);
  return path != nullptr ? paths::rooted_path_form_or_empty(*path) : std::string();
}

const Json* deposit_entry_fingerprint(const Json& entry) { return first_present_member(entry, {"contentFingerprint"}); }

std::optional<std::int64_t> deposit_entry_retain_wakes(const Json& entry) {
  const Json* value = first_present_member(entry, {"retainWakes"});
  if (value == nullptr || !value->is_number_integer()) return std::nullopt;
  if (value->is_number_unsigned()) {
    const auto number = value->get<std::uint64_t>();
    if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return static_cast<std::int64_t>(number);
  }
  return value->get<std::int64_t>();
}

Json empty_current_versions() {
  return {{"blocks", Json::array()}, {"entries", Json::array()}, {"paths", Json::array()}};
}

std::vector<std::string> collect_current_versions_paths(const Json& deposit) {
  std::vector<std::string> out;
  if (const Json* paths = deposit_path_list(deposit)) {
    for (const Json& path : *paths) {
      if (!path.is_string()) continue;
      std::string normal = paths::rooted_path_form_or_empty(path.get_ref<const std::string&>());
      if (!normal.empty()) out.push_back(std::move(normal));
    }
    if (!out.empty()) return out;
  }
  if (const Json* entries = deposit_entry_list(deposit)) {
    for (const Json& entry : *entries) {
      std::string path = deposit_entry_path(entry);
      if (!path.empty()) out.push_back(std::move(path));
    }
  }
  return out;
}

void age_current_versions_entries(Json& deposit) {
  const Json* entries = deposit_entry_list(deposit);
  if (entries == nullptr) return;
  std::vector<Json> aged;
  for (const Json& entry : *entries) {
    if (!entry.is_object()) {
      aged.push_back(entry);
      continue;
    }
    const auto wakes = deposit_entry_retain_wakes(entry);
    std::int64_t left = 5;
    if (wakes) {
      if (*wakes <= 1) continue;
      left = *wakes - 1;
    }
    Json kept = entry;
    kept["retainWakes"] = left;
    aged.push_back(std::move(kept));
  }
  store_current_versions_entries(deposit, std::move(aged));
}

void store_current_versions_entries(Json& deposit, std::vector<Json> entries) {
  if (!deposit.is_object()) return;
  Json paths = Json::array();
  Json blocks = Json::array();
  for (const Json& entry : entries) {
    if (const Json* path = first_present_member(entry, {"path"})) paths.push_back(*path);
    if (const Json* held = deposit_entry_blocks(entry)) {
      for (const Json& block : *held) blocks.push_back(block);
    }
  }
  deposit["entries"] = std::move(entries);
  deposit["paths"] = std::move(paths);
  deposit["blocks"] = std::move(blocks);
  deposit.erase("renderedContent");
}

void retain_current_versions_paths(Json& deposit, const std::vector<std::string>& paths) {
  const std::vector<std::string> normal = normalised_paths(paths);
  const std::unordered_set<std::string> wanted(normal.begin(), normal.end());
  const Json* entries = deposit_entry_list(deposit);
  if (wanted.empty() || entries == nullptr) {
    deposit = empty_current_versions();
    return;
  }
  std::vector<Json> kept;
  for (const Json& entry : *entries) {
    if (wanted.contains(deposit_entry_path(entry))) kept.push_back(entry);
  }
  store_current_versions_entries(deposit, std::move(kept));
}

void keep_current_versions_paths(Json& deposit, const std::vector<std::string>& paths) {
  const std::vector<std::string> normal = normalised_paths(paths);
  if (normal.empty()) return;
  retain_current_versions_paths(deposit, normal);
}

void order_current_versions_paths(Json& deposit, const std::vector<std::string>& paths) {
  std::vector<std::string> listed;
  std::unordered_set<std::string> seen;
  for (std::string& path : normalised_paths(paths)) {
    if (seen.insert(path).second) listed.push_back(std::move(path));
  }
  const Json* entries = deposit_entry_list(deposit);
  if (listed.empty() || entries == nullptr) {
    deposit = empty_current_versions();
    return;
  }
  std::unordered_map<std::string, const Json*> by_path;
  for (const Json& entry : *entries) {
    const std::string path = deposit_entry_path(entry);
    if (!path.empty()) by_path.emplace(path, &entry);
  }
  std::vector<Json> ordered;
  for (const std::string& path : listed) {
    if (const auto found = by_path.find(path); found != by_path.end()) ordered.push_back(*found->second);
  }
  store_current_versions_entries(deposit, std::move(ordered));
}

void upsert_current_versions_entries(Json& deposit, const std::vector<Json>& blocks) {
  if (blocks.empty()) return;
  if (!deposit.is_object()) deposit = empty_current_versions();
  std::vector<Json> entries = entries_of(deposit);
  std::unordered_map<std::string, std::size_t> by_path;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::string path = deposit_entry_path(entries[i]);
    if (!path.empty()) by_path.emplace(path, i);
  }
  for (const Json& block : blocks) {
    const std::string path = deposit_block_path(block);
    const std::string key = current_versions_block_key(block);
    if (path.empty() || key.empty()) continue;
    const bool complete = deposit_block_complete(block);
    if (!complete && is_sealable_source_path(path)) continue;
    const auto found = by_path.find(path);
    if (found == by_path.end()) {
      by_path.emplace(path, entries.size());
      entries.push_back(written_entry(path, Json::array({block})));
      continue;
    }
    Json& entry = entries[found->second];
    const Json* held = deposit_entry_blocks(entry);
    std::vector<Json> list = held != nullptr ? held->get<std::vector<Json>>() : std::vector<Json>();
    if (!complete && std::any_of(list.begin(), list.end(), deposit_block_complete)) continue;
    const auto same_key = std::find_if(list.begin(), list.end(), [&](const Json& existing) {
      return current_versions_block_key(existing) == key;
    });
    if (same_key != list.end()) {
      *same_key = block;
    } else {
      if (complete) list.clear();
      list.push_back(block);
    }
    entry = written_entry(path, Json(std::move(list)));
  }
  store_current_versions_entries(deposit, std::move(entries));
}

}  // namespace quorvex::tools
