#pragma once
// A temporary HOME (cache and data folders inside it) and a workspace folder
// for the desktop registry's tests.

#include <filesystem>
#include <fstream>
#include <string>

#include "testing/env_guard.h"
#include "testing/temp_dir.h"

namespace quorvex::registry {

class RegistryFolders {
 public:
  RegistryFolders() {
    env_.set("HOME", temp_.path().string());
    env_.set("XDG_CACHE_HOME", (temp_.path() / "cache").string());
    env_.set("XDG_DATA_HOME", (temp_.path() / "data").string());
    env_.set("APPDATA", std::nullopt);
    env_.set("LOCALAPPDATA", std::nullopt);
    std::filesystem::create_directories(workspace());
    std::filesystem::create_directories(other_workspace());
  }

  std::filesystem::path workspace() const { return temp_.path() / "ws" / "proj"; }
  std::filesystem::path other_workspace() const { return temp_.path() / "ws" / "other"; }
  std::filesystem::path cache_base() const { return temp_.path() / "cache" / "Quorvex" / "WorkspaceBrain"; }
  std::filesystem::path data_base() const { return temp_.path() / "data" / "Quorvex" / "WorkspaceBrain"; }
  const std::filesystem::path& temp() const { return temp_.path(); }

  static void write(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }

 private:
  testing::TempDir temp_;
  testing::EnvGuard env_;
};

}  // namespace quorvex::registry
