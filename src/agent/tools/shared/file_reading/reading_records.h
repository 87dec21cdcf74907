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
#include <vector>

#include "records/description.h"
#include "support/result.h"
#include "workspace/index_lookups.h"

namespace quorvex::tools {

inline constexpr std::string_view kInspectRecordKind = "vantor_workspace.inspect_file";
inline constexpr std::string_view kInspectAgentInstruction =
    "workspace.query returns file matches by path. workspace.read_files seats CURRENT VERSIONS. Mutate with "
    "files.make_edits or files.prepend_or_append_to_exact_match_text using path + exact text from that file.";

// Files above this size are named, never loaded into the conversation.
inline constexpr std::uintmax_t kInspectSizeLimitBytes = 2'097'152;

// How an inspected block may be edited.
struct ReadingEditContract {
  std::string strategy;
  std::string path;
  std::optional<std::uint64_t> start_line;
  std::optional<std::uint64_t> end_line;
  std::string instruction;
  bool operator==(const ReadingEditContract&) const = default;
};
const records::RecordDescription<ReadingEditContract>& describe(records::Tag<ReadingEditContract>);

// A context block as the inspection records carry it ("full_file_chunks", "supporting_blocks").
struct ReadingBlock {
  std::string block_role;
  std::string path;
  std::optional<std::uint64_t> start_line;
  std::optional<std::uint64_t> end_line;
  std::optional<std::uint64_t> total_lines;
  std::optional<std::uint64_t> next_start_line;
  bool complete_file = false;
  std::string lane;
  std::string kind;
  std::string name;
  std::string label;
  std::string content;
  ReadingEditContract edit_contract;
  bool operator==(const ReadingBlock&) const = default;
};
const records::RecordDescription<ReadingBlock>& describe(records::Tag<ReadingBlock>);

// The block the turn seats from a record's "blocks".
struct SeatedReadingBlock {
  std::string id;
  std::string path;
  std::optional<std::uint64_t> start;  // none: no line, or line 0
  std::optional<std::uint64_t> end;
  std::string content;
  bool complete_file = false;
  std::string lane;
  std::string kind;
  std::optional<std::uint64_t> total_lines;  // left out when unknown
  std::optional<std::uint64_t> next_start_line;
  std::string label;
  std::optional<std::string> content_fingerprint;  // left out when none
  bool operator==(const SeatedReadingBlock&) const = default;
};
const records::RecordDescription<SeatedReadingBlock>& describe(records::Tag<SeatedReadingBlock>);

// The inspection record of one path. The block lists other than "supporting_blocks", "full_file_chunks"
// and "blocks" are always empty; "contentFingerprint" and "full_file_chunks" are written for a file that
// was read, "reason", "found" and "matchCount" where a record gives them.
struct FileReadingRecord {
  std::string kind;
  std::string status;
  std::string edit_surface;
  std::string agent_instruction;
  std::string path;
  std::string language;
  std::string content_fingerprint;
  std::optional<std::string> content_fingerprint_camel;
  std::uint64_t line_count = 0;
  std::uint64_t byte_count = 0;
  std::string indexed_at;
  std::vector<ReadingBlock> function_blocks;
  std::vector<ReadingBlock> style_blocks;
  std::vector<ReadingBlock> supporting_blocks;
  std::vector<ReadingBlock> import_block;
  std::vector<ReadingBlock> globals;
  std::vector<ReadingBlock> functions;
  std::vector<ReadingBlock> classes_or_type_blocks;
  std::vector<ReadingBlock> unsupported_or_ambiguous_ranges;
  std::optional<std::vector<ReadingBlock>> full_file_chunks;
  std::vector<SeatedReadingBlock> blocks;
  std::optional<std::string> reason;
  std::optional<bool> found;
  std::optional<std::uint64_t> match_count;
  std::string text;
  bool operator==(const FileReadingRecord&) const = default;
};
const records::RecordDescription<FileReadingRecord>& describe(records::Tag<FileReadingRecord>);

// Why a path gave no file, with the message the record shows.
struct MissReason {
  std::string_view reason;
  std::string_view message;
};
inline constexpr MissReason kNoSuchFile{"no_such_file", "No such file exists."};
inline constexpr MissReason kPathIsDirectory{"directory", "Path is a directory, not a file."};

// {status "miss", reason, found false, ...} with "FILE INSPECTED: <path>\n\n<message>".
FileReadingRecord missed_file_record(std::string_view display_path, std::string_view reason,
                                     std::string_view message);
inline FileReadingRecord missed_file_record(std::string_view display_path, const MissReason& miss) {
  return missed_file_record(display_path, miss.reason, miss.message);
}
// The record of a file above the size limit: named with its size, not read.
FileReadingRecord oversized_inspection(std::string_view display_path, std::uintmax_t size);
// The record of a generated lockfile, which is never opened.
FileReadingRecord lockfile_inspection(std::string_view display_path);
// The oversized record of the file on disk when it is above the size limit,
// none when it is not, or the error of reading its size.
Result<std::optional<FileReadingRecord>> oversized_file_record(std::string_view display_path,
                                                               const std::filesystem::path& file);
// True when the path (backslashes read as "/") ends in "/package-lock.json",
// "/npm-shrinkwrap.json", "/pnpm-lock.yaml", "/yarn.lock" or "/bun.lockb".
bool is_generated_lockfile(std::string_view path);
// The record of a file that was read: its whole-file block, the language, the
// status ("file" or "empty_file"), the line count and the content fingerprint.
FileReadingRecord render_workspace_query_response(std::string_view display_path, std::string_view language,
                                                  std::string_view status, std::uint64_t line_count,
                                                  const workspace::WorkspaceBlock& block,
                                                  std::string_view fingerprint);
// A context block as the inspection records carry it.
ReadingBlock reading_block(const workspace::WorkspaceBlock& block);
// The block's id: its path, or "<path>#<start>" for a part of a file that starts above line 0.
std::string block_id(const workspace::WorkspaceBlock& block);
// Line feeds, plus one for a last line without one; 0 for the empty text.
std::uint64_t read_line_count(std::string_view text);

}  // namespace quorvex::tools
