#include "agent/core/arguments/tool_input.h"

#include <cmath>
#include <limits>
#include <utility>

#include "agent/core/arguments/tool_argument_readers.h"
#include "records/description.h"
#include "records/loose_readers.h"
#include "support/text.h"

namespace quorvex::tools {

namespace {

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

// An element of a list whose `path` names a file.
struct PathEntry {
  std::optional<std::string> path;
};

const records::RecordDescription<PathEntry>& describe(records::Tag<PathEntry>) {
  static const auto description = records::RecordDescription<PathEntry>("PathEntry")
                                      .field("path", &PathEntry::path, records::Presence::kDefaulted,
                                             records::read_text_when_text);
  return description;
}

// The files of a list: each element a text, or an object's `path` text.
records::ReadStatus read_file_paths_of_list(records::Deserializer& from, std::vector<std::string>& out) {
  Json value;
  if (records::ReadStatus status = from.any(value); !status.ok()) return status;
  out.clear();
  if (!value.is_array()) return {};
  for (Json& item : value) {
    if (item.is_string()) {
      out.push_back(std::move(item.get_ref<std::string&>()));
    } else if (std::optional<std::string> path = records::read_loose_record<PathEntry>(item).path) {
      out.push_back(std::move(*path));
    }
  }
  return {};
}

// The paths a read names: its arguments' `paths` and `path`, or its result's `paths` and `blocks`.
struct ReadPaths {
  std::vector<std::string> paths;
  std::optional<std::string> path;
  std::vector<PathEntry> blocks;
};

const records::RecordDescription<ReadPaths>& describe(records::Tag<ReadPaths>) {
  using R = ReadPaths;
  using records::Presence;
  static const auto description =
      records::RecordDescription<R>("ReadPaths")
          .field("paths", &R::paths, Presence::kDefaulted, records::read_texts_of_list)
          .field("path", &R::path, Presence::kDefaulted, records::read_text_when_text)
          .field("blocks", &R::blocks, Presence::kDefaulted, records::read_records_of_list<PathEntry>);
  return description;
}

// The paths an edit names: its `path` and `edits[].path`, and (read only when asked for) its `files`.
struct EditPaths {
  std::optional<std::string> path;
  std::vector<PathEntry> edits;
};

struct EditFilePaths {
  std::optional<std::string> path;
  std::vector<PathEntry> edits;
  std::vector<std::string> files;
};

template <class R>
records::RecordDescription<R> edit_paths_description(const char* name) {
  return records::RecordDescription<R>(name)
      .field("path", &R::path, records::Presence::kDefaulted, records::read_text_when_text)
      .field("edits", &R::edits, records::Presence::kDefaulted, records::read_records_of_list<PathEntry>);
}

const records::RecordDescription<EditPaths>& describe(records::Tag<EditPaths>) {
  static const auto description = edit_paths_description<EditPaths>("EditPaths");
  return description;
}

const records::RecordDescription<EditFilePaths>& describe(records::Tag<EditFilePaths>) {
  static const auto description = edit_paths_description<EditFilePaths>("EditFilePaths")
                                      .field("files", &EditFilePaths::files, records::Presence::kDefaulted,
                                             read_file_paths_of_list);
  return description;
}

void push_entry_paths(std::vector<std::string>& paths, const std::vector<PathEntry>& entries) {
  for (const PathEntry& entry : entries) {
    if (entry.path) push_distinct(paths, *entry.path);
  }
}

}  // namespace

records::ReadStatus read_text_or_empty(records::Deserializer& from, std::string& out) {
  Json value;
  if (records::ReadStatus status = from.any(value); !status.ok()) return status;
  out = value.is_string() ? std::move(value.get_ref<std::string&>()) : std::string();
  return {};
}

records::ReadStatus read_text_or_none(records::Deserializer& from, std::optional<std::string>& out) {
  Json value;
  if (records::ReadStatus status = from.any(value); !status.ok()) return status;
  out = value.is_string() ? std::optional<std::string>(std::move(value.get_ref<std::string&>())) : std::nullopt;
  return {};
}

records::ReadStatus read_trimmed_text_or_empty(records::Deserializer& from, std::string& out) {
  if (records::ReadStatus status = read_text_or_empty(from, out); !status.ok()) return status;
  out = std::string(trim_white_space(out));
  return {};
}

records::ReadStatus read_flag_or_false(records::Deserializer& from, bool& out) {
  Json value;
  if (records::ReadStatus status = from.any(value); !status.ok()) return status;
  out = value.is_boolean() && value.get<bool>();
  return {};
}

records::ReadStatus read_object_or_none(records::Deserializer& from, std::optional<std::map<std::string, Json>>& out) {
  Json value;
  if (records::ReadStatus status = from.any(value); !status.ok()) return status;
  out = std::nullopt;
  if (value.is_object()) out = value.get<std::map<std::string, Json>>();
  return {};
}

records::ReadStatus read_session_id_or_empty(records::Deserializer& from, std::string& out) {
  Json value;
  if (records::ReadStatus status = from.any(value); !status.ok()) return status;
  out.clear();
  if (value.is_string()) out = trimmed(value.get_ref<const std::string&>());
  else if (value.is_number_unsigned()) out = std::to_string(value.get<std::uint64_t>());
  else if (value.is_number_integer()) out = std::to_string(value.get<std::int64_t>());
  else if (value.is_number_float()) out = std::to_string(cut_toward_zero(value.get<double>()));
  return {};
}

records::ReadStatus read_loose_integer_or_none(records::Deserializer& from, std::optional<std::int64_t>& out) {
  Json value;
  if (records::ReadStatus status = from.any(value); !status.ok()) return status;
  out.reset();
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    out = number > static_cast<std::uint64_t>(kMax) ? kMax : static_cast<std::int64_t>(number);
  } else if (value.is_number_integer()) {
    out = value.get<std::int64_t>();
  } else if (value.is_number_float()) {
    out = cut_toward_zero(value.get<double>());
  } else if (value.is_string()) {
    out = read_decimal_integer(value.get_ref<const std::string&>());
  }
  return {};
}

std::vector<std::string> parse_read_paths(const Json& arguments, const Json& result) {
  const auto asked = records::read_loose_record<ReadPaths>(arguments);
  std::vector<std::string> paths;
  for (const std::string& path : asked.paths) push_distinct(paths, path);
  if (paths.empty() && asked.path) push_distinct(paths, *asked.path);
  if (!paths.empty()) return paths;
  const auto read = records::read_loose_record<ReadPaths>(result);
  for (const std::string& path : read.paths) push_distinct(paths, path);
  push_entry_paths(paths, read.blocks);
  return paths;
}

std::vector<std::string> parse_edit_paths(const Json& arguments) {
  const auto asked = records::read_loose_record<EditPaths>(arguments);
  std::vector<std::string> paths;
  if (asked.path) push_distinct(paths, *asked.path);
  push_entry_paths(paths, asked.edits);
  return paths;
}

std::vector<std::string> parse_edit_file_paths(const Json& arguments) {
  const auto asked = records::read_loose_record<EditFilePaths>(arguments);
  std::vector<std::string> paths;
  if (asked.path) push_distinct_edit_path(paths, *asked.path);
  for (const PathEntry& edit : asked.edits) {
    if (edit.path) push_distinct_edit_path(paths, *edit.path);
  }
  for (const std::string& file : asked.files) push_distinct_edit_path(paths, file);
  return paths;
}

}  // namespace quorvex::tools
