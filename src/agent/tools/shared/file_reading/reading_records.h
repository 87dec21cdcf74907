#pragma once
// The inspection records of the workspace read: one JSON object per requested
// path that says what the path is. A file that was read carries its whole text
// as one block (the turn seats it from `blocks`); a missing path, a folder, a
// file too large to load and a generated lockfile carry a short note instead.
// Every record has the same members, so callers treat them alike.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "support/json.h"
#include "support/result.h"
#include "workspace/index_lookups.h"

namespace quorvex::tools {

inline constexpr std::string_view kInspectRecordKind = "vantor_workspace.inspect_file";
inline constexpr std::string_view kInspectAgentInstruction =
    "workspace.query returns file matches by path. workspace.read_files seats CURRENT VERSIONS. Mutate with "
    "files.make_edits or files.prepend_or_append_to_exact_match_text using path + exact text from that file.";

// Files above this size are named, never loaded into the conversation.
inline constexpr std::uintmax_t kInspectSizeLimitBytes = 2'097'152;

// Why a path gave no file, with the message the record shows.
struct MissReason {
  std::string_view reason;
  std::string_view message;
};
inline constexpr MissReason kNoSuchFile{"no_such_file", "No such file exists."};
inline constexpr MissReason kPathIsDirectory{"directory", "Path is a directory, not a file."};

// {status "miss", reason, found false, ...} with "FILE INSPECTED: <path>\n\n<message>".
Json missed_file_record(std::string_view display_path, std::string_view reason, std::string_view message);
inline Json missed_file_record(std::string_view display_path, const MissReason& miss) {
  return missed_file_record(display_path, miss.reason, miss.message);
}

// The record of a file above the size limit: named with its size, not read.
Json oversized_inspection(std::string_view display_path, std::uintmax_t size);

// The record of a generated lockfile, which is never opened.
Json lockfile_inspection(std::string_view display_path);

// The oversized record of the file on disk when it is above the size limit,
// none when it is not, or the error of reading its size.
Result<std::optional<Json>> oversized_file_record(std::string_view display_path,
                                                   const std::filesystem::path& file);

// True when the path (backslashes read as "/") ends in "/package-lock.json",
// "/npm-shrinkwrap.json", "/pnpm-lock.yaml", "/yarn.lock" or "/bun.lockb".
bool is_generated_lockfile(std::string_view path);

// The record of a file that was read: its whole-file block, the language, the
// status ("file" or "empty_file"), the line count and the content fingerprint.
Json render_workspace_query_response(std::string_view display_path, std::string_view language,
                                     std::string_view status, std::uint64_t line_count,
                                     const workspace::WorkspaceBlock& block, std::string_view fingerprint);

// The JSON form of a context block as the inspection records carry it.
Json block_json(const workspace::WorkspaceBlock& block);

// The block's id: its path, or "<path>#<start>" for a part of a file that starts above line 0.
std::string block_id(const workspace::WorkspaceBlock& block);

// Line feeds, plus one for a last line without one; 0 for the empty text.
std::uint64_t read_line_count(std::string_view text);

}  // namespace quorvex::tools
