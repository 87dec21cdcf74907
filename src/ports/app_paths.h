#pragma once
// The per-user folders of the application. The start-up computes them once
// (from the platform's conventions) and hands them to the features; nothing
// below the application reads the environment to find them.

#include <filesystem>

namespace quorvex::ports {

struct AppPaths {
  std::filesystem::path data;   // the application's data folder (bindings, recent workspaces, skills)
  std::filesystem::path cache;  // the application's cache folder (workspace brain and index stores)
  std::filesystem::path home;   // the user's home folder: "~" in paths and shell commands
};

}  // namespace quorvex::ports
