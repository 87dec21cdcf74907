#pragma once
// The paths a file-edit call names, as its face lists them while the arguments still stream: each path
// once, and only in its most specific form (a path first received cut off as "src/ma" and later whole
// as "src/main.rs" is listed once, whole; a bare "main.rs" gives way to "src/main.rs").

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/description.h"

namespace quorvex::tools {

// The members of a file-edit call's arguments (or of a value nested in them) that name paths, as
// written. Read with records::read_loose_record: a member of another kind than its own names nothing,
// and the read never fails.
struct FacePathSource {
  std::optional<std::string> path;        // "path", when a text
  std::vector<std::string> edit_paths;    // the "path" text of each object of "edits"
  std::vector<std::string> file_paths;    // each text of "files", or the "path" text of an object there
  std::vector<std::string> listed_paths;  // each text of "paths"
  std::vector<FacePathSource> arguments;  // "arguments", when an object
  std::vector<FacePathSource> payloads;   // each object of "payloads"
  std::vector<FacePathSource> actions;    // each object of "actions"
  bool operator==(const FacePathSource&) const = default;
};
const records::RecordDescription<FacePathSource>& describe(records::Tag<FacePathSource>);

// Appends the paths the source names, in this order: "path"; each "path" of "edits"; each of "files";
// each of "paths"; then "arguments", each element of "payloads" and each element of "actions", visited
// the same way. Paths are trimmed; blanks, "/" alone, editable block ids and paths already listed are
// skipped.
void gather_face_paths(const FacePathSource& source, std::vector<std::string>& paths);

// Merges the candidates into the list: a candidate (trimmed, blanks skipped) that is listed, or is a
// cut-off prefix or the bare file name of a listed path, is skipped; otherwise the listed paths it
// covers are removed and it is appended.
void merge_face_paths(std::vector<std::string>& paths, const std::vector<std::string>& candidates);

// The paths the arguments name (gather_face_paths), merged.
std::vector<std::string> collect_face_paths(const FacePathSource& arguments);

// True when the new path supersedes the listed one: the listed path is a cut-off prefix of it (followed
// there by ".", "/", an ASCII letter or digit, "_" or "-") or its bare file name. Never for equal or
// empty paths.
bool is_covered_by_path(std::string_view listed, std::string_view path);

}  // namespace quorvex::tools
