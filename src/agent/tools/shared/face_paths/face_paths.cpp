#include "agent/tools/shared/face_paths/face_paths.h"

#include <algorithm>

#include "support/text.h"
#include "agent/core/arguments/tool_argument_readers.h"

namespace quorvex::tools {

namespace {

void push_text(std::vector<std::string>& paths, const Json* value) {
  if (value != nullptr && value->is_string()) {
    tools::push_distinct_edit_path(paths, value->get_ref<const std::string&>());
  }
}

bool is_name_byte(char c) {
  return c == '.' || c == '/' || c == '_' || c == '-' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         (c >= '0' && c <= '9');
}

bool is_cut_off_prefix(std::string_view prefix, std::string_view path) {
  return !prefix.empty() && prefix.size() < path.size() && path.starts_with(prefix) &&
         is_name_byte(path[prefix.size()]);
}

bool is_bare_file_name(std::string_view name, std::string_view path) {
  if (name.find('/') != std::string_view::npos) return false;
  const std::size_t slash = path.rfind('/');
  return slash != std::string_view::npos && path.substr(slash + 1) == name;
}

}  // namespace

void gather_paths_from_value(const Json& value, std::vector<std::string>& paths) {
  push_text(paths, find_member(value, "path"));
  if (const Json* edits = array_member(value, "edits")) {
    for (const Json& edit : *edits) push_text(paths, find_member(edit, "path"));
  }
  if (const Json* files = array_member(value, "files")) {
    for (const Json& file : *files) push_text(paths, file.is_string() ? &file : find_member(file, "path"));
  }
  if (const Json* listed = array_member(value, "paths")) {
    for (const Json& path : *listed) push_text(paths, &path);
  }
  if (const Json* arguments = find_member(value, "arguments")) gather_paths_from_value(*arguments, paths);
  for (std::string_view key : {"payloads", "actions"}) {
    if (const Json* elements = array_member(value, key)) {
      for (const Json& element : *elements) gather_paths_from_value(element, paths);
    }
  }
}

bool is_covered_by_path(std::string_view listed, std::string_view path) {
  if (listed.empty() || path.empty() || listed == path) return false;
  return is_cut_off_prefix(listed, path) || is_bare_file_name(listed, path);
}

void merge_face_paths(std::vector<std::string>& paths, const std::vector<std::string>& candidates) {
  for (const std::string& raw : candidates) {
    const std::string_view candidate = trim_white_space(raw);
    if (candidate.empty()) continue;
    const bool superseded = std::ranges::any_of(paths, [&](const std::string& listed) {
      return listed == candidate || is_cut_off_prefix(candidate, listed) ||
             is_bare_file_name(candidate, listed);
    });
    if (superseded) continue;
    std::erase_if(paths, [&](const std::string& listed) { return is_covered_by_path(listed, candidate); });
    paths.emplace_back(candidate);
  }
}

std::vector<std::string> collect_face_paths(const Json& arguments) {
  std::vector<std::string> gathered;
  gather_paths_from_value(arguments, gathered);
  std::vector<std::string> paths;
  merge_face_paths(paths, gathered);
  return paths;
}

}  // namespace quorvex::tools
