#pragma once
// The files a mutation result changed, as the readers below the tools take them (the seats' countdown, the
// CURRENT VERSIONS deposit, the write confirmation): each change's path and kind, and the earlier reads the
// call released. It is a view of the edit's typed answer (make_tool_answer(record, ..., changed_files)); a
// result read in from JSON is given the same view where it comes in, read from its members as one record:
//
//   "completedChanges" (else "completed_changes"): [{"path", "file_path", "kind", "old_content", ...}, ...]
//   "previous_file_reads_no_longer_needed": [path, ...]

#include <optional>
#include <string>
#include <vector>

#include "agent/core/tool_result.h"

namespace quorvex::tools {

// One change, its paths as written.
struct ChangedFile {
  std::optional<std::string> path;
  std::optional<std::string> file_path;  // the other spelling a result read in may give; an edit writes none
  // "create", "edit" or another kind as written, trimmed; a change read in without one is an edit when it
  // carries "old_content", else a create.
  std::string kind;
  bool operator==(const ChangedFile&) const = default;
};

struct ChangedFiles {
  std::vector<ChangedFile> changes;         // in the order made
  std::vector<std::string> released_reads;  // trimmed, blanks left out
  bool operator==(const ChangedFiles&) const = default;
};

// The view the result's answer keeps (an answer keeping none changed no file), else its members read as
// one (read_changed_files).
ChangedFiles result_changed_files(const ToolResult& result);

// The view of a result's members read as one, as a result read in from JSON gives it: the objects of
// "completedChanges" when it is there, else of "completed_changes" (an item that is no object, and a
// change whose path is no text, names no path), and the non-blank texts of
// "previous_file_reads_no_longer_needed".
ChangedFiles read_changed_files(const Json& members);

// The reads an object releases, as a mutation's members and its call's arguments both name them: the texts of
// its "previous_file_reads_no_longer_needed" when a list, trimmed, blanks and items of other kinds left out.
std::vector<std::string> read_released_reads(const Json& object);

}  // namespace quorvex::tools
