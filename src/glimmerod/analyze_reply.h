#pragma once
// The text the analysis service answers an upload with, and the cleaning of
// the overview before it is stored.

#include <optional>
#include <string>
#include <string_view>

namespace quorvex::glimmerod {

struct AnalyzeReply {
  // The reply before its labelled lines: the text before "Blueprint zip: " +
  // the address, cut again before the last line "---" in it, trimmed; the
  // whole reply, trimmed, when there is no such marker.
  std::string overview;
  std::optional<std::string> blueprint_zip_url;  // the first non-empty "Blueprint zip:" line's rest
  std::optional<std::string> human_view_url;     // the first non-empty "Human HTML view:" line's rest
};

// Labels are matched at the start of a trimmed line, exactly, and their rest
// is trimmed; an empty rest is passed over. Cannot fail.
AnalyzeReply split_glimmerod_reply(std::string_view reply);

// The text without its deposit section: from the first line that is exactly
// "## Vantor deposit" (with a line break before and after it) on, together with
// a "---" line (and at most one empty line) directly above it, trailing white
// space then removed. A text without that line is returned unchanged.
std::string strip_deposit_section(std::string_view text);

}  // namespace quorvex::glimmerod
