#pragma once
// Small texts of the tool wire that every tool family shares: arguments minted for the wire, call ids without
// their part suffix, the source path of a seated file block, the one normal form of workspace paths, quoted path
// lists and the canonical text of a call (its signature).

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "support/json.h"
#include "agent/core/tool_call.h"

namespace quorvex::tools {

// "{}" for null; the compact JSON text of an object or array; any other value as {"value": <it>}.
std::string mint_wire_arguments(const Json& arguments);

// The trimmed id without a trailing ":p<digits>" part suffix (kept when ":p" starts the id).
std::string strip_tool_call_part_suffix(std::string_view id);

// The normal form (paths::rooted_path_form_or_empty) of the first of `path`, `sourceFile`, `source_file` that is a text
// with a non-empty normal form; else empty.
std::string read_block_source_path(const Json& block);

// True when the list holds the path, both normalised; never for an empty path.
bool path_list_contains(std::string_view path, const std::vector<std::string>& list);

// Each text trimmed, cut to limit - 1 characters and "…" when longer than `limit`, in double quotes.
std::vector<std::string> quote_truncated_path_list(const std::vector<std::string>& texts, std::size_t limit);

// The texts quoted and cut at 90 characters, joined with ", ".
std::string join_quoted_texts(const std::vector<std::string>& texts);

// The canonical JSON text of a value: compact, object members in ascending byte order of their keys.
std::string render_json_value_text(const Json& value);

// What makes two calls the same request: the canonical wire name (or the trimmed name for an unknown tool), a
// line break, and the canonical text of the arguments, without those the tool's declaration says a repeat
// ignores (a terminal run's `purpose`).
std::string compute_tool_call_signature(const ToolCall& call);

}  // namespace quorvex::tools
