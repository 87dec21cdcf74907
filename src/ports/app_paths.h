#pragma once
// The per-user folders of the application. The start-up computes them once
// (from the platform's conventions, see data_dirs.h) and hands them to the
// features; nothing below the application reads the environment to find them.
// Tests point them into a temporary folder of their own.

#include <filesystem>
#include <vector>

#include "support/result.h"

namespace quorvex::ports {

struct AppPaths {
  std::filesystem::path data;    // the application's data folder (bindings, recent workspaces, skills)
  std::filesystem::path cache;   // the application's cache folder (workspace brain and index stores)
  std::filesystem::path config;  // the command-line configuration folder (shims, peer session file)
  std::filesystem::path home;    // the user's home folder: "~" in paths and shell commands; may be empty
  std::filesystem::path shell;   // the window shell's data folder (snippets, MCP servers, browser profiles)
  // The user's own git configuration as git finds it in this environment: the files it reads as the
  // global and the system configuration (`~/.gitconfig`, `$XDG_CONFIG_HOME/git/config` and
  // `~/.config/git/config`, `$GIT_CONFIG_GLOBAL`, `/etc/gitconfig`, `$GIT_CONFIG_SYSTEM`), and the attributes
  // files it reads when the configuration names none (`$XDG_CONFIG_HOME/git/attributes`,
  // `~/.config/git/attributes`). Empty: only the ones beneath `home`.
  std::vector<std::filesystem::path> git_configs;
  std::vector<std::filesystem::path> git_attributes;
  bool operator==(const AppPaths&) const = default;
};

// The folder, or "environment variable not found" when the start-up could not find it (empty).
inline Result<std::filesystem::path> known_folder(const std::filesystem::path& folder) {
  if (folder.empty()) return Err("environment variable not found");
  return folder;
}

}  // namespace quorvex::ports
