#include "agent/tools/current_versions/seat_expiry.h"

#include <algorithm>
#include <string_view>

#include "paths/path_forms.h"
#include "support/text.h"
#include "agent/core/tool_wire_text.h"

namespace quorvex::tools::wire {
namespace {

void take_path(std::vector<std::string>& paths, std::string_view candidate) {
  std::string path = paths::rooted_path_form_or_empty(candidate);
  if (path.empty() || std::find(paths.begin(), paths.end(), path) != paths.end()) return;
  paths.push_back(std::move(path));
}

// The non-blank trimmed texts of the array member.
std::vector<std::string> trimmed_texts_of(const Json& object, const char* key) {
  std::vector<std::string> texts;
  if (const Json* list = array_member(object, key)) {
    for (const Json& item : *list) {
      if (!item.is_string()) continue;
      std::string text = trimmed(item.get_ref<const std::string&>());
      if (!text.empty()) texts.push_back(std::move(text));
    }
  }
  return texts;
}

}  // namespace

// The changes of "mutation" results are among the changes of all results, so walking every result's
// completed changes covers the mutated paths too.
std::vector<std::string> collect_touched_paths(std::span<const ToolResult> results) {
  std::vector<std::string> paths;
  for (const ToolResult& tool_result : results) {
    const Json& result = tool_result.body;
    if (!result.is_object()) continue;
    if (const auto inspect = result.find("inspectPaths"); inspect != result.end() && inspect->is_array()) {
      for (const Json& path : *inspect) {
        if (path.is_string() && !trim_white_space(path.get_ref<const std::string&>()).empty()) {
          take_path(paths, path.get_ref<const std::string&>());
        }
      }
    }
    if (const auto changes = result.find("completedChanges");
        changes != result.end() && changes->is_array()) {
      for (const Json& change : *changes) {
        if (!change.is_object()) continue;
        const auto path = change.find("path");
        if (path != change.end() && path->is_string()) take_path(paths, path->get_ref<const std::string&>());
      }
    }
  }
  return paths;
}

std::vector<std::string> collect_mutated_result_paths(std::span<const ToolResult> results) {
  std::vector<std::string> paths;
  for (const ToolResult& result : results) {
    const std::string kind = trimmed(result.wire_kind);
    if (kind == "mutation") {
      if (const Json* changes = array_member(result.body, "completedChanges")) {
        for (const Json& change : *changes) {
          if (!change.is_object()) continue;
          const auto path = change.find("path");
          if (path != change.end() && path->is_string()) take_path(paths, path->get_ref<const std::string&>());
        }
      }
    } else if (kind == "inspect" || kind == "terminal") {
      if (const Json* inspect = array_member(result.body, "inspectPaths")) {
        for (const Json& path : *inspect) {
          if (path.is_string()) take_path(paths, path.get_ref<const std::string&>());
        }
      }
    }
  }
  return paths;
}

std::vector<std::string> collect_emitted_mutation_paths(std::span<const ToolResult> results) {
  std::vector<std::string> paths;
  for (const ToolResult& result : results) {
    if (trimmed(result.wire_kind) != "mutation") continue;
    const Json* changes = array_member(result.body, "completedChanges");
    if (changes == nullptr || changes->empty()) continue;
    std::vector<std::string> released = trimmed_texts_of(result.body, "previous_file_reads_no_longer_needed");
    if (released.empty()) {
      released = trimmed_texts_of(result.emitted_arguments, "previous_file_reads_no_longer_needed");
    }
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
