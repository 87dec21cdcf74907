#include "agent/tools/edit/file_edit_record.h"

#include <algorithm>
#include <limits>

#include "support/line_diff.h"
#include "support/text.h"

namespace quorvex::tools::wire {
namespace {

std::string_view string_or_empty(const Json& object, std::string_view key) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_string()) return {};
  return found->get_ref<const std::string&>();
}

// The text with every "\r\n" made "\n", copied in runs between the line ends.
std::string without_carriage_returns(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t start = 0;
  while (true) {
    const std::size_t crlf = text.find("\r\n", start);
    if (crlf == std::string_view::npos) break;
    out.append(text.substr(start, crlf - start));
    start = crlf + 1;
  }
  out.append(text.substr(start));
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
  const support::ChangedLineRun run = support::changed_line_run(old_text, new_text);
  const std::size_t removed = run.removed_lines;
  const std::size_t added = run.added_lines;
  const std::size_t old_start = removed > 0 ? run.head + 1 : run.head;
  const std::size_t new_start = added > 0 ? run.head + 1 : run.head;
  std::string diff = "```diff\n--- " + std::string(path) + "\n+++ " + std::string(path) + "\n@@ -" +
                     std::to_string(old_start) + "," + std::to_string(removed) + " +" +
                     std::to_string(new_start) + "," + std::to_string(added) + " @@";
  const auto append_marked = [&diff](char marker) {
    return [&diff, marker](std::string_view line) {
      diff += '\n';
      diff += marker;
      diff.append(line);
    };
  };
  support::for_each_run_line(run.removed, removed, append_marked('-'));
  support::for_each_run_line(run.added, added, append_marked('+'));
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
