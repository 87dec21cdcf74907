#pragma once
// The AI file policy of a workspace: paths hidden from the agents (they can neither read nor edit
// them, and listings given to the agents leave them out) and paths the agents may read but not
// change. It lives in "ai-file-policy.json" in the workspace's brain data folder as
// {"hiddenPaths": [...], "editBlockedPaths": [...]}. Entries are kept as the user wrote them and
// brought into normal form each time they are compared.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "ports/app_paths.h"
#include "records/stored/workspace_requests.h"

namespace quorvex::workspace {

inline constexpr std::string_view kAiFilePolicyFileName = "ai-file-policy.json";

// hidden_paths ("hiddenPaths") are hidden from the agents; edit_blocked_paths ("editBlockedPaths")
// may be read but not changed. The same record the window saves the policy with.
using AiFilePolicy = records::stored::AiFilePolicy;

// Trimmed, backslashes as "/", runs of "/" collapsed, one "/" in front and no trailing "/" (except
// "/" itself); an empty text stays empty. "src\secret\" -> "/src/secret".
std::string normalize_policy_path(std::string_view path);

// Whether the path is one of the entries or lies below one, compared in normal form (bytes, letter
// case kept). Entries that are empty or "/" match nothing, so the whole workspace is never hidden.
bool policy_list_matches(std::string_view path, const std::vector<std::string>& entries);

// The workspace's policy. Never fails: a brain data folder that cannot be found, a missing or
// unreadable file, or one that is not such a JSON object (and nothing but white space after it)
// gives the empty policy. A missing member is an empty list; other members are ignored.
AiFilePolicy load_ai_file_policy(const ports::AppPaths& app, const std::filesystem::path& root);

// The policy read from the file's text, by the rules of load_ai_file_policy.
AiFilePolicy parse_ai_file_policy(std::string_view text);

// Whether a workspace path ("/src/a.ts", "src\a.ts") is hidden by the policy.
bool is_hidden_by_ai_file_policy(const AiFilePolicy& policy, std::string_view path);

}  // namespace quorvex::workspace
