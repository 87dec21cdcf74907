#pragma once
// Path lists of distinct texts: each entry trimmed, empty ones dropped, a later copy of an earlier entry
// dropped (exact, case-sensitive comparison). The readers of the model's loosely typed arguments (paths,
// session ids, counts) are in tool_input.h.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex::tools {

// Appends the trimmed text when it is not empty and not listed yet.
void push_distinct(std::vector<std::string>& list, std::string_view text);

// Appends the trimmed text unless it is empty, exactly "/", begins with "editable_block_id_" (an editable
// block, not a file) or is already listed.
void push_distinct_edit_path(std::vector<std::string>& paths, std::string_view path);

// A note on some paths (its text says what about them).
struct PathNote {
  std::vector<std::string> paths;
  std::string text;
};

// The distinct paths the notes with a non-blank text name, in order of first appearance; a note naming no
// path stands for the empty path (listed once).
std::vector<std::string> collect_distinct_paths(std::span<const PathNote> notes);

}  // namespace quorvex::tools
