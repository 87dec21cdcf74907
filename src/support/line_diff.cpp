#include "support/line_diff.h"

#include <algorithm>
#include <vector>

namespace quorvex::support {

namespace {

// Split at every line feed; a trailing line feed gives a last empty line.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      lines.push_back(text.substr(start));
      return lines;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

}  // namespace

ChangedLines count_changed_lines(std::string_view old_text, std::string_view new_text) {
  const auto old_lines = lines_of(old_text);
  const auto new_lines = lines_of(new_text);
  ChangedLines counts;
  for (std::size_t i = 0; i < std::max(old_lines.size(), new_lines.size()); ++i) {
    const bool has_old = i < old_lines.size();
    const bool has_new = i < new_lines.size();
    if (has_old && has_new && old_lines[i] == new_lines[i]) continue;
    if (has_new) ++counts.added;
    if (has_old) ++counts.removed;
  }
  return counts;
}

std::string render_line_diff(std::string_view old_text, std::string_view new_text, std::string_view path) {
  const auto old_lines = lines_of(old_text);
  const auto new_lines = lines_of(new_text);
  std::string out = "--- a" + std::string(path) + "\n+++ b" + std::string(path);
  auto line = [&out](char mark, std::string_view text) {
    out += '\n';
    out += mark;
    out += text;
  };
  for (std::size_t i = 0; i < std::max(old_lines.size(), new_lines.size()); ++i) {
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

ChangedLineRun changed_line_run(std::string_view old_text, std::string_view new_text) {
  const auto line_count = [](std::string_view text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
  };
  const std::size_t old_count = line_count(old_text);
  const std::size_t new_count = line_count(new_text);

  // The common head: equal lines from the start, at the same offsets in both texts.
  ChangedLineRun run;
  std::size_t head_end = 0;  // the offset where line `head` starts in both texts
  while (run.head < old_count && run.head < new_count) {
    const std::size_t old_end = std::min(old_text.find('\n', head_end), old_text.size());
    const std::size_t new_end = std::min(new_text.find('\n', head_end), new_text.size());
    if (old_end != new_end ||
        old_text.compare(head_end, old_end - head_end, new_text, head_end, old_end - head_end)) {
      break;
    }
    ++run.head;
    head_end = old_end + 1;
  }

  // The common tail: equal lines from the ends, never reaching into the head. `old_tail` and `new_tail` are
  // the offsets just past the last line that is not in the tail (the "\n" before the tail's first line).
  std::size_t tail = 0;
  std::size_t old_tail = old_text.size();
  std::size_t new_tail = new_text.size();
  while (tail < old_count - run.head && tail < new_count - run.head) {
    const std::size_t old_break = old_tail == 0 ? std::string_view::npos : old_text.rfind('\n', old_tail - 1);
    const std::size_t new_break = new_tail == 0 ? std::string_view::npos : new_text.rfind('\n', new_tail - 1);
    const std::size_t old_start = old_break == std::string_view::npos ? 0 : old_break + 1;
    const std::size_t new_start = new_break == std::string_view::npos ? 0 : new_break + 1;
    if (old_tail - old_start != new_tail - new_start ||
        old_text.compare(old_start, old_tail - old_start, new_text, new_start, new_tail - new_start)) {
      break;
    }
    ++tail;
    old_tail = old_break == std::string_view::npos ? 0 : old_break;
    new_tail = new_break == std::string_view::npos ? 0 : new_break;
  }

  const auto middle = [head_end](std::string_view text, std::size_t end) {
    return head_end <= end ? text.substr(head_end, end - head_end) : std::string_view();
  };
  run.removed = middle(old_text, old_tail);
  run.removed_lines = old_count - tail - run.head;
  run.added = middle(new_text, new_tail);
  run.added_lines = new_count - tail - run.head;
  return run;
}

}  // namespace quorvex::support
