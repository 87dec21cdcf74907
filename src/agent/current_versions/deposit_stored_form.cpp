#include "agent/current_versions/deposit_stored_form.h"

#include <cmath>
#include <initializer_list>
#include <limits>
#include <string_view>

#include "agent/current_versions/deposit_block.h"
#include "paths/path_forms.h"
#include "records/record_json.h"
#include "support/json_members.h"
#include "support/text.h"

namespace quorvex::tools {

using records::CurrentVersionsDeposit;
using records::DepositBlock;
namespace {

// An entry's members as the deposit writes them.
struct StoredEntryMembers {
  const Json* path = nullptr;
  const Json* blocks = nullptr;
  const Json* retain_wakes = nullptr;
  const Json* content_fingerprint = nullptr;
  bool others = false;

  // The entry's blocks, only when they are a list.
  const Json* block_list() const { return blocks != nullptr && blocks->is_array() ? blocks : nullptr; }
};

constexpr JsonMemberName<StoredEntryMembers> kEntryMembers[] = {
    {"path", &StoredEntryMembers::path},
    {"blocks", &StoredEntryMembers::blocks},
    {"retainWakes", &StoredEntryMembers::retain_wakes},
    {"contentFingerprint", &StoredEntryMembers::content_fingerprint},
};

// A deposit's lists, each only when it is one.
struct StoredDepositLists {
  const Json* entries = nullptr;
  const Json* paths = nullptr;
  const Json* blocks = nullptr;
  bool others = false;
};

constexpr JsonMemberName<StoredDepositLists> kDepositLists[] = {
    {"entries", &StoredDepositLists::entries},
    {"paths", &StoredDepositLists::paths},
    {"blocks", &StoredDepositLists::blocks},
};

StoredDepositLists stored_deposit_lists(const Json& deposit) {
  StoredDepositLists lists = json_members(deposit, kDepositLists);
  for (const Json** list : {&lists.entries, &lists.paths, &lists.blocks}) {
    if (*list != nullptr && !(*list)->is_array()) *list = nullptr;
  }
  return lists;
}

bool is_text(const Json* value) { return value != nullptr && value->is_string(); }

// The entry's "path" normalised when it is a string; empty otherwise.
std::string stored_entry_path(const StoredEntryMembers& entry) {
  return is_text(entry.path) ? paths::rooted_path_form_or_empty(entry.path->get_ref<const std::string&>()) : std::string();
}

// "retainWakes" when it is an integer that fits 64 signed bits (a float does not count).
std::optional<std::int64_t> stored_retain_wakes(const Json* value) {
  if (value == nullptr || !value->is_number_integer()) return std::nullopt;
  if (value->is_number_unsigned()) {
    const auto number = value->get<std::uint64_t>();
    if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return static_cast<std::int64_t>(number);
  }
  return value->get<std::int64_t>();
}

// Whether writing the reading gives exactly the stored entry (its blocks each as they are written).
bool in_written_form(const Json& entry, const StoredEntryMembers& stored, const records::DepositEntry& read) {
  if (!entry.is_object() || stored.others) return false;
  if (!is_text(stored.path) || read.path.empty() || stored.path->get_ref<const std::string&>() != read.path) return false;
  if (stored.block_list() == nullptr) return false;
  const Json* wakes = stored.retain_wakes;
  if (wakes == nullptr || !wakes->is_number_integer() || !read.retain_wakes) return false;
  if (const Json* fingerprint = stored.content_fingerprint) {
    if (!is_text(fingerprint) || fingerprint->get_ref<const std::string&>().empty()) return false;
  }
  return true;
}

records::DepositEntry read_deposit_entry(const Json& entry) {
  const StoredEntryMembers stored = json_members(entry, kEntryMembers);
  records::DepositEntry read;
  read.path = stored_entry_path(stored);
  if (const Json* blocks = stored.block_list()) {
    read.blocks.reserve(blocks->size());
    for (const Json& block : *blocks) read.blocks.push_back(read_deposit_block(block));
  }
  read.is_object = entry.is_object();
  read.retain_wakes = stored_retain_wakes(stored.retain_wakes);
  if (is_text(stored.content_fingerprint)) read.content_fingerprint = stored.content_fingerprint->get<std::string>();
  if (!in_written_form(entry, stored, read)) read.written = entry.dump();
  return read;
}

Json write_deposit_entry(const records::DepositEntry& entry) {
  if (!entry.written.empty()) {
    Json kept = Json::parse(entry.written);
    // The only member the operations change on an entry they do not write anew.
    if (entry.retain_wakes && kept.is_object()) kept["retainWakes"] = *entry.retain_wakes;
    return kept;
  }
  Json blocks = Json::array();
  for (const DepositBlock& block : entry.blocks) blocks.push_back(write_deposit_block(block));
  Json out = {{"path", entry.path}, {"blocks", std::move(blocks)}, {"retainWakes", entry.retain_wakes.value_or(records::kDepositRetainWakes)}};
  if (!entry.content_fingerprint.empty()) out.emplace("contentFingerprint", entry.content_fingerprint);
  return out;
}

// The "paths" and "blocks" the stored entries give: each entry's "path" as it is, and all their blocks.
void derive_lists(const Json& entries, Json& paths, Json& blocks) {
  paths = Json::array();
  blocks = Json::array();
  if (!entries.is_array()) return;
  for (const Json& entry : entries) {
    const StoredEntryMembers stored = json_members(entry, kEntryMembers);
    if (stored.path != nullptr) paths.push_back(*stored.path);
    if (const Json* held = stored.block_list()) {
      for (const Json& block : *held) blocks.push_back(block);
    }
  }
}

// Whether the stored "paths" and "blocks" are the ones the entries give, compared without copying them.
bool lists_derived(const StoredDepositLists& stored) {
  const Json* paths = stored.paths;
  const Json* blocks = stored.blocks;
  if (paths == nullptr || blocks == nullptr) return false;
  std::size_t path_at = 0;
  std::size_t block_at = 0;
  if (stored.entries != nullptr) {
    for (const Json& entry : *stored.entries) {
      const StoredEntryMembers members = json_members(entry, kEntryMembers);
      if (const Json* path = members.path) {
        if (path_at >= paths->size() || (*paths)[path_at] != *path) return false;
        ++path_at;
      }
      if (const Json* held = members.block_list()) {
        for (const Json& block : *held) {
          if (block_at >= blocks->size() || (*blocks)[block_at] != block) return false;
          ++block_at;
        }
      }
    }
  }
  return path_at == paths->size() && block_at == blocks->size();
}

}  // namespace

std::optional<CurrentVersionsDeposit> read_current_versions_deposit(const Json& stored) {
  if (!stored.is_object()) return std::nullopt;
  CurrentVersionsDeposit deposit;
  const StoredDepositLists lists = stored_deposit_lists(stored);
  deposit.lists_entries = lists.entries != nullptr;
  if (lists.entries != nullptr) {
    deposit.entries.reserve(lists.entries->size());
    for (const Json& entry : *lists.entries) deposit.entries.push_back(read_deposit_entry(entry));
  }
  deposit.derived_lists = lists_derived(lists);
  if (!deposit.derived_lists) {
    if (lists.paths != nullptr) {
      for (const Json& path : *lists.paths) {
        if (!path.is_string()) continue;
        std::string normal = paths::rooted_path_form_or_empty(path.get_ref<const std::string&>());
        if (!normal.empty()) deposit.listed_paths.push_back(std::move(normal));
      }
    }
    if (lists.blocks != nullptr) {
      for (const Json& block : *lists.blocks) deposit.listed_blocks.push_back(read_deposit_block(block));
    }
  }
  Json others = Json::object();
  for (const auto& [key, value] : stored.items()) {
    if (key == "entries" && deposit.lists_entries) continue;
    if ((key == "paths" || key == "blocks") && deposit.derived_lists) continue;
    others[key] = value;
  }
  if (!others.empty()) deposit.other_members = others.dump();
  return deposit;
}

std::optional<CurrentVersionsDeposit> read_current_versions_deposit(const std::optional<Json>& stored) {
  if (!stored) return std::nullopt;
  return read_current_versions_deposit(*stored);
}

Json write_current_versions_deposit(const CurrentVersionsDeposit& deposit) {
  Json out = deposit.other_members.empty() ? Json::object() : Json::parse(deposit.other_members);
  Json entries = Json::array();
  for (const records::DepositEntry& entry : deposit.entries) entries.push_back(write_deposit_entry(entry));
  if (deposit.derived_lists) {
    Json paths;
    Json blocks;
    derive_lists(entries, paths, blocks);
    out["paths"] = std::move(paths);
    out["blocks"] = std::move(blocks);
  }
  if (deposit.lists_entries) out["entries"] = std::move(entries);
  return out;
}

std::optional<Json> write_current_versions_deposit(const std::optional<CurrentVersionsDeposit>& deposit) {
  if (!deposit) return std::nullopt;
  return write_current_versions_deposit(*deposit);
}

}  // namespace quorvex::tools
