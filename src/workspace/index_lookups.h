#pragma once
// The read side of the workspace index: one file's stored record, its stored and
// its live content fingerprint, the largest indexed files, the whole-file block
// of the agent's workspace tools and the import widening of a set of paths.
// Nothing here creates a store that does not exist. Blocking: run on the
// blocking pool.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ports/app_paths.h"
#include "records/description.h"
#include "support/json.h"
#include "support/result.h"
#include "workspace/index_connection_shelf.h"

namespace quorvex::workspace {

// The stored record of one indexed file, as vantor_load_workspace_file_mise answers it: its members are
// written in the order of their keys, the mise record in its own stored order.
struct IndexedFileRecord {
  std::int64_t byte_count = 0;
  std::string content_fingerprint;
  std::string content_sha256;
  std::string indexed_at;
  std::string language;
  std::int64_t line_count = 0;
  OrderedJson mise = OrderedJson::object();  // the stored mise record; an empty one when it does not parse
  std::string parse_status;
  std::string path;  // the store's path of the file ("/src/a.ts")
  std::string summary;
  std::vector<Json> units;  // none: the units are read through the blocks
};
const records::RecordDescription<IndexedFileRecord>& describe(records::Tag<IndexedFileRecord>);

// The stored record of a file; none for a blank path, a path outside the workspace, a missing store or
// row.
Result<std::optional<IndexedFileRecord>> load_indexed_file_rows(const std::filesystem::path& root,
                                                                 const std::filesystem::path& store_file,
                                                                 std::string_view path);

// The trimmed stored fingerprint of a file in the workspace's own store; none
// when there is none, it is blank, or anything fails.
std::optional<std::string> read_content_fingerprint_key(const ports::AppPaths& app,
                                                        const std::filesystem::path& root, std::string_view path);

// The hashes of a file as it is on disk now, the same values an index build would store.
struct LiveFileFingerprint {
  std::string content_sha256;       // empty for a file too large to index
  std::string content_fingerprint;  // "name:<size>" for a file too large to index
};

// The file's live fingerprint; none for a blank path, a path outside the workspace, a missing file or a
// binary extension.
Result<std::optional<LiveFileFingerprint>> live_file_fingerprint(const std::filesystem::path& root,
                                                                 std::string_view path);

struct LargestIndexedFile {
  std::string path;  // prompt path
  std::int64_t line_count = 0;
  std::int64_t byte_count = 0;  // never negative
};
// As the window reads it: {"path", "size" (the byte count), "lineCount"}.
const records::RecordDescription<LargestIndexedFile>& describe(records::Tag<LargestIndexedFile>);

// Indexed code files by line count, most first (equal counts by path); at most
// max(limit, 1) of them; files without lines are left out.
Result<std::vector<LargestIndexedFile>> list_largest_indexed_files(const std::filesystem::path& root,
                                                                   const std::filesystem::path& store_file,
                                                                   std::size_t limit);

// The same on a connection borrowed from `connections`.
Result<std::vector<LargestIndexedFile>> list_largest_indexed_files(IndexConnectionShelf& connections,
                                                                   const std::filesystem::path& root,
                                                                   const std::filesystem::path& store_file,
                                                                   std::size_t limit);

// A context block of a file as the agent's workspace tools show it.
struct WorkspaceBlock {
  std::optional<std::uint64_t> start_line;
  std::optional<std::uint64_t> end_line;
  std::optional<std::uint64_t> total_lines;
  std::optional<std::uint64_t> next_start_line;
  std::string text;
  std::string path;
  std::string lane;
  std::string kind;
  std::string name;
  std::string second_text;
  std::vector<std::string> list;
  std::string label;
  std::string content;
  bool first = false;
  bool complete_file = false;
};

// The whole file as one block ("L1-<n>", or "empty file"); none for a blank path.
std::vector<WorkspaceBlock> build_whole_file_block(std::string_view path, std::string_view text);

// The paths followed by the files they import (import_neighbours.h), as prompt
// paths; the paths unchanged without a root or when the store cannot be read.
std::vector<std::string> find_import_neighbours(const ports::AppPaths& app,
                                                const std::optional<std::filesystem::path>& root,
                                                const std::vector<std::string>& paths);

}  // namespace quorvex::workspace
