#pragma once
// Small texts and list picks that the turn's neighbours share: build diagnostics as lines, the per-slot lines
// of a Roduzazed wake, the analysis files without their index pages and the word "discover". (The text of an
// MCP tool result is the MCP client's: mcp/mcp_content.h.)

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// True for exactly eight bytes spelling "discover" in any ASCII case; no trimming.
bool is_discover_word(std::string_view text);

}  // namespace quorvex::turn
