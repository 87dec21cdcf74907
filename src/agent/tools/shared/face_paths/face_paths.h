#pragma once
// The paths a file-edit call names, as its face lists them while the arguments still stream: each path
// once, and only in its most specific form (a path first received cut off as "src/ma" and later whole
// as "src/main.rs" is listed once, whole; a bare "main.rs" gives way to "src/main.rs").

#include <string>
#include <string_view>
#include <vector>

#include "support/json.h"

namespace quorvex::tools {

// Appends the paths the value names, in this order: "path"; each "path" of "edits"; each text of
// "files" (or the "path" of an element that is not a text); each text of "paths"; then "arguments",
// each element of "payloads" and each element of "actions", visited the same way. Paths are trimmed;
// blanks, "/" alone, editable block ids and paths already listed are skipped.
void gather_paths_from_value(const Json& value, std::vector<std::string>& paths);

// Merges the candidates into the list: a candidate (trimmed, blanks skipped) that is listed, or is a
// cut-off prefix or the bare file name of a listed path, is skipped; otherwise the listed paths it
// covers are removed and it is appended.
void merge_face_paths(std::vector<std::string>& paths, const std::vector<std::string>& candidates);

// The paths the arguments name (gather_paths_from_value), merged.
std::vector<std::string> collect_face_paths(const Json& arguments);

// True when the new path supersedes the listed one: the listed path is a cut-off prefix of it (followed
// there by ".", "/", an ASCII letter or digit, "_" or "-") or its bare file name. Never for equal or
// empty paths.
bool is_covered_by_path(std::string_view listed, std::string_view path);

}  // namespace quorvex::tools
