#include "workspace/new_workspace.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "system/program_launch.h"
#include "testing/child_process.h"
#include "testing/env_guard.h"
#include "testing/file_text.h"
#include "testing/temp_dir.h"

namespace quorvex::workspace {
namespace {

namespace fs = std::filesystem;
using testing::read_text;

// git runs with a HOME of its own, so no user setting of the machine reaches it.
class NewWorkspace : public ::testing::Test {
 protected:
  NewWorkspace() {
    fs::create_directories(home());
    fs::create_directories(parent());
    env_.set("HOME", home().string());
    env_.set("XDG_CONFIG_HOME", (home() / ".config").string());
    env_.set("GIT_CONFIG_NOSYSTEM", "1");
    for (const char* name : {"GIT_DIR", "GIT_WORK_TREE", "GIT_INDEX_FILE", "GIT_CONFIG_GLOBAL"}) {
      env_.set(name, std::nullopt);
    }
  }

  fs::path home() const { return dir_.path() / "home"; }
  fs::path parent() const { return dir_.path() / "parent"; }

  // A stand-in git first on PATH that prints `out` and `err` and exits with 1.
  void use_failing_git(const std::string& out, const std::string& err) {
    const fs::path bin = dir_.path() / "bin";
    fs::create_directories(bin);
    std::ofstream(bin / "git") << "#!/bin/sh\nprintf '" << out << "'\nprintf '" << err << "' >&2\nexit 1\n";
    ::chmod((bin / "git").c_str(), 0755);
    env_.set("PATH", bin.string());
  }

  std::string git(const fs::path& folder, std::vector<std::string> args) {
    args.insert(args.begin(), {"-C", folder.string()});
    auto ran = testing::run_child(git_, {.args = args});
    EXPECT_EQ(ran.exit_code, 0) << ran.err;
    return ran.out;
  }

  testing::TempDir dir_;
  testing::EnvGuard env_;
  fs::path git_ = system::find_on_path("git", testing::search_path()).value_or("/usr/bin/git");
};

TEST_F(NewWorkspace, MakesTheFolderWithReadmeAndOneCommit) {
  const fs::path link = dir_.path() / "via-link";
  fs::create_directory_symlink(parent(), link);

  auto root = create_workspace_folder(link, "My-App");
  ASSERT_TRUE(root.ok()) << root.error();
  const fs::path made = parent() / "My-App";
  EXPECT_EQ(*root, fs::canonical(made).string());  // the link is resolved
  EXPECT_EQ(read_text(made / "README.md"), "# My-App\n");
  EXPECT_EQ(git(made, {"rev-list", "--count", "HEAD"}), "1\n");
  EXPECT_EQ(git(made, {"log", "-1", "--format=%s|%an|%ae"}), "Initial commit|Quorvex|quorvex@localhost\n");
  EXPECT_EQ(git(made, {"ls-files"}), "README.md\n");
  EXPECT_EQ(git(made, {"status", "--porcelain"}), "");
}

TEST_F(NewWorkspace, MakesMissingParentFolders) {
  auto root = create_workspace_folder(parent() / "a" / "b", "w");
  ASSERT_TRUE(root.ok()) << root.error();
  EXPECT_EQ(read_text(parent() / "a" / "b" / "w" / "README.md"), "# w\n");
}

TEST_F(NewWorkspace, NeverUsesSomethingThatIsAlreadyThere) {
  std::ofstream(parent() / "file") << "kept";
  fs::create_directory(parent() / "folder");
  fs::create_symlink(parent() / "nowhere", parent() / "dangling");
  for (const char* name : {"file", "folder", "dangling"}) {
    auto root = create_workspace_folder(parent(), name);
    ASSERT_FALSE(root.ok()) << name;
    EXPECT_EQ(root.error(), "A workspace already exists at that location.");
  }
  EXPECT_EQ(read_text(parent() / "file"), "kept");
  EXPECT_TRUE(fs::is_empty(parent() / "folder"));
  EXPECT_FALSE(fs::exists(parent() / "nowhere"));
}

TEST_F(NewWorkspace, AFailingGitNamesItsCommandLineAndOutput) {
  use_failing_git("  out text \\n", "\\n fatal: no repository here \\n");
  auto root = create_workspace_folder(parent(), "w");
  ASSERT_FALSE(root.ok());
  EXPECT_EQ(root.error(), "git init failed. fatal: no repository here");
  // What was made stays, and blocks a second attempt.
  EXPECT_EQ(read_text(parent() / "w" / "README.md"), "# w\n");
  EXPECT_EQ(create_workspace_folder(parent(), "w").error(), "A workspace already exists at that location.");

  use_failing_git("  only standard output \\n", "");
  EXPECT_EQ(create_workspace_folder(parent(), "v").error(), "git init failed. only standard output");
}

TEST_F(NewWorkspace, AMissingGitGivesTheSystemsText) {
  env_.set("PATH", (dir_.path() / "empty").string());
  auto root = create_workspace_folder(parent(), "w");
  ASSERT_FALSE(root.ok());
  EXPECT_EQ(root.error(), "No such file or directory");
}

TEST(NewWorkspaceText, ReadmeAndAnswer) {
  EXPECT_EQ(workspace_readme_text("/a/My-App"), "# My-App\n");
  EXPECT_EQ(workspace_readme_text("/"), "# Quorvex Workspace\n");
  EXPECT_EQ(records::write_workspace_state(new_workspace_state("/a/b")).value(), R"({"active":false,"rootPath":"/a/b"})");
}

}  // namespace
}  // namespace quorvex::workspace
