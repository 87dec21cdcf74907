#pragma once
// Small helpers the brain store's thread operations share: JSON text columns,
// string members, the token usage object of a model call, finishing a
// transaction on a bare connection, and the fixed error texts of operations
// that read back a thread they have just written.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sqlite/sqlite.h"
#include "support/json.h"
#include "support/result.h"
#include "support/time.h"

namespace quorvex::brain {

inline constexpr std::string_view kCreateThreadVanished = "create_thread: thread vanished after insert";
inline constexpr std::string_view kUpdateThreadMetaVanished =
    "update_thread_meta: thread vanished after update";
inline constexpr std::string_view kWhiteboardTombstoneVanished =
    "Whiteboard tombstone: thread vanished after update";
inline constexpr std::string_view kThreadMetadataNotObject = "thread metadata must be an object";

// The JSON value of a present text; nothing when it is not one JSON value
// (blanks around it allowed). The empty text gives nothing.
std::optional<Json> parse_json_string(std::string_view text);

// The member's text when it is a JSON string; nothing when missing or of
// another type (numbers are not converted) or when `object` is no object.
std::optional<std::string> string_field(const Json& object, std::string_view key);

// The member of an object; null when missing or when `object` is no object.
const Json* json_member(const Json& object, std::string_view key);

// A JSON integer within the signed 64-bit range; fractions, exponents and
// larger unsigned values give nothing.
std::optional<std::int64_t> json_int64(const Json* value);

// The trimmed text of a string with something other than white space in it.
std::optional<std::string> non_blank_trimmed(const Json* value);

// {prompt_tokens, completion_tokens, total_tokens, cached_tokens,
//  fresh_prompt_tokens (prompt - cached, at least 0), cost (only when finite)}.
Json token_usage_object(std::int64_t prompt, std::int64_t completion, std::int64_t total, std::int64_t cached,
                        std::optional<double> cost);

// The store layer's commit: COMMIT, and ROLLBACK when a failed commit left the
// transaction open.
using sqlite::commit_or_rollback;

// The brain store's time texts: the current UTC time, offset written +00:00.
inline std::string brain_time_now() { return now_rfc3339(UtcMark::kPlusZeroOffset); }

// Typed reads of one column of the current row (0-based). A column of another
// storage type fails with a text naming the column; so does NULL where a value
// is required.
Result<std::optional<std::string>> read_optional_text(const sqlite::Statement& row, int column);
Result<std::string> read_text(const sqlite::Statement& row, int column);
// The same, read in place: valid until the statement steps.
Result<std::optional<std::string_view>> read_optional_text_view(const sqlite::Statement& row, int column);
Result<std::string_view> read_text_view(const sqlite::Statement& row, int column);
Result<std::optional<std::int64_t>> read_optional_integer(const sqlite::Statement& row, int column);
Result<std::int64_t> read_integer(const sqlite::Statement& row, int column);

// Steps a bound statement through all its rows, calling `build(row)` (which
// returns a Status) for each; the first error ends it.
template <class Build>
Status for_each_row(sqlite::Statement& statement, Build build) {
  while (true) {
    auto has_row = statement.step();
    if (!has_row.ok()) return Err(has_row);
    if (!*has_row) return {};
    if (auto st = build(statement); !st.ok()) return st;
  }
}

// "SELECT id FROM turns WHERE thread_id = ?", for the caller to bind and step.
Result<sqlite::Statement> prepare_thread_turn_ids(sqlite::Connection& connection);

}  // namespace quorvex::brain
