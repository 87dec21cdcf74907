#pragma once
// The AI file policy of a workspace: paths hidden from the agents (they can neither read nor edit
// them, and listings given to the agents leave them out) and paths the agents may read but not
// change. It lives in "ai-file-policy.json" in the workspace's brain data folder as
// {"hiddenPaths": [...], "editBlockedPaths": [...]}. Entries are kept as the user wrote them and
// brought into normal form each time they are compared.
//
// The policy never fails open: a policy file that exists but cannot be read, or does not read as a
// policy, keeps hidden what the folder's last readable policy hid (remembered per folder in an
// AiFilePolicyMemory), or everything when no readable policy was seen; the read says why, so the
// turn can tell the user.

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "paths/policy_path.h"
#include "ports/app_paths.h"
#include "records/stored/workspace_requests.h"
#include "support/result.h"

namespace quorvex::workspace {

inline constexpr std::string_view kAiFilePolicyFileName = "ai-file-policy.json";
// What a refused call tells the agent and the user alike: the path is the user's to keep from the agent,
// not missing (a model told a file is missing sets out to make it).
inline constexpr std::string_view kPolicyHiddenText = "Hidden from the agent by the user.";
inline constexpr std::string_view kPolicyEditBlockedText = "AI edits are blocked for this path.";
inline constexpr std::string_view kPolicyRootNotFolderText = "workspaceRootPath is not a folder.";

// hidden_paths ("hiddenPaths") are hidden from the agents; edit_blocked_paths ("editBlockedPaths")
// may be read but not changed. The same record the window saves the policy with.
using AiFilePolicy = records::stored::AiFilePolicy;

// The normal form of policy paths and the matching rule (paths/policy_path.h).
using paths::normalize_policy_path;
using paths::policy_list_matches;

// The target's normal form relative to the root: "/" for the root itself, "/<rest>" below it, and
// the target's own normal form when it lies outside (or the root is written in other letter case).
std::string policy_relative_path(const std::filesystem::path& root, std::string_view target);

// The policy read from the file's text: one JSON object (a missing member is an empty list, other
// members are ignored) followed by nothing but white space. Fails with the reader's error text.
Result<AiFilePolicy> parse_ai_file_policy(std::string_view text);

// The policy a folder last read well, by the normal form of its root. Shared by every reader of
// the policy in the process; safe from any thread.
class AiFilePolicyMemory {
 public:
  void remember(const std::filesystem::path& root, const AiFilePolicy& policy);
  std::optional<AiFilePolicy> recall(const std::filesystem::path& root) const;

 private:
  mutable std::mutex lock_;
  std::map<std::string, AiFilePolicy> policies_;
};

// The policy in force for a workspace. When the file could not be read, `problem` says so and the
// policy is the last readable one of the folder, or, with none, `hides_everything` holds: every
// path but the workspace root itself is hidden.
struct AiFilePolicyRead {
  AiFilePolicy policy;
  bool hides_everything = false;
  std::optional<std::string> problem;
  // The application's own folders inside the workspace (paths/own_folders.h), as rooted paths: hidden
  // whatever the policy says ("/" alone: the workspace is inside one of them, and all of it is hidden).
  std::vector<std::string> own_folders;

  // `path` is workspace-relative ("/src/a.ts", "src\a.ts") or in normal form.
  bool hides(std::string_view path) const;
  bool blocks_edit(std::string_view path) const;  // hidden paths are blocked too
};

// The workspace's policy, read afresh (a saved policy holds at the next read). No file is the empty
// policy; a file that cannot be read or parsed, or a brain data folder that cannot be found, gives
// the fail-closed read described above. A good read is remembered in `memory` when one is given.
// Either way the application's own folders inside the workspace are hidden too.
AiFilePolicyRead load_ai_file_policy(const ports::AppPaths& app, const std::filesystem::path& root,
                                     AiFilePolicyMemory* memory = nullptr);

// Writes the policy compactly to the workspace's "ai-file-policy.json", replacing it. Fails with
// "workspaceRootPath is not a folder." (nothing written) when the trimmed root text names no folder,
// with the brain data folder's error, or with the write's error.
Status save_ai_file_policy(const ports::AppPaths& app, std::string_view root_text, const AiFilePolicy& policy,
                           AiFilePolicyMemory* memory = nullptr);

// Nothing, or the refusal kPolicyHiddenText (ErrorKind::kRefused) when the target (absolute or
// relative to the root) is hidden.
Status check_ai_read_allowed(const ports::AppPaths& app, const std::filesystem::path& root,
                             std::string_view target, AiFilePolicyMemory* memory = nullptr);

// Nothing, or the refusal (ErrorKind::kRefused) kPolicyHiddenText when the target is hidden or
// kPolicyEditBlockedText when it is edit-blocked. Hidden wins.
Status check_ai_edit_allowed(const ports::AppPaths& app, const std::filesystem::path& root,
                             std::string_view target, AiFilePolicyMemory* memory = nullptr);

// Whether `after` hides or blocks from edits a path that `before` (the policy read in force until now)
// left readable or editable: an entry of its lists, in normal form, that `before` lacks. A read that
// hid everything is narrowed by nothing.
bool policy_narrows(const AiFilePolicyRead& before, const AiFilePolicy& after);

// Whether a workspace-relative file name is hidden: the trimmed name, ASCII letters lower-cased,
// under "/". Only the name is lower-cased, so an entry with capitals never hides a name this way.
// A blank name is not hidden.
bool is_name_hidden_by_policy(std::string_view name, const AiFilePolicyRead& policy);

// Whether a workspace path ("/src/a.ts", "src\a.ts") is hidden by the policy.
bool is_hidden_by_ai_file_policy(const AiFilePolicyRead& policy, std::string_view path);

}  // namespace quorvex::workspace
