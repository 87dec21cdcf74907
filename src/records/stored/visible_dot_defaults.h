#pragma once
// The built-in document "workspaceVisibleDotDefaults.json": the dot-files and dot-folders that stay
// visible although a path with a segment beginning with "." is hidden. Keys exact, no aliases, every
// list defaulting to empty; other keys ("_comment") are skipped.

#include <string>
#include <string_view>
#include <vector>

#include "records/description.h"
#include "support/result.h"

namespace quorvex::records::stored {

struct VisibleDotDefaults {
  std::vector<std::string> visible_dot_file_names;          // exact last segments that stay visible
  std::vector<std::string> visible_dot_file_name_prefixes;  // beginnings of a last segment that stay visible
  std::vector<std::string> visible_dot_path_prefixes;       // "/..." paths under which everything is visible
};
const RecordDescription<VisibleDotDefaults>& describe(Tag<VisibleDotDefaults>);

// The record read from one whole JSON text (an object, or the array form in row order).
Result<VisibleDotDefaults> read_visible_dot_defaults(std::string_view text);

}  // namespace quorvex::records::stored
