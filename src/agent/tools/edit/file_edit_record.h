#pragma once
// One file-change entry of a file-mutation result ("completedChanges", also kept in stored turn
// observations) read into its typed form, and the single-hunk unified diff the model is shown for an edit.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "support/json.h"

namespace quorvex::tools::wire {

struct FileEditRecord {
  std::string kind;         // trimmed, never empty: "create", or (as a rule) "edit"
  std::string path;         // trimmed; may be empty
  std::string old_content;  // "\r\n" made "\n", not trimmed
  std::string new_content;  // the same
  bool complete_file = false;
  std::int64_t content_bytes = 0;
  bool operator==(const FileEditRecord&) const = default;
};

// None for an entry that names no path, no bytes and no new content, and for a "create" without a path or
// without a positive byte count. A missing kind is "edit" when there was old content, else "create".
std::optional<FileEditRecord> file_edit_record_json(const Json& entry);

// "```diff" fenced "--- path", "+++ path", one "@@ -a,b +c,d @@" hunk of the removed and added lines
// between the common head and tail (no context lines); none when the texts are equal.
std::optional<std::string> render_unified_diff(std::string_view old_text, std::string_view new_text,
                                               std::string_view path);

// The number of lines of a text: its "\n"-separated segments, an empty last one after a final "\n" not
// counted (so "" has 0, "\n" has 1).
std::int64_t count_text_lines(std::string_view text);

}  // namespace quorvex::tools::wire
