#include "agent/tools/shared/current_versions/deposit_coverage.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "agent/tools/shared/current_versions/deposit_block.h"
#include "agent/tools/shared/current_versions/deposit_entries.h"
#include "agent/core/tool_wire_text.h"
#include "paths/path_forms.h"

namespace quorvex::tools {
namespace {

std::map<std::string, std::vector<Json>> blocks_by_path(const Json& deposit) {
  std::map<std::string, std::vector<Json>> grouped;
  const Json* entries = deposit_entry_list(deposit);
  if (entries != nullptr && !entries->empty()) {
    for (const Json& entry : *entries) {
      const std::string path = deposit_entry_path(entry);
      if (path.empty()) continue;
      std::vector<Json>& list = grouped[path];
      if (const Json* blocks = deposit_entry_blocks(entry)) list.insert(list.end(), blocks->begin(), blocks->end());
    }
    return grouped;
  }
  if (const Json* blocks = deposit_block_list(deposit)) {
    for (const Json& block : *blocks) {
      const std::string path = deposit_block_path(block);
      if (!path.empty()) grouped[path].push_back(block);
    }
  }
  return grouped;
}

}  // namespace

Json merge_current_versions_entries(const Json& deposit) {
  Json coverage = Json::object();
  for (auto& [path, blocks] : blocks_by_path(deposit)) {
    sort_blocks_by_start(blocks);
    std::int64_t next = 1;
    std::int64_t max_end = 0;
    bool contiguous = true;
    bool any_complete = false;
    std::optional<std::int64_t> total;
    for (const Json& block : blocks) {
      const auto start = deposit_block_start(block);
      const auto end = deposit_block_end(block);
      if (start && end) {
        contiguous = contiguous && *start == next;
        max_end = std::max(max_end, *end);
        if (*end >= next) next = *end == INT64_MAX ? *end : *end + 1;
      }
      any_complete = any_complete || deposit_block_complete(block);
      const auto lines = deposit_block_total_lines(block);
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

Json current_versions_blocks_by_path(const Json& deposit) {
  Json map = Json::object();
  const auto take = [&map](const std::string& key, const Json& block) {
    if (map.contains(key)) return;
    std::string fingerprint = deposit_block_fingerprint(block);
    if (!fingerprint.empty()) map[key] = std::move(fingerprint);
  };
  if (const Json* entries = deposit_entry_list(deposit)) {
    for (const Json& entry : *entries) {
      const std::string key = deposit_entry_path(entry);
      if (const Json* blocks = deposit_entry_blocks(entry)) {
        for (const Json& block : *blocks) take(key, block);
      }
    }
    if (!map.empty()) return map;
  }
  if (const Json* blocks = deposit_block_list(deposit)) {
    for (const Json& block : *blocks) take(deposit_block_path(block), block);
  }
  return map;
}

}  // namespace quorvex::tools
