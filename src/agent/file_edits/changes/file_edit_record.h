#pragma once
// One file-change entry of a file-mutation result ("completedChanges", also kept in stored turn
// observations) read into its typed form, and the single-hunk unified diff the model is shown for an edit.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/description.h"

namespace quorvex::tools::wire {

struct FileEditRecord {
  std::string kind;         // trimmed, never empty: "create", or (as a rule) "edit"
  std::string path;         // trimmed; may be empty
  std::string old_content;  // "\r\n" made "\n", not trimmed
  std::string new_content;  // the same
  bool complete_file = false;
  std::int64_t content_bytes = 0;
  std::optional<std::int64_t> start_line;  // the file's line where the old content began; none when unknown
  bool operator==(const FileEditRecord&) const = default;
};
// Written as the change entry it stands for: {"complete_file", "content_bytes", "kind", "new_content",
// "old_content", "path"} and "start_line" when known.
const records::RecordDescription<FileEditRecord>& describe(records::Tag<FileEditRecord>);

// One change entry as it is written (a mutation result's "completedChanges", a stored turn observation), read
// loosely: a member that is missing or of another JSON type reads as empty (an entry that is not an object as
// the empty entry), the texts as they are, nothing trimmed and the line ends kept. It is the one record of a
// written change: the edit's answer reads its changes of it where a result comes in as JSON, the answer's
// changes are given back as it (edit::change_entry), and file_edit_record makes it the normalised record
// every reader of a change takes.
struct FileChangeEntry {
  std::string kind;
  std::string path;
  std::string old_content;
  std::string new_content;
  bool complete_file = false;                 // only the flag true
  std::optional<std::int64_t> content_bytes;  // an integer within the signed 64-bit range; floats never count
  std::optional<std::int64_t> bytes_written;  // the same
  std::optional<std::int64_t> start_line;     // the same
  std::optional<std::int64_t> start;          // the same; the brain store gives "start_line" back as "start"
};
const records::RecordDescription<FileChangeEntry>& describe(records::Tag<FileChangeEntry>);

// A member of a change entry read as an integer within the signed 64-bit range; floats and anything else
// read as none. It never fails.
records::ReadStatus read_signed_integer_or_none(records::Deserializer& from, std::optional<std::int64_t>& out);

// The entry normalised (kind and path trimmed, the texts with "\r\n" made "\n", a start line only when
// positive, "start_line" else "start"); none for an entry that names no path, no bytes and no new content,
// and for a "create" without a path or without a positive byte count. The bytes are "content_bytes", else
// "bytes_written". A missing kind is "edit" when there was old content, else "create".
std::optional<FileEditRecord> file_edit_record(FileChangeEntry entry);

// A field read as the records of a list of change entries, in order, the entries that give none left out;
// anything but a list reads as no records. It never fails.
records::ReadStatus read_file_edit_records(records::Deserializer& from, std::vector<FileEditRecord>& out);

// "```diff" fenced "--- path", "+++ path", one "@@ -a,b +c,d @@" hunk of the removed and added lines
// between the common head and tail (no context lines); none when the texts are equal. The hunk's lines
// count in the file from `start_line`, the line where the old text begins (1 when unknown); a hunk that
// removes nothing starts at the line before its insertion, as unified diffs do.
std::optional<std::string> render_unified_diff(std::string_view old_text, std::string_view new_text,
                                               std::string_view path, std::optional<std::int64_t> start_line = {});

// The number of lines of a text: its "\n"-separated segments, an empty last one after a final "\n" not
// counted (so "" has 0, "\n" has 1).
std::int64_t count_text_lines(std::string_view text);

}  // namespace quorvex::tools::wire
