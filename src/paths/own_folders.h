#pragma once
// The application's own folders: its data, cache and configuration folders and the window shell's
// data folder (ports::AppPaths). They hold the user's keys, settings, chats and stores, so no tool
// of the agent and no file command of the window, a phone or a peer reaches into them, whichever
// folder is bound; a listing leaves them out. The terminal jail hides the same folders from every
// command (terminal/session_jail.h).
//
// Folders are compared by their real locations (symbolic links followed), so a link inside a
// workspace that points into one of them leads nowhere.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "ports/app_paths.h"
#include "support/result.h"

namespace quorvex::paths {

// The real locations of the folders that are known (empty ones are left out), each once.
std::vector<std::filesystem::path> own_folders(const ports::AppPaths& app);

// Whether a real path is one of `real_folders` or lies inside one.
bool lies_in_own_folder(const std::vector<std::filesystem::path>& real_folders, const std::filesystem::path& real_path);

// "`<shown>` is in one of Quorvex's own folders (its settings, keys and stores), which no tool or
// command may reach."
std::string own_folder_refusal(std::string_view shown);

// Nothing, or own_folder_refusal(shown) when the real location of `path` (absolute) is one of the
// application's own folders or lies inside one.
Status check_outside_own_folders(const ports::AppPaths& app, const std::filesystem::path& path,
                                 std::string_view shown);

// The same for a path that is written, moved or deleted: it may not hold one of them either
// (removing or moving `~/.local` would take the data folder with it).
Status check_clear_of_own_folders(const ports::AppPaths& app, const std::filesystem::path& path,
                                  std::string_view shown);

// The application's own folders inside `root` (its real location), as rooted paths below it
// ("/.local/share/Quorvex"); "/" alone when the root itself is, or lies inside, one of them.
std::vector<std::string> own_folders_below(const ports::AppPaths& app, const std::filesystem::path& root);

// For a folder another program asks to work on (the peer server's requests, a phone's remote
// commands), by its canonical path: refused when it is the home folder, one of the application's
// own folders or inside one, or a folder that holds one, and the same for the home's credential
// folders (~/.ssh, ~/.gnupg, ~/.aws, ~/.azure, ~/.kube, ~/.docker, ~/.password-store, ~/.config/gh,
// ~/.config/gcloud, ~/.local/share/keyrings), with a text that says which.
Status check_folder_for_outside_party(const ports::AppPaths& app, const std::filesystem::path& canonical);

}  // namespace quorvex::paths
