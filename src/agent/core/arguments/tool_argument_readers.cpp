#include "agent/core/arguments/tool_argument_readers.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "support/text.h"

namespace quorvex::tools {

namespace {

// Appends the trimmed text when it is not empty and not listed yet.
void push_distinct(std::vector<std::string>& list, std::string_view text) {
  std::string entry = trimmed(text);
  if (entry.empty() || std::find(list.begin(), list.end(), entry) != list.end()) return;
  list.push_back(std::move(entry));
}

void push_distinct_text(std::vector<std::string>& list, const Json* value) {
  if (value != nullptr && value->is_string()) push_distinct(list, value->get_ref<const std::string&>());
}

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

std::int64_t cut_toward_zero(double value) {
  if (std::isnan(value)) return 0;
  const double cut = std::trunc(value);
  if (cut >= 9223372036854775807.0) return kMax;  // 2^63: the nearest double above the maximum
  if (cut <= -9223372036854775808.0) return kMin;
  return static_cast<std::int64_t>(cut);
}

std::optional<std::int64_t> read_decimal_integer(std::string_view text) {
  text = trim_white_space(text);
  if (text.empty()) return std::nullopt;
  bool negative = false;
  if (text.front() == '+' || text.front() == '-') {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  // Accumulate toward the sign so the minimum, whose magnitude exceeds the maximum, reads too.
  std::int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const int digit = c - '0';
    if (negative) {
      if (value < (kMin + digit) / 10) return std::nullopt;
      value = value * 10 - digit;
    } else {
      if (value > (kMax - digit) / 10) return std::nullopt;
      value = value * 10 + digit;
    }
  }
  return value;
}

// The session id one key gives, or empty.
std::string session_id_from(const Json* value) {
  if (value == nullptr) return {};
  if (value->is_string()) return trimmed(value->get_ref<const std::string&>());
  if (value->is_number_unsigned()) return std::to_string(value->get<std::uint64_t>());
  if (value->is_number_integer()) return std::to_string(value->get<std::int64_t>());
  if (value->is_number_float()) return std::to_string(cut_toward_zero(value->get<double>()));
  return {};
}

}  // namespace

std::string json_string_field_or_empty(const Json& object, std::string_view key) {
  return string_member(object, key);
}

std::vector<std::string> parse_read_paths(const Json& arguments, const Json& result) {
  std::vector<std::string> paths;
  if (const Json* list = array_member(arguments, "paths")) {
    for (const Json& item : *list) push_distinct_text(paths, &item);
  }
  if (paths.empty()) push_distinct_text(paths, find_member(arguments, "path"));
  if (!paths.empty()) return paths;
  if (const Json* list = array_member(result, "paths")) {
    for (const Json& item : *list) push_distinct_text(paths, &item);
  }
  if (const Json* blocks = array_member(result, "blocks")) {
    for (const Json& block : *blocks) push_distinct_text(paths, find_member(block, "path"));
  }
  return paths;
}

std::vector<std::string> parse_edit_paths(const Json& arguments) {
  std::vector<std::string> paths;
  push_distinct_text(paths, find_member(arguments, "path"));
  if (const Json* edits = array_member(arguments, "edits")) {
    for (const Json& edit : *edits) push_distinct_text(paths, find_member(edit, "path"));
  }
  return paths;
}

void push_distinct_edit_path(std::vector<std::string>& paths, std::string_view path) {
  const std::string_view entry = trim_white_space(path);
  if (entry.empty() || entry == "/" || entry.starts_with("editable_block_id_")) return;
  push_distinct(paths, entry);
}

std::vector<std::string> parse_edit_file_paths(const Json& arguments) {
  std::vector<std::string> paths;
  auto push_text = [&paths](const Json* value) {
    if (value != nullptr && value->is_string())
      push_distinct_edit_path(paths, value->get_ref<const std::string&>());
  };
  push_text(find_member(arguments, "path"));
  if (const Json* edits = array_member(arguments, "edits")) {
    for (const Json& edit : *edits) push_text(find_member(edit, "path"));
  }
  if (const Json* files = array_member(arguments, "files")) {
    for (const Json& file : *files) push_text(file.is_string() ? &file : find_member(file, "path"));
  }
  return paths;
}

std::string parse_session_id_arg(const Json& arguments) {
  for (std::string_view key : {"session_id", "sessionId"}) {
    std::string id = session_id_from(find_member(arguments, key));
    if (!id.empty()) return id;
  }
  return {};
}

std::optional<std::int64_t> json_number_arg(const Json& object, std::string_view key) {
  const Json* value = find_member(object, key);
  if (value == nullptr) return std::nullopt;
  if (value->is_number_unsigned()) {
    const auto number = value->get<std::uint64_t>();
    return number > static_cast<std::uint64_t>(kMax) ? kMax : static_cast<std::int64_t>(number);
  }
  if (value->is_number_integer()) return value->get<std::int64_t>();
  if (value->is_number_float()) return cut_toward_zero(value->get<double>());
  if (value->is_string()) return read_decimal_integer(value->get_ref<const std::string&>());
  return std::nullopt;
}

std::vector<std::string> collect_distinct_paths(std::span<const PathNote> notes) {
  std::vector<std::string> paths;
  bool has_empty = false;
  for (const PathNote& note : notes) {
    if (trim_white_space(note.text).empty()) continue;
    if (note.paths.empty()) {
      if (!has_empty) paths.emplace_back();
      has_empty = true;
      continue;
    }
    for (const std::string& path : note.paths) push_distinct(paths, path);
  }
  return paths;
}

}  // namespace quorvex::tools
