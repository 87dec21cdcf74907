#pragma once
// Where a workspace's per-user data lives: folder names derived from the
// workspace path, the move of folders named the older way, and the brain store
// file paths. These create folders, never database files.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "ports/app_paths.h"
#include "support/result.h"

namespace quorvex::paths {

// The name of a workspace's brain store file, in its workspace brain folder.
inline constexpr std::string_view kBrainFileName = "workspace-history.sqlite";
// The name of a workspace's index store file, beside the brain store.
inline constexpr std::string_view kIndexStoreFileName = "workspace-blocks.sqlite";

// 64-bit FNV-1a and SipHash-1-3 (both keys zero) over bytes.
std::uint64_t fnv1a_64(std::string_view bytes);
std::uint64_t siphash13_zero_keys(std::string_view bytes);

// Trimmed; every character but ASCII letters, digits, '-', '.', '_' becomes '-';
// '-', '.', '_' stripped from both ends. Empty: "Workspace name is required.".
Result<std::string> sanitize_workspace_name(std::string_view name);

// "<name>-<16 hex digits of FNV-1a of the canonical root>".
std::string workspace_folder_slug(const std::filesystem::path& root);
// The older folder name: "<name>-<16 hex digits of SipHash-1-3 of the canonical root and 0xFF>".
std::string workspace_path_hash(const std::filesystem::path& root);

// <cache>/WorkspaceBrain/<slug>, created; a folder of the older name is renamed first.
Result<std::filesystem::path> workspace_brain_dir(const ports::AppPaths& app, const std::filesystem::path& root);
// <data>/WorkspaceBrain/<slug>, created.
Result<std::filesystem::path> workspace_brain_data_dir(const ports::AppPaths& app,
                                                       const std::filesystem::path& root);
Result<std::filesystem::path> workspace_history_db_path_for_root(const ports::AppPaths& app,
                                                                 const std::filesystem::path& root);
// A blank or absent root gives the unbound store.
Result<std::filesystem::path> workspace_history_db_path(const ports::AppPaths& app,
                                                        const std::optional<std::string>& root);
// <cache>/WorkspaceBrain/unbound/workspace-history.sqlite, its folder created.
Result<std::filesystem::path> unbound_brain_db_path(const ports::AppPaths& app);

// The main folder a chat is bound to, as the chat lane host's bindings know it;
// nothing for a chat without a binding.
using ChatMainFolderLookup = std::function<std::optional<std::string>(std::string_view chat_id)>;

// The brain store of a chat's folder, or the unbound store for a chat without
// one (or bound to a blank folder). A blank chat id fails with
// "Chat id is required for brain I/O.".
Result<std::filesystem::path> chat_brain_db_path(const ports::AppPaths& app,
                                                 const ChatMainFolderLookup& main_folder_of,
                                                 std::string_view chat_id);

}  // namespace quorvex::paths
