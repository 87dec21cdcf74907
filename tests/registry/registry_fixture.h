#pragma once
// A temporary HOME (cache and data folders inside it) and a workspace folder
// for the desktop registry's tests.

#include <filesystem>
#include <fstream>
#include <string>

#include "testing/temp_data_home.h"

namespace quorvex::registry {

class RegistryFolders {
 public:
  RegistryFolders() {
    std::filesystem::create_directories(workspace());
    std::filesystem::create_directories(other_workspace());
  }

  std::filesystem::path workspace() const { return temp() / "ws" / "proj"; }
  std::filesystem::path other_workspace() const { return temp() / "ws" / "other"; }
  std::filesystem::path cache_base() const { return temp() / "cache" / "Quorvex" / "WorkspaceBrain"; }
  std::filesystem::path data_base() const { return temp() / "data" / "Quorvex" / "WorkspaceBrain"; }
  const std::filesystem::path& temp() const { return home_.path(); }
  const ports::AppPaths& app_paths() const { return home_.app_paths(); }

  static void write(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }

 private:
  testing::TempDataHome home_;
};

}  // namespace quorvex::registry
