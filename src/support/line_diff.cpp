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

}  // namespace quorvex::support
