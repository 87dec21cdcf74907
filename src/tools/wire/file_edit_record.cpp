#include "tools/wire/file_edit_record.h"

#include <algorithm>
#include <limits>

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

std::size_t count_lines_split_on_newlines(std::string_view text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
}

// Appends each "\n"-separated line of the range, after a line break and the marker ("-" or "+").
void append_marked_lines(std::string& out, std::string_view range, std::size_t count, char marker) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < count; ++i) {
    std::size_t end = range.find('\n', start);
    if (end == std::string_view::npos) end = range.size();
    out += '\n';
    out += marker;
    out.append(range.substr(start, end - start));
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
  const std::size_t old_count = count_lines_split_on_newlines(old_text);
  const std::size_t new_count = count_lines_split_on_newlines(new_text);

  // The common head: equal lines from the start, at the same offsets in both texts.
  std::size_t head = 0;
  std::size_t head_end = 0;  // the offset where line `head` starts in both texts
  while (head < old_count && head < new_count) {
    const std::size_t old_end = std::min(old_text.find('\n', head_end), old_text.size());
    const std::size_t new_end = std::min(new_text.find('\n', head_end), new_text.size());
    if (old_end != new_end ||
        old_text.compare(head_end, old_end - head_end, new_text, head_end, old_end - head_end)) {
      break;
    }
    ++head;
    head_end = old_end + 1;
  }

  // The common tail: equal lines from the ends, never reaching into the head. `old_tail` and `new_tail` are
  // the offsets just past the last line that is not in the tail (the "\n" before the tail's first line).
  std::size_t tail = 0;
  std::size_t old_tail = old_text.size();
  std::size_t new_tail = new_text.size();
  while (tail < old_count - head && tail < new_count - head) {
    const std::size_t old_break = old_tail == 0 ? std::string_view::npos : old_text.rfind('\n', old_tail - 1);
    const std::size_t new_break = new_tail == 0 ? std::string_view::npos : new_text.rfind('\n', new_tail - 1);
    const std::size_t old_start = old_break == std::string_view::npos ? 0 : old_break + 1;
    const std::size_t new_start = new_break == std::string_view::npos ? 0 : new_break + 1;
    if (old_tail - old_start != new_tail - new_start ||
        old_text.compare(old_start, old_tail - old_start, new_text, new_start, new_tail - new_start)) {
      break;
    }
    ++tail;
    old_tail = old_break == std::string_view::npos ? 0 : old_break;
    new_tail = new_break == std::string_view::npos ? 0 : new_break;
  }

  const std::size_t removed = old_count - tail - head;
  const std::size_t added = new_count - tail - head;
  const std::size_t old_start = removed > 0 ? head + 1 : head;
  const std::size_t new_start = added > 0 ? head + 1 : head;
  const auto middle = [&](std::string_view text, std::size_t end) {
    return head_end <= end ? text.substr(head_end, end - head_end) : std::string_view();
  };

  std::string diff = "```diff\n--- " + std::string(path) + "\n+++ " + std::string(path) + "\n@@ -" +
                     std::to_string(old_start) + "," + std::to_string(removed) + " +" +
                     std::to_string(new_start) + "," + std::to_string(added) + " @@";
  append_marked_lines(diff, middle(old_text, old_tail), removed, '-');
  append_marked_lines(diff, middle(new_text, new_tail), added, '+');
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
