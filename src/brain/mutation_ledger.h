#pragma once
// The workspace mutation ledger: which tool call changed which workspace files, with
// the whole text of every touched file before and after the change, so the window can
// offer an undo. It lives in the brain store (workspace_mutations, workspace_mutation_files,
// file_snapshots). File texts are stored once per distinct text, addressed by the SHA-256
// of exactly the stored bytes, so an undo gets back the very bytes that were recorded
// (line endings included).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "brain/history_store.h"
#include "paths/rooted_path.h"
#include "records/description.h"
#include "sqlite/sqlite.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::brain {

// The stored form of one file text.
struct FileSnapshot {
  std::string id;       // "sha256:" + sha256
  std::string sha256;   // 64 lower-case hexadecimal digits, over exactly `content`
  std::string content;  // the text, byte for byte as given
  std::uint64_t byte_length = 0;
  std::uint64_t line_count = 0;  // 0 when empty, else 1 + the number of LF bytes
};

FileSnapshot snapshot_file_content(std::string_view text);

// One file of a mutation: its path below the workspace folder, whether it was made or changed, its
// whole text before and after (byte for byte), the folders its write made (rooted, nearest first)
// and what the window adds of its own (the edit's mode, block, range and arguments as JSON text).
struct WorkspaceMutationFile {
  paths::RootedPath path;
  std::string operation = "modify";
  std::string before_content;
  std::string after_content;
  std::vector<std::string> created_folders;
  std::optional<std::string> mode;
  std::optional<std::string> block_id;
  std::optional<std::string> range_json;
  std::optional<std::string> args_json;
};

// A mutation as the ledger keeps it: its id, where it came from, its tool, status and time (RFC
// 3339; now when empty), and its files (at least one).
struct WorkspaceMutation {
  std::string id;
  std::optional<std::string> thread_id;
  std::optional<std::string> turn_id;
  std::optional<std::string> raw_event_storage_id;
  std::optional<std::string> tool_call_id;
  std::string tool_name = "workspace_mutation";
  std::string status = "applied";
  std::string created_at;
  std::optional<std::string> rolled_back_at;
  std::optional<std::string> rollback_mutation_id;
  std::string summary_json = "{}";
  std::vector<WorkspaceMutationFile> files;
};

// The mutation object sent by the window (camelCase keys): texts trimmed (blank ones absent), each
// file's path and made folders in the ledger's rooted form. An id, a list of files and a path for
// each file are required.
Result<WorkspaceMutation> read_workspace_mutation(const Json& mutation);

// Records the mutation in one transaction, then prunes the texts no file row references any more.
// Its paths are stored as they stand. A file's made folders come back in its detail, an empty list
// when none.
Status record_workspace_mutation(HistoryStore& store, const WorkspaceMutation& mutation);
// The window's mutation object, read as above and recorded.
Status record_workspace_mutation(HistoryStore& store, const Json& mutation);

// The detail object of the latest applied mutation, over the whole workspace or, when
// `path` is non-blank, of the latest one that touched that file; nullopt when none. The
// window's record of an undo ("workspace_undo") is never the latest: undoing it would redo
// the change, so the next undo of the file reaches the change before.
Result<std::optional<Json>> latest_applied_mutation(HistoryStore& store,
                                                    std::optional<std::string_view> path);

// The detail objects of the applied mutations made at or after `since` (RFC 3339; every one when
// absent or blank), newest first, at most `limit` of them.
Result<Json> applied_mutations_since(HistoryStore& store, std::optional<std::string_view> since,
                                     std::int64_t limit);

// One file of a mutation's detail object as the window reads it: its path and operation, what the
// window gave of its own, the two texts and their hashes, and the folders its write made.
struct MutationFileDetail {
  std::string path;
  std::string operation;
  std::optional<std::string> mode;        // written as null when none, as the three below
  std::optional<std::string> block_id;
  std::optional<std::string> before_sha256;
  std::optional<std::string> after_sha256;
  std::string before_content;
  std::string after_content;
  std::vector<std::string> created_folders;
};
const records::RecordDescription<MutationFileDetail>& describe(records::Tag<MutationFileDetail>);

// A mutation's detail object (load_mutation_detail), described for the page's types.
struct MutationDetail {
  std::string id;
  std::optional<std::string> thread_id;  // written as null when none, as the turn's
  std::optional<std::string> turn_id;
  std::string tool_name;
  std::string status;
  std::string created_at;
  std::optional<Json> summary;  // null when its stored text is no JSON
  std::vector<MutationFileDetail> files;
};
const records::RecordDescription<MutationDetail>& describe(records::Tag<MutationDetail>);

// Sets status "rolled_back" with the time (now when absent) and the undoing mutation's id.
// The caller trims `mutation_id`; an id that matches no row changes nothing.
Status mark_mutation_rolled_back(HistoryStore& store, std::string_view mutation_id,
                                 std::optional<std::string> rollback_mutation_id,
                                 std::optional<std::string> rolled_back_at);

// Removes the mutations of the given threads (their file rows go by the cascade) and
// prunes the orphaned texts, on the caller's connection and inside the caller's
// transaction, so a thread deletion that fails later rolls the ledger part back too.
// Gives the number of mutation rows removed.
Result<std::int64_t> delete_thread_mutations(sqlite::Connection& connection,
                                             const std::vector<std::string>& thread_ids);

// Deletes the snapshots that no file row references; gives how many went.
Result<std::int64_t> prune_file_snapshots(sqlite::Connection& connection);

// The mutation row object of the current row of one of the two latest statements.
Json read_workspace_mutation_row(const sqlite::Statement& row);

// The detail object (with its `files`) of a mutation row object.
Result<Json> load_mutation_detail(sqlite::Connection& connection, const Json& row);

}  // namespace quorvex::brain
