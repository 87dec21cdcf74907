// The folders ever bound writable, as the bindings file's writer keeps them: a folder detached or
// unbound stays remembered across a restart, a read-only one is not, and a line a crash cut short at
// the file's end neither swallows the folder appended after it nor keeps the others from being read; a
// start appends nothing the file holds already.

#include "lanes/written_folders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "lanes/chat_lane_host.h"
#include "lanes/chat_lane_persist.h"
#include "lanes/folder_bindings.h"
#include "testing/temp_dir.h"

namespace quorvex::lanes {
namespace {

namespace fs = std::filesystem;

class WrittenFoldersMemory : public ::testing::Test {
 protected:
  ports::AppPaths app() const { return {dir_.path() / "Quorvex", dir_.path() / "cache", dir_.path() / "config", {}}; }
  fs::path folder(const std::string& name) const {
    const fs::path made = dir_.path() / "projects" / name;
    fs::create_directories(made);
    return fs::canonical(made);
  }
  static std::vector<std::string> names(const std::vector<fs::path>& folders) {
    std::vector<std::string> out;
    for (const fs::path& each : folders) out.push_back(each.filename().string());
    return out;
  }
  testing::TempDir dir_;
};

TEST_F(WrittenFoldersMemory, AFolderOnceBoundWritableIsRememberedThroughDetachUnbindAndRestarts) {
  const fs::path main = folder("main");
  const fs::path tools = folder("tools");
  const fs::path docs = folder("docs");
  {
    auto host = new_chat_lane_host(app());
    ASSERT_TRUE(bind_chat_folder(host->lanes(), "chat-a", main.string()).ok());
    ASSERT_TRUE(attach_chat_folder(host->lanes(), "chat-a", tools.string(), true).ok());
    ASSERT_TRUE(attach_chat_folder(host->lanes(), "chat-a", docs.string(), false).ok());
    ASSERT_TRUE(host->lanes().saves.wait_saved().ok());
    ASSERT_TRUE(detach_chat_folder(host->lanes(), "chat-a", tools.string()).ok());
    ASSERT_TRUE(unbind_chat_folder(host->lanes(), "chat-a").ok());
    ASSERT_TRUE(host->lanes().saves.wait_saved().ok());
    EXPECT_EQ(names(written_folders(host->lanes())), (std::vector<std::string>{"main", "tools"}));
  }
  // A crash cut the last line short; a later run binds one more folder.
  const fs::path file = dir_.path() / "Quorvex" / "ChatLanes" / "written-folders";
  std::ofstream(file, std::ios::app) << "\"" << (dir_.path() / "projects" / "cu").string();
  const fs::path later = folder("later");
  {
    auto host = new_chat_lane_host(app());
    EXPECT_EQ(names(written_folders(host->lanes())), (std::vector<std::string>{"main", "tools"}));
    ASSERT_TRUE(bind_chat_folder(host->lanes(), "chat-b", later.string()).ok());
    ASSERT_TRUE(host->lanes().saves.wait_saved().ok());
  }
  auto host = new_chat_lane_host(app());
  EXPECT_EQ(names(written_folders(host->lanes())), (std::vector<std::string>{"later", "main", "tools"}));
  // A start appends none of the folders the file holds, bound still or not.
  const auto size = fs::file_size(file);
  ASSERT_TRUE(attach_chat_folder(host->lanes(), "chat-b", main.string(), true).ok());
  ASSERT_TRUE(host->lanes().saves.wait_saved().ok());
  EXPECT_EQ(fs::file_size(file), size);
}

}  // namespace
}  // namespace quorvex::lanes
