// The workspace folder check that opening a workspace and binding a chat's folder share.

#include "paths/workspace_root.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "testing/temp_dir.h"

namespace quorvex::paths {
namespace {
namespace fs = std::filesystem;

class WorkspaceRoot : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = fs::canonical(dir_.path());
    fs::create_directories(base_ / "project" / "src");
    std::ofstream(base_ / "notes.txt") << "x";
    fs::create_directory_symlink("/", base_ / "to-root");
    fs::create_directory_symlink(base_ / "project", base_ / "to-project");
    fs::create_directory_symlink("/etc", base_ / "to-etc");
  }
  testing::TempDir dir_;
  fs::path base_;
};

TEST_F(WorkspaceRoot, FoldersThatCannotBeWorkspaces) {
  const fs::path relative = fs::relative(base_ / "project", fs::current_path());
  ASSERT_TRUE(fs::is_directory(relative)) << "the relative path names a real folder: " << relative;
  const struct {
    std::string path;
    std::string_view error;
  } cases[] = {
      {"/", kWorkspaceIsFilesystemRoot},
      {"//", kWorkspaceIsFilesystemRoot},
      {"/proc/self/root", kWorkspaceIsFilesystemRoot},
      {(base_ / "to-root").string(), kWorkspaceIsFilesystemRoot},
      {(base_ / "project").string() + "/../../../../../../../../../..", kWorkspaceIsFilesystemRoot},
      {(base_ / "notes.txt").string(), kWorkspaceNotFolder},
      {(base_ / "missing").string(), kWorkspaceMissing},
      {"", kWorkspaceMissing},
      {std::string("\0", 1), kWorkspaceMissing},
      // Cut short at the NUL byte this would be the project folder itself.
      {(base_ / "project").string() + std::string("\0/x", 3), kWorkspaceMissing},
      {relative.string(), kWorkspaceNotAbsolute},
      {"project", kWorkspaceNotAbsolute},
      {".", kWorkspaceNotAbsolute},
  };
  for (const auto& each : cases) {
    auto checked = check_workspace_root(fs::path(each.path));
    ASSERT_FALSE(checked.ok()) << each.path << " -> " << checked.value();
    EXPECT_EQ(checked.error(), each.error) << each.path;
  }
}

TEST_F(WorkspaceRoot, AFolderAndALinkToItGiveTheRealFolder) {
  EXPECT_EQ(check_workspace_root(base_ / "project").value(), base_ / "project");
  EXPECT_EQ(check_workspace_root(base_ / "to-project").value(), base_ / "project");
  EXPECT_EQ(check_workspace_root((base_ / "project" / "src" / "..").string() + "/").value(), base_ / "project");
  EXPECT_EQ(check_workspace_root("/etc").value(), fs::path("/etc")) << "a system folder is still a folder";
}

TEST_F(WorkspaceRoot, SystemFoldersAreNeverWritableChatFolders) {
  for (const fs::path& system : {fs::path("/etc"), fs::path("/usr"), fs::path("/usr/lib"), fs::path("/proc/self"),
                                fs::path("/dev"), base_ / "to-etc"}) {
    EXPECT_EQ(check_chat_folder(system, true).error(), kSystemFolderNotWritable) << system;
    EXPECT_TRUE(check_chat_folder(system, false).ok()) << system << ": readable as an attached folder";
  }
  EXPECT_EQ(check_chat_folder(base_ / "to-etc", false).value(), fs::path("/etc"));
  EXPECT_EQ(check_chat_folder(base_ / "to-project", true).value(), base_ / "project");
  EXPECT_EQ(check_chat_folder("/", false).error(), kWorkspaceIsFilesystemRoot);
  EXPECT_EQ(check_chat_folder(base_ / "notes.txt", false).error(), kWorkspaceNotFolder);
}

TEST(SystemFolder, ByComponentsNotByText) {
  for (const char* path : {"/etc", "/etc/ssl", "/usr", "/usr/local/src", "/bin", "/sbin", "/lib64", "/opt/tool",
                           "/boot", "/proc", "/sys/class", "/run/user", "/dev/shm"}) {
    EXPECT_TRUE(is_system_folder(path)) << path;
  }
  for (const char* path : {"/", "/etcetera", "/usrlocal", "/home/me", "/root", "/tmp/etc", "/srv/app", "/mnt/data",
                           "/var/www/site", "/home/me/usr"}) {
    EXPECT_FALSE(is_system_folder(path)) << path;
  }
}

}  // namespace
}  // namespace quorvex::paths
