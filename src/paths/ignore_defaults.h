#pragma once
// The workspace's built-in view rules: the names that are never walked, watched,
// indexed or shown to the agent, and the exceptions to the rule that hides every
// path with a component starting with ".". Both come from JSON documents built
// into the program, each parsed once per process at its first use. They sit beside
// the path rules so that every layer that judges a path (the workspace walk, the
// terminal output filter) reads the same names.

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace quorvex::paths {

// The text of "workspaceIgnoreDefaults.json" and "workspaceVisibleDotDefaults.json".
std::string_view workspace_ignore_defaults_json();
std::string_view workspace_visible_dot_defaults_json();

// Every name of every group of the ignore defaults, flattened into one set.
const std::unordered_set<std::string>& default_ignored_names();

struct VisibleDotDefaults {
  std::unordered_set<std::string> file_names;   // "visibleDotFileNames"
  std::vector<std::string> file_name_prefixes;  // "visibleDotFileNamePrefixes", in document order
  std::vector<std::string> path_prefixes;       // "visibleDotPathPrefixes", in document order
};
const VisibleDotDefaults& visible_dot_defaults();

// True when a component of the relative path (backslashes read as "/", leading
// slashes dropped) is exactly one of the default ignored names.
bool has_default_ignored_component(std::string_view relative_path);

// True when the relative path is hidden by the dot rule: some component starts
// with "." and neither a visible path prefix nor a visible leaf name lets it through.
bool is_hidden_dot_path(std::string_view relative_path);

}  // namespace quorvex::paths
