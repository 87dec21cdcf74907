#include "agent/current_versions/deposit_entries.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "agent/current_versions/deposit_block.h"
#include "paths/path_forms.h"
#include "support/json.h"

namespace quorvex::tools {

using records::CurrentVersionsDeposit;
using records::DepositBlock;
using records::DepositEntry;
namespace {

std::vector<std::string> normalised_paths(const std::vector<std::string>& paths) {
  std::vector<std::string> out;
  for (const std::string& path : paths) {
    std::string normal = paths::rooted_path_form_or_empty(path);
    if (!normal.empty()) out.push_back(std::move(normal));
  }
  return out;
}

DepositEntry written_entry(const std::string& path, std::vector<DepositBlock> blocks) {
  DepositEntry entry;
  entry.path = path;
  entry.blocks = std::move(blocks);
  for (const DepositBlock& block : entry.blocks) {
    entry.content_fingerprint = block.sealed.content_fingerprint;
    if (!entry.content_fingerprint.empty()) break;
  }
  return entry;
}

// The other members without those the entries give or that their change makes stale.
std::string without_derived_members(const std::string& other_members) {
  if (other_members.empty()) return {};
  Json others = Json::parse(other_members);
  for (const char* key : {"entries", "paths", "blocks", "renderedContent"}) others.erase(key);
  return others.empty() ? std::string() : others.dump();
}

}  // namespace

std::vector<std::string> collect_current_versions_paths(const CurrentVersionsDeposit& deposit) {
  if (!deposit.derived_lists && !deposit.listed_paths.empty()) return deposit.listed_paths;
  std::vector<std::string> out;
  for (const DepositEntry& entry : deposit.entries) {
    if (!entry.path.empty()) out.push_back(entry.path);
  }
  return out;
}

void age_current_versions_entries(CurrentVersionsDeposit& deposit) {
  if (!deposit.lists_entries) return;
  std::vector<DepositEntry> aged;
  aged.reserve(deposit.entries.size());
  for (DepositEntry& entry : deposit.entries) {
    if (!entry.is_object) {
      aged.push_back(std::move(entry));
      continue;
    }
    std::int64_t left = 5;
    if (entry.retain_wakes) {
      if (*entry.retain_wakes <= 1) continue;
      left = *entry.retain_wakes - 1;
    }
    entry.retain_wakes = left;
    aged.push_back(std::move(entry));
  }
  store_current_versions_entries(deposit, std::move(aged));
}

void store_current_versions_entries(CurrentVersionsDeposit& deposit, std::vector<DepositEntry> entries) {
  deposit.entries = std::move(entries);
  deposit.lists_entries = true;
  deposit.derived_lists = true;
  deposit.listed_paths.clear();
  deposit.listed_blocks.clear();
  deposit.other_members = without_derived_members(deposit.other_members);
}

void retain_current_versions_paths(CurrentVersionsDeposit& deposit, const std::vector<std::string>& paths) {
  const std::vector<std::string> normal = normalised_paths(paths);
  const std::unordered_set<std::string> wanted(normal.begin(), normal.end());
  if (wanted.empty() || !deposit.lists_entries) {
    deposit = CurrentVersionsDeposit();
    return;
  }
  std::vector<DepositEntry> kept;
  for (DepositEntry& entry : deposit.entries) {
    if (wanted.contains(entry.path)) kept.push_back(std::move(entry));
  }
  store_current_versions_entries(deposit, std::move(kept));
}

void keep_current_versions_paths(CurrentVersionsDeposit& deposit, const std::vector<std::string>& paths) {
  const std::vector<std::string> normal = normalised_paths(paths);
  if (normal.empty()) return;
  retain_current_versions_paths(deposit, normal);
}

void order_current_versions_paths(CurrentVersionsDeposit& deposit, const std::vector<std::string>& paths) {
  std::vector<std::string> listed;
  std::unordered_set<std::string> seen;
  for (std::string& path : normalised_paths(paths)) {
    if (seen.insert(path).second) listed.push_back(std::move(path));
  }
  if (listed.empty() || !deposit.lists_entries) {
    deposit = CurrentVersionsDeposit();
    return;
  }
  std::unordered_map<std::string, std::size_t> by_path;
  for (std::size_t at = 0; at < deposit.entries.size(); ++at) {
    if (!deposit.entries[at].path.empty()) by_path.emplace(deposit.entries[at].path, at);
  }
  std::vector<DepositEntry> ordered;
  for (const std::string& path : listed) {
    if (const auto found = by_path.find(path); found != by_path.end()) {
      ordered.push_back(std::move(deposit.entries[found->second]));
    }
  }
  store_current_versions_entries(deposit, std::move(ordered));
}

void upsert_current_versions_entries(CurrentVersionsDeposit& deposit, std::vector<DepositBlock> blocks) {
  if (blocks.empty()) return;
  std::vector<DepositEntry> entries = std::move(deposit.entries);
  std::unordered_map<std::string, std::size_t> by_path;
  for (std::size_t at = 0; at < entries.size(); ++at) {
    if (!entries[at].path.empty()) by_path.emplace(entries[at].path, at);
  }
  const auto is_complete = [](const DepositBlock& block) { return block.sealed.complete_file; };
  for (DepositBlock& block : blocks) {
    const std::string path = block.sealed.path;
    if (path.empty() || block.key.empty()) continue;
    const bool complete = block.sealed.complete_file;
    if (!complete && is_sealable_source_path(path)) continue;
    const auto found = by_path.find(path);
    if (found == by_path.end()) {
      by_path.emplace(path, entries.size());
      std::vector<DepositBlock> list;
      list.push_back(std::move(block));
      entries.push_back(written_entry(path, std::move(list)));
      continue;
    }
    DepositEntry& entry = entries[found->second];
    if (!complete && std::any_of(entry.blocks.begin(), entry.blocks.end(), is_complete)) continue;
    std::vector<DepositBlock> list = std::move(entry.blocks);
    const auto same_key = std::find_if(list.begin(), list.end(),
                                       [&](const DepositBlock& existing) { return existing.key == block.key; });
    if (same_key != list.end()) {
      *same_key = std::move(block);
    } else {
      if (complete) list.clear();
      list.push_back(std::move(block));
    }
    entry = written_entry(path, std::move(list));
  }
  store_current_versions_entries(deposit, std::move(entries));
}

}  // namespace quorvex::tools
