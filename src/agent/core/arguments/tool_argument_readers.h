#pragma once
// Readers of the model's loosely typed tool arguments: paths given as `path`, `paths`, `edits[].path` or
// `files`, session ids as texts or numbers, counts as numbers or numeric texts. Every reader takes JSON as it
// came, never fails, and gives an empty text, an empty list or no value where the arguments hold nothing
// usable.
//
// A path list holds distinct texts: each entry trimmed, empty ones dropped, a later copy of an earlier entry
// dropped (exact, case-sensitive comparison).

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "support/json.h"

namespace quorvex::tools {

// The text under the key, trimmed; empty when the key is missing or not a text (or the value not an object).
std::string json_string_field_or_empty(const Json& object, std::string_view key);


// The arguments' `paths`, else their `path`, else the result's `paths` then `blocks[].path`.
std::vector<std::string> parse_read_paths(const Json& arguments, const Json& result);

// `path`, then `edits[].path`.
std::vector<std::string> parse_edit_paths(const Json& arguments);

// Appends the trimmed text unless it is empty, exactly "/", begins with "editable_block_id_" (an editable
// block, not a file) or is already listed.
void push_distinct_edit_path(std::vector<std::string>& paths, std::string_view path);

// `path`, then `edits[].path`, then each element of `files` (a text, or an object's `path`), by the rules of
// push_distinct_edit_path.
std::vector<std::string> parse_edit_file_paths(const Json& arguments);

// `session_id`, else `sessionId`: a non-blank text trimmed, an integer in decimal, a fraction cut toward
// zero; empty when neither gives one.
std::string parse_session_id_arg(const Json& arguments);

// An integer (above the signed 64-bit maximum: the maximum), a fraction cut toward zero (saturating, NaN 0),
// or a text that is, once trimmed, a decimal integer with at most one leading sign and in range; otherwise
// none.
std::optional<std::int64_t> json_number_arg(const Json& object, std::string_view key);


// A note on some paths (its text says what about them).
struct PathNote {
  std::vector<std::string> paths;
  std::string text;
};

// The distinct paths the notes with a non-blank text name, in order of first appearance; a note naming no
// path stands for the empty path (listed once).
std::vector<std::string> collect_distinct_paths(std::span<const PathNote> notes);

}  // namespace quorvex::tools
