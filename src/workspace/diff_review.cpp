#include "workspace/diff_review.h"

#include <algorithm>
#include <utility>

#include "state/app_registry.h"
#include "support/text.h"
#include "workspace/file_mutations.h"
#include "workspace/path_jail.h"
#include "workspace/path_rules.h"

namespace quorvex::workspace {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kNoWorkspaceError = "Open a workspace folder before running this command.";

bool same_folder(const fs::path& a, const fs::path& b) {
  const fs::path left = normalize_path_lexically(fs::absolute(a));
  const fs::path right = normalize_path_lexically(fs::absolute(b));
  if (left == right) return true;
  const auto real_left = resolve_real_path(left);
  const auto real_right = resolve_real_path(right);
  return real_left && real_right && *real_left == *real_right;
}

}  // namespace

Result<BaselineMap> WindowBaselines::copy(const std::string& label) {
  auto maps = maps_.lock();
  if (!maps.ok()) return Err(state::kDesktopStateLockFailed);
  auto it = maps.value()->find(label);
  if (it == maps.value()->end()) return BaselineMap{};
  return it->second;
}

void WindowBaselines::forget(const std::string& label) {
  auto maps = maps_.lock();
  if (maps.ok()) maps.value()->erase(label);
}

std::string baseline_key(std::string_view path) {
  std::string text = forward_slashes(path);
  const std::size_t first = text.find_first_not_of('/');
  return "/" + (first == std::string::npos ? std::string() : text.substr(first));
}

std::vector<std::string> diff_review_selection(const std::optional<Json>& args) {
  std::vector<std::string> keys;
  if (!args || !args->is_object()) return keys;
  if (auto path = args->find("path"); path != args->end() && path->is_string()) {
    keys.push_back(baseline_key(path->get<std::string>()));
  }
  if (auto paths = args->find("paths"); paths != args->end() && paths->is_array()) {
    for (const Json& member : *paths) {
      if (member.is_string()) keys.push_back(baseline_key(member.get<std::string>()));
    }
  }
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  return keys;
}

void record_window_baseline(state::AppRegistry& registry, WindowBaselines& baselines,
                            const std::string& label, const fs::path& root, std::string_view path_text,
                            const fs::path& target) {
  std::optional<fs::path> workspace;
  {
    auto windows = registry.lock_windows();
    if (!windows.ok()) return;
    workspace = (*windows.value())[label].workspace_root;
  }
  if (!workspace || !same_folder(*workspace, root)) return;
  auto relative = sanitize_relative_path(path_text);
  if (!relative.ok()) return;
  const std::string key = "/" + relative->generic_string();
  baselines.remember(label, key, [&] {
    auto text = read_utf8_file(target);
    return text.ok() ? std::move(text).value() : std::string();
  });
}

Result<std::vector<ReviewEntry>> collect_review_entries(const BaselineMap& baselines,
                                                        const std::optional<fs::path>& workspace_root,
                                                        const std::vector<std::string>& selection) {
  std::vector<ReviewEntry> entries;
  for (const auto& [key, text] : baselines) {
    if (!selection.empty() && !std::binary_search(selection.begin(), selection.end(), key)) continue;
    if (!workspace_root) return Err(std::string(kNoWorkspaceError));
    auto file = confine_to_root(*workspace_root, key);
    if (!file.ok()) return Err(file.error());
    entries.push_back(ReviewEntry{key, text, *file});
  }
  return entries;
}

std::string render_line_diff(std::string_view baseline, std::string_view current, std::string_view key) {
  const auto old_lines = split_lines(baseline);
  const auto new_lines = split_lines(current);
  std::string out = "--- a" + std::string(key) + "\n+++ b" + std::string(key);
  auto line = [&out](char mark, std::string_view text) {
    out += '\n';
    out += mark;
    out += text;
  };
  const std::size_t count = std::max(old_lines.size(), new_lines.size());
  for (std::size_t i = 0; i < count; ++i) {
    const bool has_old = i < old_lines.size();
    const bool has_new = i < new_lines.size();
    if (has_old && has_new && old_lines[i] == new_lines[i]) {
      line(' ', old_lines[i]);
      continue;
    }
    if (has_old) line('-', old_lines[i]);
    if (has_new) line('+', new_lines[i]);
  }
  return out;
}

std::string render_workspace_diffs(const std::vector<ReviewEntry>& entries,
                                   const std::vector<std::string>& selection) {
  struct Changed {
    const ReviewEntry* entry;
    std::string current;
    DiffStats stats;
  };
  std::vector<Changed> changed;
  for (const ReviewEntry& entry : entries) {
    auto text = read_utf8_file(entry.file);
    std::string current = text.ok() ? std::move(text).value() : std::string();
    const DiffStats stats = count_changed_lines(entry.baseline, current);
    if (stats.added > 0 || stats.removed > 0) changed.push_back({&entry, std::move(current), stats});
  }
  if (changed.empty()) return "Workspace Diffs\nNo current workspace changes.";
  std::stable_sort(changed.begin(), changed.end(),
                   [](const Changed& a, const Changed& b) { return a.entry->key < b.entry->key; });

  std::vector<std::string> lines{"Workspace Diffs"};
  for (const Changed& item : changed) {
    lines.push_back("- " + item.entry->key + " modified +" + std::to_string(item.stats.added) + " -" +
                    std::to_string(item.stats.removed));
  }
  if (!selection.empty()) {
    lines.emplace_back();
    for (const Changed& item : changed) {
      lines.push_back("### " + item.entry->key);
      lines.push_back("```diff");
      lines.push_back(render_line_diff(item.entry->baseline, item.current, item.entry->key));
      lines.push_back("```");
      lines.emplace_back();
    }
  }
  std::string report;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) report += '\n';
    report += lines[i];
  }
  const std::size_t end = report.find_last_not_of(" \t\r\n\f\v");
  report.erase(end == std::string::npos ? 0 : end + 1);
  return report;
}

}  // namespace quorvex::workspace
