#include "workspace/diff_review.h"

#include <algorithm>
#include <utility>

#include "paths/file_text.h"
#include "support/line_diff.h"
#include "support/text.h"
#include "workspace/file_mutations.h"

namespace quorvex::workspace {

std::string render_workspace_diffs(const std::vector<registry::ReviewEntry>& entries,
                                   const std::vector<std::string>& selection) {
  struct Changed {
    const registry::ReviewEntry* entry;
    std::string current;
    support::ChangedLines stats;
  };
  std::vector<Changed> changed;
  for (const registry::ReviewEntry& entry : entries) {
    std::string current = paths::read_utf8_file_or_empty(entry.path);
    const support::ChangedLines stats = support::count_changed_lines(entry.baseline, current);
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
      lines.push_back(support::render_line_diff(item.entry->baseline, item.current, item.entry->key));
      lines.push_back("```");
      lines.emplace_back();
    }
  }
  std::string report = join_lines(lines);
  const std::size_t end = report.find_last_not_of(" \t\r\n\f\v");
  report.erase(end == std::string::npos ? 0 : end + 1);
  return report;
}

}  // namespace quorvex::workspace
