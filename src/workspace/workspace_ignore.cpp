#include "workspace/workspace_ignore.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "paths/path_rules.h"
#include "support/files.h"
#include "workspace/ignore_defaults.h"

namespace quorvex::workspace {
namespace fs = std::filesystem;

namespace {

// The pattern lines of an ignore file: lines blank after trimming, and comments, are left out.
std::optional<std::vector<std::string>> read_pattern_lines(const fs::path& file) {
  std::error_code error;
  if (!fs::is_regular_file(file, error)) return std::nullopt;
  auto text = read_text_file(file);
  if (!text.ok()) return std::nullopt;
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= text->size()) {
    std::size_t end = text->find('\n', start);
    if (end == std::string::npos) end = text->size();
    std::string line = text->substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t first = line.find_first_not_of(" \t\f\v");
    if (first != std::string::npos && line[first] != '#') lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

void add_lines(GitignoreMatcher& matcher, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) matcher.add_line(line);
}

}  // namespace

std::optional<GitignoreMatcher> load_dir_gitignore(const fs::path& folder) {
  auto lines = read_pattern_lines(folder / ".gitignore");
  if (!lines) return std::nullopt;
  GitignoreMatcher matcher;
  add_lines(matcher, *lines);
  return matcher;
}

WorkspaceIgnore load_workspace_ignore(const fs::path& root) {
  std::optional<GitignoreMatcher> rules = load_dir_gitignore(root);
  if (auto exclude = read_pattern_lines(root / ".git" / "info" / "exclude")) {
    // The exclude file comes last, so its patterns win over the root's .gitignore.
    GitignoreMatcher combined;
    if (auto own = read_pattern_lines(root / ".gitignore")) add_lines(combined, *own);
    add_lines(combined, *exclude);
    rules = std::move(combined);
  }
  WorkspaceIgnore ignore{root, {}};
  ignore.levels.push_back(IgnoreLevel{"", std::move(rules)});
  return ignore;
}

void add_gitignore_dir(WorkspaceIgnore& ignore, const fs::path& folder, std::string_view base) {
  if (base.empty()) return;
  auto rules = load_dir_gitignore(folder);
  if (!rules) return;
  ignore.levels.push_back(IgnoreLevel{std::string(base), std::move(rules)});
}

namespace {

const IgnoreLevel& level_of(const IgnoreLevel& level) { return level; }
const IgnoreLevel& level_of(const IgnoreLevel* level) { return *level; }

template <class Levels>
bool ignored_rel_path(const Levels& levels, std::string_view relative_path, bool is_folder) {
  std::string path = paths::forward_slashes(relative_path);
  const std::size_t first = path.find_first_not_of('/');
  path.erase(0, first == std::string::npos ? path.size() : first);
  const std::size_t last_slash = path.rfind('/');
  if (path.substr(last_slash == std::string::npos ? 0 : last_slash + 1) == ".DS_Store") return true;
  if (has_default_ignored_component(path)) return true;

  // The path itself, then every folder above it (always as folders).
  std::vector<std::pair<std::string, bool>> candidates;
  std::string candidate = path;
  candidates.emplace_back(candidate, is_folder);
  for (std::size_t cut = candidate.rfind('/'); cut != std::string::npos; cut = candidate.rfind('/')) {
    candidate.resize(cut);
    candidates.emplace_back(candidate, true);
  }
  for (const auto& entry : levels) {
    const IgnoreLevel& level = level_of(entry);
    if (!level.rules) continue;
    for (const auto& [text, folder] : candidates) {
      std::string_view inside;
      if (level.base.empty()) {
        if (text.empty()) continue;
        inside = text;
      } else if (text == level.base) {
        inside = {};
      } else if (text.size() > level.base.size() && text.compare(0, level.base.size(), level.base) == 0 &&
                 text[level.base.size()] == '/') {
        inside = std::string_view(text).substr(level.base.size() + 1);
      } else {
        continue;
      }
      if (level.rules->matched(inside, folder) == IgnoreMatch::Ignore) return true;
    }
  }
  return false;
}

template <class Levels>
bool ignored_walk_entry(const Levels& levels, std::string_view relative_path, std::string_view name,
                        bool is_folder) {
  // A backslash counts as a separator there: the full test reads such paths.
  if (relative_path.find('\\') != std::string_view::npos) return ignored_rel_path(levels, relative_path, is_folder);
  if (name == ".DS_Store") return true;
  static const std::size_t longest_default = [] {
    std::size_t longest = 0;
    for (const std::string& known : default_ignored_names()) longest = std::max(longest, known.size());
    return longest;
  }();
  if (!name.empty() && name.size() <= longest_default && default_ignored_names().count(std::string(name))) {
    return true;
  }
  for (const auto& entry : levels) {
    const IgnoreLevel& level = level_of(entry);
    if (!level.rules) continue;
    std::string_view inside = relative_path;
    if (!level.base.empty()) {
      if (relative_path.size() <= level.base.size() || !relative_path.starts_with(level.base) ||
          relative_path[level.base.size()] != '/') {
        continue;
      }
      inside.remove_prefix(level.base.size() + 1);
    }
    if (level.rules->matched(inside, is_folder) == IgnoreMatch::Ignore) return true;
  }
  return false;
}

}  // namespace

bool is_ignored_rel_path(const WorkspaceIgnore& ignore, std::string_view relative_path, bool is_folder) {
  return ignored_rel_path(ignore.levels, relative_path, is_folder);
}

bool is_ignored_walk_entry(const WorkspaceIgnore& ignore, std::string_view relative_path, std::string_view name,
                           bool is_folder) {
  return ignored_walk_entry(ignore.levels, relative_path, name, is_folder);
}

bool is_ignored_walk_entry(std::span<const IgnoreLevel* const> levels, std::string_view relative_path,
                           std::string_view name, bool is_folder) {
  return ignored_walk_entry(levels, relative_path, name, is_folder);
}

}  // namespace quorvex::workspace
