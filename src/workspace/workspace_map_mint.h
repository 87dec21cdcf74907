#pragma once
// The workspace map of a folder: the plain-text digest handed to models, listing what is likely
// relevant to a question, the largest code files, optionally the recently edited files, and the
// folder tree with file counts. The mint reads the workspace listing, the workspace index and the
// AI file policy (hidden paths never appear) and writes nothing but the brain folders the store
// lookup creates. Blocking: run on the blocking pool.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ports/app_paths.h"
#include "records/description.h"
#include "support/result.h"
#include "workspace/ai_file_policy.h"
#include "workspace/concern_snapshot_cache.h"

namespace quorvex::lanes {
class ChatLaneHost;
}  // namespace quorvex::lanes

namespace quorvex::workspace {

struct WorkspaceMapOptions {
  std::string label;                          // the folder's name, for the empty-folder texts
  std::vector<std::string> in_context_paths;  // files the conversation holds: " (Currently in Context)"
  std::vector<std::string> focus_paths;       // their parent folders list their files in the tree
  bool include_recent_edits = false;          // adds RECENTLY EDITED FILES
  bool empty_as_tree = false;                 // an empty folder as a tree block, not prose
  bool absolute_paths = false;                // paths shown with the root in front
};

struct WorkspaceMap {
  std::string workspace_file_tree;                 // the map, at most 15 likely relevant files
  std::vector<std::string> likely_relevant_paths;  // those files' paths, best first
  std::string workspace_file_tree_full;            // the same with up to 20 likely relevant files
  std::string folder_tree;                         // the FOLDER TREE block alone
  bool workspace_has_source_files = false;         // the listing has an entry the policy lets through
  std::optional<std::string> policy_problem;       // why the AI file policy could not be read, if it could not
};
// The map as the window's mint command answers it: {"workspaceFileTree", "workspaceHasSourceFiles",
// "likelyRelevantPaths"}, described for the page's types.
const records::RecordDescription<WorkspaceMap>& describe(records::Tag<WorkspaceMap>);

// What a chat's map is minted from: its main folder, the trimmed question, and the options
// (the folder's name as label, an empty folder as a tree block).
struct ChatWorkspaceMapInput {
  std::filesystem::path root;
  std::string salience_query;
  WorkspaceMapOptions options;
};

// Whether a workspace path was last written by the user (true) or by the agent.
using LastEditByUser = std::function<bool(const std::filesystem::path& root, std::string_view path)>;

// The likely relevant list holds at most 20 files, the map text shows 15, and 5 stylesheets.
inline constexpr std::size_t kMapRankLimit = 20;
inline constexpr std::size_t kMapRelevantShown = 15;
inline constexpr std::size_t kMapStylesShown = 5;
inline constexpr std::size_t kMapLargestAsked = 10;

// The chat's main folder and the trimmed question. Fails with "FOLDER TREE mint requires thread_id
// (lane bind)." for a blank chat id, "Chat lane host missing." without the host, "Chat `<id>` has
// no folder bind. Cannot mint FOLDER TREE." for a chat without a (non-blank) main folder, and
// "Bound folder `<folder>` is not a directory." when it is not an existing folder.
Result<ChatWorkspaceMapInput> prepare_chat_workspace_map(lanes::ChatLaneHost* host,
                                                         std::string_view thread_id,
                                                         const std::optional<std::string>& salience_query);

// The map of `root`, likely relevant files ranked for the primary question, then the secondary
// one (blank ones are skipped). Fails only when the brain folder or the listing fails; a failed
// index lookup leaves its list empty. Without `last_edit_by_user` every recent edit counts as the
// user's. `policies` holds the folders' last readable AI file policies (without it, a policy file
// that cannot be read hides every path); the ranking keeps what it reads of the index in `snapshots`.
Result<WorkspaceMap> mint_workspace_map(const ports::AppPaths& app, ConcernSnapshotCache& snapshots,
                                        const std::filesystem::path& root,
                                        std::string_view primary_query, std::string_view secondary_query,
                                        const WorkspaceMapOptions& options,
                                        const LastEditByUser& last_edit_by_user = {},
                                        AiFilePolicyMemory* policies = nullptr);

}  // namespace quorvex::workspace
