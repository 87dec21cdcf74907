#pragma once
// The review of what a window's file commands changed: each file's text before
// the window first changed it (its baseline) compared line by line, by
// position, with the file's current text, answered as a plain-text report.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/json.h"
#include "support/named_mutex.h"
#include "support/result.h"

namespace quorvex::state {
class AppRegistry;
}  // namespace quorvex::state

namespace quorvex::workspace {

// Baseline key to the file's text before the window's first change of it.
using BaselineMap = std::map<std::string, std::string>;

// The baselines of every window, by window label.
class WindowBaselines {
 public:
  WindowBaselines() : maps_("window baselines lock") {}

  // Stores the text under the key unless the window already holds one; the text
  // is read only when it is needed. A poisoned lock stores nothing.
  template <class ReadText>
  void remember(const std::string& label, const std::string& key, ReadText&& read_text) {
    auto maps = maps_.lock();
    if (!maps.ok()) return;
    BaselineMap& map = (*maps.value())[label];
    if (map.find(key) == map.end()) map.emplace(key, read_text());
  }

  // A copy of the window's map (empty for an unknown window).
  Result<BaselineMap> copy(const std::string& label);

  // Drops the window's baselines (the window closed or opened another workspace).
  void forget(const std::string& label);

 private:
  NamedMutex<std::map<std::string, BaselineMap>> maps_;
};

// Leading slashes removed, backslashes as "/", one "/" in front.
std::string baseline_key(std::string_view path);

// The keys of `path` and of the text members of `paths`, sorted by bytes, no duplicates.
std::vector<std::string> diff_review_selection(const std::optional<Json>& args);

// Remembers the target's current text (empty when it cannot be read as text)
// under the key of `path_text`, when the window's open workspace is `root` and
// the window has no baseline for that key yet. ".." in the path records nothing.
void record_window_baseline(state::AppRegistry& registry, WindowBaselines& baselines,
                            const std::string& label, const std::filesystem::path& root,
                            std::string_view path_text, const std::filesystem::path& target);

struct ReviewEntry {
  std::string key;
  std::string baseline;
  std::filesystem::path file;
};

// The entries of the map the selection holds (every entry for an empty
// selection), each key resolved inside the workspace; the first key that does
// not resolve fails the whole call. A missing workspace fails only when there
// is an entry to resolve.
Result<std::vector<ReviewEntry>> collect_review_entries(
    const BaselineMap& baselines, const std::optional<std::filesystem::path>& workspace_root,
    const std::vector<std::string>& selection);

// "--- a<key>", "+++ b<key>", then one line per position (" ", "-", "+" marks).
std::string render_line_diff(std::string_view baseline, std::string_view current, std::string_view key);

// The report: "Workspace Diffs", a summary line per changed file and, with a
// selection, the line diff of each.
std::string render_workspace_diffs(const std::vector<ReviewEntry>& entries,
                                   const std::vector<std::string>& selection);

}  // namespace quorvex::workspace
