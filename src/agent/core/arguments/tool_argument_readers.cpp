#include "agent/core/arguments/tool_argument_readers.h"

#include <algorithm>

#include "support/text.h"

namespace quorvex::tools {

void push_distinct(std::vector<std::string>& list, std::string_view text) {
  std::string entry = trimmed(text);
  if (entry.empty() || std::find(list.begin(), list.end(), entry) != list.end()) return;
  list.push_back(std::move(entry));
}

void push_distinct_edit_path(std::vector<std::string>& paths, std::string_view path) {
  const std::string_view entry = trim_white_space(path);
  if (entry.empty() || entry == "/" || entry.starts_with("editable_block_id_")) return;
  push_distinct(paths, entry);
}

std::vector<std::string> collect_distinct_paths(std::span<const PathNote> notes) {
  std::vector<std::string> paths;
  bool has_empty = false;
  for (const PathNote& note : notes) {
    if (trim_white_space(note.text).empty()) continue;
    if (note.paths.empty()) {
      if (!has_empty) paths.emplace_back();
      has_empty = true;
      continue;
    }
    for (const std::string& path : note.paths) push_distinct(paths, path);
  }
  return paths;
}

}  // namespace quorvex::tools
