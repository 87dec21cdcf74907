#pragma once
// Line counts and a plain line diff of two texts, compared position by
// position (no alignment: a line inserted at the top changes every later line).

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

}  // namespace quorvex::support
