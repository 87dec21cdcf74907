#pragma once
// One completed file change as a file-edit result (and a stored turn's observation) lists it, read into
// its typed form, and the one-hunk diff that shows it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "support/json.h"

namespace quorvex::tools {

struct CompletedChange {
  std::string kind;         // trimmed, never empty: "create", "edit", ...
  std::string path;         // trimmed; may be empty
  std::string old_content;  // CR LF made LF
  std::string new_content;  // CR LF made LF
  bool complete_file = false;
  std::int64_t content_bytes = 0;  // "content_bytes", else "bytes_written", else 0
  bool operator==(const CompletedChange&) const = default;
};

// Nothing for an entry with no path, no bytes and no new content, and for a "create" (given, or derived
// from an empty old content when the kind is blank) without a path and bytes above 0.
std::optional<CompletedChange> read_completed_change(const Json& entry);

// One hunk without context lines in a "diff" fence: "--- path", "+++ path", "@@ -a,b +c,d @@", the removed
// and the added lines. Nothing when the texts are equal.
std::optional<std::string> render_change_diff(std::string_view old_text, std::string_view new_text,
                                              std::string_view path);

}  // namespace quorvex::tools
