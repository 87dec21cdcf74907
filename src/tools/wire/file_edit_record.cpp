#include "tools/wire/file_edit_record.h"

#include <limits>
#include <vector>

#include "support/text.h"

namespace quorvex::tools::wire {
namespace {

std::string string_or_empty(const Json& object, std::string_view key) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_string()) return {};
  return found->get<std::string>();
}

std::string without_carriage_returns(std::string text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
}

// A member that is an integer within the signed 64-bit range; floats never count.
std::optional<std::int64_t> signed_integer_member(const Json& object, std::string_view key) {
  const auto found = object.find(key);
  if (found == object.end()) return std::nullopt;
  if (found->is_number_unsigned()) {
    const auto value = found->get<std::uint64_t>();
    if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return static_cast<std::int64_t>(value);
  }
  if (found->is_number_integer()) return found->get<std::int64_t>();
  return std::nullopt;
}

std::vector<std::string_view> split_on_newlines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      lines.push_back(text.substr(start));
      return lines;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

}  // namespace

std::optional<FileEditRecord> file_edit_record_json(const Json& entry) {
  if (!entry.is_object()) return std::nullopt;
  FileEditRecord record;
  record.path = trimmed(string_or_empty(entry, "path"));
  record.old_content = without_carriage_returns(string_or_empty(entry, "old_content"));
  record.new_content = without_carriage_returns(string_or_empty(entry, "new_content"));
  if (const auto bytes = signed_integer_member(entry, "content_bytes")) {
    record.content_bytes = *bytes;
  } else {
    record.content_bytes = signed_integer_member(entry, "bytes_written").value_or(0);
  }
  if (record.path.empty() && record.content_bytes <= 0 && record.new_content.empty()) return std::nullopt;
  record.kind = trimmed(string_or_empty(entry, "kind"));
  if (record.kind.empty()) record.kind = record.old_content.empty() ? "create" : "edit";
  if (record.kind == "create" && (record.path.empty() || record.content_bytes <= 0)) return std::nullopt;
  const auto complete = entry.find("complete_file");
  record.complete_file = complete != entry.end() && complete->is_boolean() && complete->get<bool>();
  return record;
}

std::optional<std::string> render_unified_diff(std::string_view old_text, std::string_view new_text,
                                               std::string_view path) {
  if (old_text == new_text) return std::nullopt;
  const std::vector<std::string_view> old_lines = split_on_newlines(old_text);
  const std::vector<std::string_view> new_lines = split_on_newlines(new_text);
  std::size_t head = 0;
  while (head < old_lines.size() && head < new_lines.size() && old_lines[head] == new_lines[head]) ++head;
  std::size_t tail = 0;
  while (tail < old_lines.size() - head && tail < new_lines.size() - head &&
         old_lines[old_lines.size() - 1 - tail] == new_lines[new_lines.size() - 1 - tail]) {
    ++tail;
  }
  const std::size_t removed = old_lines.size() - tail - head;
  const std::size_t added = new_lines.size() - tail - head;
  const std::size_t old_start = removed > 0 ? head + 1 : head;
  const std::size_t new_start = added > 0 ? head + 1 : head;

  std::string diff = "```diff\n--- " + std::string(path) + "\n+++ " + std::string(path) + "\n@@ -" +
                     std::to_string(old_start) + "," + std::to_string(removed) + " +" +
                     std::to_string(new_start) + "," + std::to_string(added) + " @@";
  for (std::size_t i = head; i < head + removed; ++i) {
    diff += "\n-";
    diff += old_lines[i];
  }
  for (std::size_t i = head; i < head + added; ++i) {
    diff += "\n+";
    diff += new_lines[i];
  }
  diff += "\n```";
  return diff;
}

std::int64_t count_text_lines(std::string_view text) {
  if (text.empty()) return 0;
  std::int64_t lines = 0;
  for (char c : text) {
    if (c == '\n') ++lines;
  }
  return text.back() == '\n' ? lines : lines + 1;
}

}  // namespace quorvex::tools::wire
