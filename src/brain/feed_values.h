#pragma once
// Small rules for how single stored values enter feed items: a key is only set
// when its column holds a value, tool arguments show file contents as sizes,
// and a turn's stored token usage becomes the usage object of the feed.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sqlite/sqlite.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::brain {

// The parsed value, or nothing when the text is absent or not valid JSON.
std::optional<Json> parse_json_text(const std::optional<std::string>& text);

void insert_optional_text(Json& object, std::string_view key, const std::optional<std::string>& text);
void insert_optional_integer(Json& object, std::string_view key, std::optional<std::int64_t> value);
// true when the integer is not 0, false when it is 0.
void insert_optional_flag(Json& object, std::string_view key, std::optional<std::int64_t> value);
// Sets the key unless the value is absent, null, an empty array or an empty object.
void insert_if_meaningful(Json& object, std::string_view key, const std::optional<Json>& value);

// A copy in which every file-content member (`content`, `oldContent`, ...) at any
// depth is replaced by "<key>Chars" holding its size: UTF-8 bytes of a string,
// 0 for null, the compact JSON text length of anything else.
Json summarize_tool_args(const Json& value);

// The usage object of a stored token usage text when it is a JSON object:
// prompt/completion/total/cached token counts (non-integers count as 0), the fresh
// prompt tokens and `cost` when finite. Nothing for NULL, bad JSON or a non-object.
std::optional<Json> token_usage_from_text(const std::optional<std::string>& text);
// The same, read from column `column` (`token_usage_json`) of a result row.
Result<std::optional<Json>> read_row_token_usage(const sqlite::Statement& row, int column);

// The thread load's reading of a turn's usage: `total` defaults to prompt plus
// completion, and a usage whose prompt, completion and total are all 0 is nothing.
std::optional<Json> turn_usage_from_text(const std::optional<std::string>& text);
// The same, read from column `column` (`token_usage_json`) of a turn row.
Result<std::optional<Json>> turn_row_token_usage(const sqlite::Statement& row, int column);
inline Json replace_content_with_sizes(const Json& value) { return summarize_tool_args(value); }

// The text a result or error value shows: nothing for nothing, null or a blank
// string; a string unchanged; the compact JSON text of anything else.
std::optional<std::string> feed_display_text(const std::optional<Json>& value);

}  // namespace quorvex::brain
