#pragma once
// Small texts and list picks that the turn's neighbours share: build diagnostics as lines, the per-slot lines
// of a Roduzazed wake, the analysis files without their index pages, the text of an MCP tool result and the
// word "discover".

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/json.h"

namespace quorvex::turn {

// One compiler or checker finding of the automatic build check.
struct BuildDiagnostic {
  std::optional<std::uint32_t> line;
  std::string tag;
  std::string message;
  std::optional<std::string> file;
};

// "[tag] message (file:line)", "[tag] message (file)" or "[tag] message" (a line without a file is not
// shown), for at most `max_count` diagnostics in order.
std::vector<std::string> format_build_diagnostics(const std::vector<BuildDiagnostic>& diagnostics,
                                                  std::size_t max_count);

struct SlotLine {
  std::string slot;
  std::string text;
};

// "<coding agent of the slot>: <text>" per entry.
std::vector<std::string> render_slot_lines(const std::vector<SlotLine>& lines);

// The names that are neither "INDEX.md" nor "OVERVIEW.md" (exact bytes), in order.
std::vector<std::string_view> drop_overview_and_index_names(const std::vector<std::string>& names);

// Each content item of an MCP tool result as text (a text item's `text`; an item of base64 data as a short
// note; any other item as JSON indented by two spaces; an item that cannot be written is skipped), joined by
// "\n" and trimmed: the MCP client's rendering (mcp/mcp_content.h), which the tool call itself uses.
std::string render_mcp_content_text(const std::vector<Json>& items);

// True for exactly eight bytes spelling "discover" in any ASCII case; no trimming.
bool is_discover_word(std::string_view text);

}  // namespace quorvex::turn
