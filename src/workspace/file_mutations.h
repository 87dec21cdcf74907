#pragma once
// The file work behind the window's file commands: reading, writing, creating
// folders, deleting, moving and listing inside a folder a path was already
// confined to (tool_path_resolution.h). These run on the blocking pool.
//
// Every path arrives as a paths::ConfinedPath (a folder and a relative path below it), and the work is
// done beneath a descriptor of that folder (jailed_folder.h): a folder on the way that is swapped
// for a link to somewhere else after the path was checked takes nothing outside. Only regular
// files are read, and only up to kMaxWholeFileReadBytes (descriptor_file_ops.h).
//
// What a change means to the rest of the app (the tree generation counter, the
// workspace index, who last edited a file) goes through WorkspaceChangeHooks,
// so the owners of those stores plug their operations in; a hook left empty
// does nothing.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "paths/brain_paths.h"
#include "paths/path_jail.h"
#include "paths/rooted_path.h"
#include "records/description.h"
#include "ports/app_paths.h"
#include "support/json.h"
#include "support/result.h"
#include "workspace/edit_attribution.h"

namespace quorvex::workspace {

// The index store's file name, for the workspace code that names it (the name itself is paths').
inline constexpr std::string_view kIndexStoreFileName = paths::kIndexStoreFileName;

// Each hook takes the changed path below the root as the file work resolved it, and uses it as it
// stands.
struct WorkspaceChangeHooks {
  // A file or folder appeared, went away or moved under the root.
  std::function<void(const std::filesystem::path& root)> note_write;
  // Brings the index rows of one path (and what lies below it) up to date; the
  // hook takes the workspace's index lock itself. Ignore rules are skipped when
  // the flag is off (a path the user named is indexed even when ignored).
  std::function<Status(const std::filesystem::path& root, const std::filesystem::path& store,
                       const paths::RootedPath& path, bool apply_ignore_rules)>
      reindex_path;
  // Drops one path and everything below it from the index (under the index lock).
  std::function<Status(const std::filesystem::path& root, const std::filesystem::path& store,
                       const paths::RootedPath& path)>
      remove_from_index;
  // A path moved within one root: the old path leaves the index and the new one is indexed
  // (ignore rules skipped), both under one hold of the index lock.
  std::function<Status(const std::filesystem::path& root, const std::filesystem::path& store,
                       const paths::RootedPath& old_path, const paths::RootedPath& new_path)>
      move_in_index;
  // Remembers who last wrote a file.
  std::function<void(const std::filesystem::path& root, const paths::RootedPath& path, EditWriterKind kind)>
      record_edit;
};

// Lines added (or changed) and removed (or changed), compared position by position
// (system/line_diff.h).
struct DiffStats {
  std::uint64_t added = 0;
  std::uint64_t removed = 0;
  bool operator==(const DiffStats&) const = default;
};
void to_json(OrderedJson& out, const DiffStats& stats);

// The index store file of a folder root: its workspace brain folder (created) and the store name.
Result<std::filesystem::path> index_store_file(const ports::AppPaths& app, const std::filesystem::path& root);

struct FileReadResult {
  std::string path;  // the requested path in rooted form
  std::optional<std::string> content;
  std::optional<std::string> error;
};
void to_json(OrderedJson& out, const FileReadResult& result);
// The keys to_json writes (content and error null when absent), described for the page's generated types.
const records::RecordDescription<FileReadResult>& describe(records::Tag<FileReadResult>);

struct ReadTarget {
  paths::ConfinedPath target;
  std::string rendered_path;
};
// Reads every target in order; a file that cannot be read is reported in its result.
std::vector<FileReadResult> read_target_texts(const std::vector<ReadTarget>& targets);

struct WriteFileResult {
  DiffStats diff_stats;
  std::string before_content;
  bool existed = false;
  std::uint64_t bytes_written = 0;
  // The folders the write made because they were missing, rooted like the file ("/docs/guide"),
  // nearest the file first; empty when its folder was there already.
  std::vector<std::string> created_folders;
  // Why the index could not take the written file in; written as "reindexError" only when it
  // failed (the file is written all the same, and the next change or full index catches up).
  std::optional<std::string> reindex_error;
};
void to_json(OrderedJson& out, const WriteFileResult& result);
// The keys to_json writes (reindexError only when there is one), described for the page's types.
const records::RecordDescription<WriteFileResult>& describe(records::Tag<WriteFileResult>);

struct WriteFileRequest {
  std::filesystem::path root;  // the bound folder (index, attribution, change events)
  paths::ConfinedPath target;
  std::string path_text;  // the path as the command named it (the change event shows it)
  std::string content;
  std::optional<std::string> source;
  paths::RootedPath path;  // the path below the root, as resolved (the hooks take it)
};

inline constexpr std::string_view kWriteRootError =
    "Cannot write to the workspace folder itself. Name a file inside it.";

// Writes the file (parent folders created), counts the changed lines, records the
// writer, notes a new file and reindexes the path with the ignore rules skipped.
// The write is done once the file is written: a reindex failure after it is logged
// and reported in the result's reindex_error. The folder itself is refused
// (kWriteRootError).
Result<WriteFileResult> write_workspace_file(const ports::AppPaths& app, const WriteFileRequest& request,
                                             const WorkspaceChangeHooks& hooks);

// The payload of "vantor://desktop-fs-change" for a write by the agent (desktop_fs_change.h).
struct DesktopFsChange;
DesktopFsChange agent_write_change(const WriteFileRequest& request, const WriteFileResult& result);

// Creates the folder and its missing parents (an existing folder is fine, the folder
// itself included); notes the write.
Status create_workspace_folder(const std::filesystem::path& root, const paths::ConfinedPath& target,
                               const WorkspaceChangeHooks& hooks);

// What a delete or move leaves to tell once the files are changed: why the index could not follow the
// change (the change stands all the same; the next change or full index catches up). Answered as null
// when the index followed, and as {"reindexError": <text>} when it did not (for a move whose two sides
// both failed, the two texts on two lines, the source's first).
struct PathChangeResult {
  std::optional<std::string> reindex_error;
  bool operator==(const PathChangeResult&) const = default;
};
void to_json(OrderedJson& out, const PathChangeResult& result);
// The keys to_json writes when there is an error to tell (null otherwise), described for the page's types.
const records::RecordDescription<PathChangeResult>& describe(records::Tag<PathChangeResult>);

inline constexpr std::string_view kDeleteRootError =
    "Cannot delete the workspace folder itself. Name a file or folder inside it.";
inline constexpr std::string_view kMoveRootError =
    "Cannot move the workspace folder itself. Name a file or folder inside it.";

// True when the target is the root folder itself, by text or by real location
// (a link to the folder names the link, not the folder).
bool names_folder_root(const std::filesystem::path& root, const std::filesystem::path& target);

// Removes the folder only when it is empty, never anything in it: true when it went, false when
// it holds something, is not a folder or is gone already. Notes the write. The root is refused.
Result<bool> remove_empty_workspace_folder(const std::filesystem::path& root, const paths::ConfinedPath& target,
                                           const WorkspaceChangeHooks& hooks);

// Removes a file, or a folder with everything below it (links removed, never
// followed), then notes the write and reindexes the path; a reindex failure is
// logged and reported in the result. The root itself is refused.
Result<PathChangeResult> delete_workspace_path(const std::filesystem::path& root,
                                               const paths::ConfinedPath& target, const paths::RootedPath& path,
                                               const std::filesystem::path& store,
                                               const WorkspaceChangeHooks& hooks);

struct MoveRequest {
  std::filesystem::path from_root;
  paths::ConfinedPath from_target;
  std::filesystem::path from_store;
  std::filesystem::path to_root;
  paths::ConfinedPath to_target;
  std::filesystem::path to_store;
  std::string from_text, to_text;  // normalised rooted texts ("/a/b")
  paths::RootedPath from_path, to_path;  // the two paths below their roots, as resolved (the hooks take them)
};

enum class MovePlan { Nothing, Move };
// The checks on the two normalised texts made before any file work: the same
// text moves nothing; a destination that is the root or lies in the source fails.
Result<MovePlan> plan_move(std::string_view from_text, std::string_view to_text);

// Moves the source to the destination (renamed; copied and removed when the two lie on
// different file systems), notes the write for both roots and updates both indexes
// (within one root: move_in_index; across roots: removed from the source's index and
// indexed in the destination's); reindex failures are logged and reported in the result.
Result<PathChangeResult> move_workspace_path(const MoveRequest& request, const WorkspaceChangeHooks& hooks);

// One folder level: "dir: <name>" or "file: <name>" lines in byte order, joined with "\n"; the
// folders named in `left_out` are not listed.
Result<std::string> list_directory(const paths::ConfinedPath& folder, const std::vector<std::string>& left_out = {});

}  // namespace quorvex::workspace
