#include "agent/file_edits/changes/file_edit_record.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "agent/core/arguments/tool_input.h"
#include "records/loose_readers.h"
#include "support/line_diff.h"
#include "support/text.h"

namespace quorvex::tools::wire {
namespace {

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

// The text with every "\r\n" made "\n", moved as it is when it holds no carriage return.
std::string without_carriage_returns(std::string text) {
  return text.find('\r') == std::string::npos ? std::move(text) : without_carriage_returns(std::string_view(text));
}

}  // namespace

records::ReadStatus read_signed_integer_or_none(records::Deserializer& from, std::optional<std::int64_t>& out) {
  Json value;
  if (records::ReadStatus status = from.any(value); !status.ok()) return status;
  out.reset();
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    if (number <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      out = static_cast<std::int64_t>(number);
    }
  } else if (value.is_number_integer()) {
    out = value.get<std::int64_t>();
  }
  return {};
}

const records::RecordDescription<FileEditRecord>& describe(records::Tag<FileEditRecord>) {
  using R = FileEditRecord;
  static const auto description = records::RecordDescription<R>("FileEditRecord")
                                      .required("kind", &R::kind)
                                      .required("path", &R::path)
                                      .required("old_content", &R::old_content)
                                      .required("new_content", &R::new_content)
                                      .required("complete_file", &R::complete_file)
                                      .required("content_bytes", &R::content_bytes)
                                      .optional("start_line", &R::start_line)
                                      .omit_when_absent();
  return description;
}

const records::RecordDescription<FileChangeEntry>& describe(records::Tag<FileChangeEntry>) {
  using R = FileChangeEntry;
  using records::Presence;
  static const auto description =
      records::RecordDescription<R>("FileChangeEntry")
          .field("kind", &R::kind, Presence::kDefaulted, read_text_or_empty)
          .field("path", &R::path, Presence::kDefaulted, read_text_or_empty)
          .field("old_content", &R::old_content, Presence::kDefaulted, read_text_or_empty)
          .field("new_content", &R::new_content, Presence::kDefaulted, read_text_or_empty)
          .field("complete_file", &R::complete_file, Presence::kDefaulted, read_flag_or_false)
          .field("content_bytes", &R::content_bytes, Presence::kDefaulted, read_signed_integer_or_none)
          .field("bytes_written", &R::bytes_written, Presence::kDefaulted, read_signed_integer_or_none)
          .field("start_line", &R::start_line, Presence::kDefaulted, read_signed_integer_or_none)
          .field("start", &R::start, Presence::kDefaulted, read_signed_integer_or_none);
  return description;
}

std::optional<FileEditRecord> file_edit_record(FileChangeEntry entry) {
  FileEditRecord record;
  record.path = trimmed(entry.path);
  record.old_content = without_carriage_returns(std::move(entry.old_content));
  record.new_content = without_carriage_returns(std::move(entry.new_content));
  record.content_bytes = entry.content_bytes ? *entry.content_bytes : entry.bytes_written.value_or(0);
  if (record.path.empty() && record.content_bytes <= 0 && record.new_content.empty()) return std::nullopt;
  record.kind = trimmed(entry.kind);
  if (record.kind.empty()) record.kind = record.old_content.empty() ? "create" : "edit";
  if (record.kind == "create" && (record.path.empty() || record.content_bytes <= 0)) return std::nullopt;
  record.complete_file = entry.complete_file;
  const std::optional<std::int64_t> start_line = entry.start_line ? entry.start_line : entry.start;
  if (start_line && *start_line > 0) record.start_line = start_line;
  return record;
}

records::ReadStatus read_file_edit_records(records::Deserializer& from, std::vector<FileEditRecord>& out) {
  std::vector<FileChangeEntry> entries;
  if (records::ReadStatus status = records::read_records_of_list(from, entries); !status.ok()) return status;
  out.clear();
  for (FileChangeEntry& entry : entries) {
    if (auto record = file_edit_record(std::move(entry))) out.push_back(std::move(*record));
  }
  return {};
}

std::optional<std::string> render_unified_diff(std::string_view old_text, std::string_view new_text,
                                               std::string_view path, std::optional<std::int64_t> start_line) {
  if (old_text == new_text) return std::nullopt;
  const support::ChangedLineRun run = support::changed_line_run(old_text, new_text);
  const std::size_t removed = run.removed_lines;
  const std::size_t added = run.added_lines;
  // The lines before the texts in the file.
  const std::size_t before = start_line && *start_line > 1 ? static_cast<std::size_t>(*start_line - 1) : 0;
  const std::size_t old_start = before + (removed > 0 ? run.head + 1 : run.head);
  const std::size_t new_start = before + (added > 0 ? run.head + 1 : run.head);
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
