#include "agent/current_versions/seat_expiry.h"

#include <algorithm>
#include <string_view>

#include "agent/core/changed_files.h"
#include "agent/core/tool_wire_text.h"
#include "agent/current_versions/round_file_seats.h"
#include "paths/path_forms.h"
#include "support/text.h"

namespace quorvex::tools::wire {
namespace {

void take_path(std::vector<std::string>& paths, std::string_view candidate) {
  std::string path = paths::rooted_path_form_or_empty(candidate);
  if (path.empty() || std::find(paths.begin(), paths.end(), path) != paths.end()) return;
  paths.push_back(std::move(path));
}

// The paths of the result's "inspectPaths" texts.
void take_inspect_paths(std::vector<std::string>& paths, const ToolResult& result) {
  for (const std::string& path : inspect_path_texts(result)) take_path(paths, path);
}

// The text paths of the result's completed changes.
void take_change_paths(std::vector<std::string>& paths, const ToolResult& result) {
  for (const ChangedFile& change : result_changed_files(result).changes) {
    if (change.path) take_path(paths, *change.path);
  }
}

}  // namespace

// The changes of "mutation" results are among the changes of all results, so walking every result's
// completed changes covers the mutated paths too.
std::vector<std::string> collect_touched_paths(std::span<const ToolResult> results) {
  std::vector<std::string> paths;
  for (const ToolResult& result : results) {
    take_inspect_paths(paths, result);
    take_change_paths(paths, result);
  }
  return paths;
}

std::vector<std::string> collect_mutated_result_paths(std::span<const ToolResult> results) {
  std::vector<std::string> paths;
  for (const ToolResult& result : results) {
    const std::string kind = trimmed(result.wire_kind);
    if (kind == "mutation") {
      take_change_paths(paths, result);
    } else if (kind == "inspect" || kind == "terminal") {
      take_inspect_paths(paths, result);
    }
  }
  return paths;
}

std::vector<std::string> collect_emitted_mutation_paths(std::span<const ToolResult> results) {
  std::vector<std::string> paths;
  for (const ToolResult& result : results) {
    if (trimmed(result.wire_kind) != "mutation") continue;
    const ChangedFiles changed = result_changed_files(result);
    if (changed.changes.empty()) continue;
    const std::vector<std::string> released =
        changed.released_reads.empty() ? read_released_reads(result.emitted_arguments) : changed.released_reads;
    for (const std::string& path : released) take_path(paths, path);
  }
  return paths;
}

std::vector<std::string> expire_seat_countdowns(SeatCountdown& countdown, const std::set<std::string>& seated,
                                                const std::set<std::string>& touched) {
  for (const std::string& path : seated) countdown.try_emplace(path, kTouchedSeatCount);
  std::vector<std::string> expired;
  for (auto it = countdown.begin(); it != countdown.end();) {
    const bool is_seated = seated.count(it->first) > 0;
    if (!is_seated && touched.count(it->first) == 0) {
      it = countdown.erase(it);
    } else if (touched.count(it->first) > 0) {
      it->second = kTouchedSeatCount;
      ++it;
    } else if (it->second >= kTouchedSeatCount) {
      --it->second;
      ++it;
    } else {
      expired.push_back(it->first);
      it = countdown.erase(it);
    }
  }
  return expired;
}

}  // namespace quorvex::tools::wire
