#include "brain/store_helpers.h"

#include <array>
#include <cmath>
#include <limits>

#include "support/text.h"

namespace quorvex::brain {

std::optional<Json> parse_json_string(std::string_view text) {
  auto parsed = parse_json(text);
  if (!parsed.ok()) return std::nullopt;
  return std::move(parsed).value();
}

std::optional<std::string> string_field(const Json& object, std::string_view key) {
  if (!object.is_object()) return std::nullopt;
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

const Json* json_member(const Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

std::optional<std::int64_t> json_int64(const Json* value) {
  if (value == nullptr || !value->is_number_integer()) return std::nullopt;
  if (value->is_number_unsigned()) {
    const auto unsigned_value = value->get<std::uint64_t>();
    if (unsigned_value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return std::nullopt;
    }
    return static_cast<std::int64_t>(unsigned_value);
  }
  return value->get<std::int64_t>();
}

std::optional<std::string> non_blank_trimmed(const Json* value) {
  if (value == nullptr || !value->is_string()) return std::nullopt;
  auto text = trim_white_space(value->get_ref<const std::string&>());
  if (text.empty()) return std::nullopt;
  return std::string(text);
}

Json token_usage_object(std::int64_t prompt, std::int64_t completion, std::int64_t total, std::int64_t cached,
                        std::optional<double> cost) {
  std::int64_t fresh = 0;
  // A difference beyond the range can only be a huge positive one when cached is negative.
  if (__builtin_sub_overflow(prompt, cached, &fresh))
    fresh = cached < 0 ? std::numeric_limits<std::int64_t>::max() : 0;
  if (fresh < 0) fresh = 0;
  Json usage = Json::object();
  usage["prompt_tokens"] = prompt;
  usage["completion_tokens"] = completion;
  usage["total_tokens"] = total;
  usage["cached_tokens"] = cached;
  usage["fresh_prompt_tokens"] = fresh;
  if (cost && std::isfinite(*cost)) usage["cost"] = *cost;
  return usage;
}

Result<std::optional<std::string_view>> read_optional_text_view(const sqlite::Statement& row, int column) {
  auto type = row.column_type(column);
  if (type == sqlite::ColumnType::kNull) return std::optional<std::string_view>();
  if (type != sqlite::ColumnType::kText) return Err("column " + row.column_name(column) + " is not text");
  return std::optional<std::string_view>(row.column_text_view(column));
}

Result<std::string_view> read_text_view(const sqlite::Statement& row, int column) {
  auto value = read_optional_text_view(row, column);
  if (!value.ok()) return Err(value);
  if (!value->has_value()) return Err("NULL value in column " + row.column_name(column));
  return **value;
}

Result<std::optional<std::string>> read_optional_text(const sqlite::Statement& row, int column) {
  auto value = read_optional_text_view(row, column);
  if (!value.ok()) return Err(value);
  if (!value->has_value()) return std::optional<std::string>();
  return std::optional<std::string>(std::string(**value));
}

Result<std::string> read_text(const sqlite::Statement& row, int column) {
  auto value = read_text_view(row, column);
  if (!value.ok()) return Err(value);
  return std::string(*value);
}

Result<std::optional<std::int64_t>> read_optional_integer(const sqlite::Statement& row, int column) {
  auto type = row.column_type(column);
  if (type == sqlite::ColumnType::kNull) return std::optional<std::int64_t>();
  if (type != sqlite::ColumnType::kInteger)
    return Err("column " + row.column_name(column) + " is not an integer");
  return std::optional<std::int64_t>(row.column_int64(column));
}

Result<std::int64_t> read_integer(const sqlite::Statement& row, int column) {
  auto value = read_optional_integer(row, column);
  if (!value.ok()) return Err(value);
  if (!value->has_value()) return Err("NULL value in column " + row.column_name(column));
  return **value;
}

Result<sqlite::Statement> prepare_thread_turn_ids(sqlite::Connection& connection) {
  return connection.prepare("SELECT id FROM turns WHERE thread_id = ?");
}

}  // namespace quorvex::brain
