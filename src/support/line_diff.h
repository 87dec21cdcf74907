#pragma once
// Line diffs of two texts split at every line feed (a trailing line feed gives a last empty line): line
// counts and a plain diff compared position by position (no alignment: a line inserted at the top changes
// every later line), and the one run of changed lines between the common head and tail.

#include <cstddef>
#include <string>
#include <string_view>

namespace quorvex::support {

struct ChangedLines {
  std::size_t added = 0;
  std::size_t removed = 0;
  bool operator==(const ChangedLines&) const = default;
};

ChangedLines count_changed_lines(std::string_view old_text, std::string_view new_text);

// "--- a<path>", "+++ b<path>", then " line", "-old"/"+new" per position, joined by line feeds.
std::string render_line_diff(std::string_view old_text, std::string_view new_text, std::string_view path);

// The lines left between the common leading and the common trailing lines of two texts; the trailing lines
// never reach into the leading ones. Found by walking both texts once from each end (no per-line lists);
// the runs are views into the texts, their lines joined by "\n" as they stand there.
struct ChangedLineRun {
  std::size_t head = 0;           // the number of common leading lines
  std::string_view removed;       // the old lines in between
  std::size_t removed_lines = 0;  // how many (an empty run may hold one empty line)
  std::string_view added;         // the new lines in between
  std::size_t added_lines = 0;
  bool operator==(const ChangedLineRun&) const = default;
};

// Calls `each` with every line of a run, in order.
template <class Each>
void for_each_run_line(std::string_view run, std::size_t lines, Each&& each) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < lines; ++i) {
    std::size_t end = run.find('\n', start);
    if (end == std::string_view::npos) end = run.size();
    each(run.substr(start, end - start));
    start = end + 1;
  }
}

ChangedLineRun changed_line_run(std::string_view old_text, std::string_view new_text);

}  // namespace quorvex::support
