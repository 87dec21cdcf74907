#include "brain/feed_values.h"

#include <algorithm>
#include <array>
#include <limits>

#include "brain/store_helpers.h"
#include "support/text.h"

namespace quorvex::brain {
namespace {

constexpr std::array<std::string_view, 12> kFileContentKeys = {
    "content",     "oldContent",      "newContent",   "fileContent",     "old_content",     "new_content",
    "file_content", "modelContent",   "currentContent", "current_content", "replacementText", "replacement_text"};

bool is_file_content_key(std::string_view key) { return std::ranges::find(kFileContentKeys, key) != kFileContentKeys.end(); }

std::uint64_t content_size(const Json& value) {
  if (value.is_string()) return value.get_ref<const std::string&>().size();
  if (value.is_null()) return 0;
  auto text = to_json_text(value);
  return text.ok() ? text->size() : 0;
}

// A JSON integer that fits a signed 64-bit integer.
std::optional<std::int64_t> signed_integer(const Json& value) {
  if (value.is_number_unsigned()) {
    auto u = value.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return static_cast<std::int64_t>(u);
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  return std::nullopt;
}

std::optional<std::int64_t> usage_integer(const Json& usage, const char* key) {
  auto it = usage.find(key);
  if (it == usage.end()) return std::nullopt;
  return signed_integer(*it);
}

std::int64_t usage_count(const Json& usage, const char* key) { return usage_integer(usage, key).value_or(0); }

std::int64_t saturating_add(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) {
    return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
  }
  return sum;
}

Json usage_object(std::int64_t prompt, std::int64_t completion, std::int64_t total, std::int64_t cached,
                  const Json& usage) {
  std::optional<double> cost;
  auto stored_cost = usage.find("cost");
  if (stored_cost != usage.end() && stored_cost->is_number()) cost = stored_cost->get<double>();
  return token_usage_object(prompt, completion, total, cached, cost);
}

Result<std::optional<std::string>> usage_column_text(const sqlite::Statement& row, int column) {
  auto type = row.column_type(column);
  if (type != sqlite::ColumnType::kText && type != sqlite::ColumnType::kNull) {
    return Err("token_usage_json is not text");
  }
  return row.column_optional_text(column);
}

}  // namespace

std::optional<Json> parse_json_text(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  auto parsed = parse_json(*text);
  if (!parsed.ok()) return std::nullopt;
  return std::move(parsed).value();
}

void insert_optional_text(Json& object, std::string_view key, const std::optional<std::string>& text) {
  if (text) object[std::string(key)] = *text;
}

void insert_optional_integer(Json& object, std::string_view key, std::optional<std::int64_t> value) {
  if (value) object[std::string(key)] = *value;
}

void insert_optional_flag(Json& object, std::string_view key, std::optional<std::int64_t> value) {
  if (value) object[std::string(key)] = (*value != 0);
}

void insert_if_meaningful(Json& object, std::string_view key, const std::optional<Json>& value) {
  if (!value || value->is_null()) return;
  if ((value->is_array() || value->is_object()) && value->empty()) return;
  object[std::string(key)] = *value;
}

Json summarize_tool_args(const Json& value) {
  if (value.is_array()) {
    Json out = Json::array();
    for (const auto& element : value) out.push_back(summarize_tool_args(element));
    return out;
  }
  if (value.is_object()) {
    Json out = Json::object();
    for (const auto& [key, member] : value.items()) {
      if (is_file_content_key(key)) {
        out[key + "Chars"] = content_size(member);
      } else {
        out[key] = summarize_tool_args(member);
      }
    }
    return out;
  }
  return value;
}

std::optional<Json> token_usage_from_text(const std::optional<std::string>& text) {
  auto usage = parse_json_text(text);
  if (!usage || !usage->is_object()) return std::nullopt;
  return usage_object(usage_count(*usage, "prompt"), usage_count(*usage, "completion"),
                      usage_count(*usage, "total"), usage_count(*usage, "cached"), *usage);
}

Result<std::optional<Json>> read_row_token_usage(const sqlite::Statement& row, int column) {
  auto text = usage_column_text(row, column);
  if (!text.ok()) return Err(text);
  return token_usage_from_text(*text);
}

std::optional<Json> turn_usage_from_text(const std::optional<std::string>& text) {
  auto usage = parse_json_text(text);
  if (!usage || !usage->is_object()) return std::nullopt;
  std::int64_t prompt = usage_count(*usage, "prompt");
  std::int64_t completion = usage_count(*usage, "completion");
  std::int64_t total = usage_integer(*usage, "total").value_or(saturating_add(prompt, completion));
  if (prompt == 0 && completion == 0 && total == 0) return std::nullopt;
  return usage_object(prompt, completion, total, usage_count(*usage, "cached"), *usage);
}

Result<std::optional<Json>> turn_row_token_usage(const sqlite::Statement& row, int column) {
  auto text = usage_column_text(row, column);
  if (!text.ok()) return Err(text);
  return turn_usage_from_text(*text);
}

std::optional<std::string> feed_display_text(const std::optional<Json>& value) {
  if (!value || value->is_null()) return std::nullopt;
  if (value->is_string()) {
    const auto& text = value->get_ref<const std::string&>();
    if (trim_white_space(text).empty()) return std::nullopt;
    return text;
  }
  auto text = to_json_text(*value);
  if (!text.ok()) return std::nullopt;
  return std::move(text).value();
}

}  // namespace quorvex::brain
