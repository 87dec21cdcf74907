#include "agent/current_versions/deposit_coverage.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

namespace quorvex::tools {

using records::CurrentVersionsDeposit;
using records::DepositBlock;
using records::DepositEntry;
namespace {

using BlockList = std::vector<const DepositBlock*>;

std::map<std::string, BlockList> coverage_blocks_by_path(const CurrentVersionsDeposit& deposit) {
  std::map<std::string, BlockList> grouped;
  if (!deposit.entries.empty()) {
    for (const DepositEntry& entry : deposit.entries) {
      if (entry.path.empty()) continue;
      BlockList& list = grouped[entry.path];
      for (const DepositBlock& block : entry.blocks) list.push_back(&block);
    }
    return grouped;
  }
  // Derived lists hold the entries' blocks: none here.
  if (!deposit.derived_lists) {
    for (const DepositBlock& block : deposit.listed_blocks) {
      if (!block.sealed.path.empty()) grouped[block.sealed.path].push_back(&block);
    }
  }
  return grouped;
}

// By start, blocks without one first; stable.
void sort_coverage_blocks(BlockList& blocks) {
  std::stable_sort(blocks.begin(), blocks.end(), [](const DepositBlock* a, const DepositBlock* b) {
    if (!b->sealed.start) return false;
    if (!a->sealed.start) return true;
    return *a->sealed.start < *b->sealed.start;
  });
}

}  // namespace

Json merge_current_versions_entries(const CurrentVersionsDeposit& deposit) {
  Json coverage = Json::object();
  for (auto& [path, blocks] : coverage_blocks_by_path(deposit)) {
    sort_coverage_blocks(blocks);
    std::int64_t next = 1;
    std::int64_t max_end = 0;
    bool contiguous = true;
    bool any_complete = false;
    std::optional<std::int64_t> total;
    for (const DepositBlock* block : blocks) {
      const auto& start = block->sealed.start;
      const auto& end = block->sealed.end;
      if (start && end) {
        contiguous = contiguous && *start == next;
        max_end = std::max(max_end, *end);
        if (*end >= next) next = *end == INT64_MAX ? *end : *end + 1;
      }
      any_complete = any_complete || block->sealed.complete_file;
      const auto& lines = block->sealed.total_lines;
      if (lines && *lines > 0) total = std::max(total.value_or(0), *lines);
    }
    if (max_end <= 0 && !any_complete) continue;
    const bool complete = any_complete || (total && contiguous && max_end == *total);
    coverage[path] = {{"complete", complete},
                      {"contiguous", contiguous},
                      {"coveredEnd", max_end},
                      {"covered_end_line", max_end},
                      {"totalLines", total ? Json(*total) : Json(nullptr)}};
  }
  return coverage;
}

std::map<std::string, std::string> current_versions_blocks_by_path(const CurrentVersionsDeposit& deposit) {
  std::map<std::string, std::string> map;
  const auto take = [&map](const std::string& key, const DepositBlock& block) {
    if (map.contains(key) || block.sealed.content_fingerprint.empty()) return;
    map.emplace(key, block.sealed.content_fingerprint);
  };
  for (const DepositEntry& entry : deposit.entries) {
    for (const DepositBlock& block : entry.blocks) take(entry.path, block);
  }
  if (!map.empty()) return map;
  // Derived lists hold the entries' blocks, which gave none.
  if (!deposit.derived_lists) {
    for (const DepositBlock& block : deposit.listed_blocks) take(block.sealed.path, block);
  }
  return map;
}

}  // namespace quorvex::tools
