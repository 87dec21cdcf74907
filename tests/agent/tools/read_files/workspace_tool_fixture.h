#pragma once
// A chat's folder for the workspace tool tests: a real temporary workspace with
// the application's folders beside it, the index locks, and helpers to write
// files and run the tools on it.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "agent/workspace_tools/workspace_tool_services.h"
#include "lanes/chat_binding.h"
#include "paths/brain_paths.h"
#include "testing/temp_data_home.h"
#include "testing/temp_dir.h"
#include "workspace/concern_snapshot_cache.h"
#include "workspace/workspace_index_locks.h"

namespace quorvex::tools {

class WorkspaceToolTest : public ::testing::Test {
 protected:
  WorkspaceToolTest()
      : workspace_(std::filesystem::canonical(workspace_dir_.path())),
        outside_(std::filesystem::canonical(outside_dir_.path())) {}

  const std::filesystem::path& workspace() const { return workspace_; }
  const std::filesystem::path& outside() const { return outside_; }
  WorkspaceToolServices services() { return WorkspaceToolServices{home_.app_paths(), locks_, snapshots_}; }
  workspace::WorkspaceIndexLocks& locks() { return locks_; }
  const ports::AppPaths& app_paths() const { return home_.app_paths(); }

  // <cache>/WorkspaceBrain/<slug>/workspace-blocks.sqlite of a folder (its brain folder is made).
  std::filesystem::path index_of(const std::filesystem::path& root) const {
    auto brain = paths::workspace_brain_dir(home_.app_paths(), root);
    EXPECT_TRUE(brain.ok());
    return *brain / std::string(paths::kIndexStoreFileName);
  }

  lanes::ChatBinding binding() const { return lanes::ChatBinding{"chat-1", {workspace_.string(), true}, {}}; }

  static void write(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
  }

 private:
  testing::TempDataHome home_;
  testing::TempDir workspace_dir_;
  testing::TempDir outside_dir_;
  std::filesystem::path workspace_;
  std::filesystem::path outside_;
  workspace::WorkspaceIndexLocks locks_;
  workspace::ConcernSnapshotCache snapshots_;
};

}  // namespace quorvex::tools
