// What git's configuration says of other paths, read as git reads it (sections, subsections, quotes,
// escapes, comments, continued lines, letter case), and the paths of a real repository that make git
// run a program: its configuration with what it includes, its hooks, the folder core.hooksPath
// names, a submodule's and a worktree's.

#include "workspace/git_code_paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "system/program_launch.h"
#include "testing/child_process.h"
#include "testing/temp_dir.h"

namespace quorvex::workspace {
namespace {

namespace fs = std::filesystem;

TEST(GitConfigPaths, AreReadAsGitReadsTheConfiguration) {
  struct Case {
    const char* name;
    const char* text;
    std::vector<std::string> includes;
    std::optional<std::string> hooks_path;
    bool worktree_config;
  };
  const Case cases[] = {
      {"plain", "[include]\n\tpath = a.cfg\n[core]\n\thooksPath = .githooks\n", {"a.cfg"}, ".githooks", false},
      {"letter case and a key on the header's line", "[CORE] HooksPath=hooks2\n[Include]\nPATH=b", {"b"}, "hooks2", false},
      {"quotes, escapes and a comment", "[include]\n  path = \"with space\\\\x.cfg\" ; why\n", {"with space\\x.cfg"}, {}, false},
      {"a continued line", "[core]\n\thooksPath = first\\\n-second\n", {}, "first-second", false},
      {"every condition of includeIf", "[includeIf \"gitdir:~/work/\"]\n\tpath = ~/work.cfg\n[includeIf \"onbranch:main\"]\npath=m.cfg\n",
       {"~/work.cfg", "m.cfg"}, {}, false},
      {"a subsection of core is not core", "[core \"x\"]\n\thooksPath = no\n[include \"x\"]\npath = no\n", {}, {}, false},
      {"the last hooksPath holds", "[core]\nhooksPath = one\nhooksPath = two\n", {}, "two", false},
      {"comments are no settings; a key alone is true", "# [include]\n; path = no\n[extensions]\n\tworktreeConfig\n", {}, {}, true},
      {"a boolean written out", "[extensions]\nworktreeConfig = Yes\n", {}, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const GitConfigPaths read = read_git_config_paths(c.text);
    EXPECT_EQ(read.includes, c.includes);
    EXPECT_EQ(read.hooks_path, c.hooks_path);
    EXPECT_EQ(read.worktree_config, c.worktree_config);
  }
}

class GitCodePathsOfARepository : public ::testing::Test {
 protected:
  void SetUp() override {
    auto found = system::find_on_path("git", testing::search_path());
    if (!found) GTEST_SKIP() << "git is not installed";
    git_ = *found;
    root_ = fs::canonical(temp_.path());
  }

  void git(const std::vector<std::string>& args, const fs::path& folder) {
    testing::ChildOptions options;
    options.args = {"-c", "user.name=T", "-c", "user.email=t@t.invalid", "-c", "protocol.file.allow=always"};
    options.args.insert(options.args.end(), args.begin(), args.end());
    options.cwd = folder;
    options.env["HOME"] = (root_ / "home").string();
    options.env["GIT_CONFIG_NOSYSTEM"] = "1";
    const testing::ChildResult ran = testing::run_child(git_, options);
    ASSERT_EQ(ran.exit_code, 0) << args.front() << ": " << ran.err;
  }

  void make_repository(const fs::path& folder) {
    fs::create_directories(folder);
    git({"init", "-q"}, folder);
    std::ofstream(folder / "a.txt") << "a\n";
    git({"add", "a.txt"}, folder);
    git({"commit", "-qm", "a"}, folder);
  }

  testing::TempDir temp_;
  fs::path root_;
  fs::path git_;
};

TEST_F(GitCodePathsOfARepository, NamesWhatMakesGitRunAProgram) {
  const fs::path ws = root_ / "ws";
  make_repository(ws);
  make_repository(root_ / "lib");
  fs::create_directories(root_ / "home");
  std::ofstream(root_ / "home" / ".gitconfig") << "[include]\n\tpath = ~/extra.gitconfig\n";
  std::ofstream(root_ / "home" / "extra.gitconfig") << "[alias]\n\tst = status\n";
  std::ofstream(ws / "team.gitconfig") << "[core]\n\tautocrlf = false\n";
  git({"config", "include.path", "../team.gitconfig"}, ws);
  git({"config", "core.hooksPath", "tools/hooks"}, ws);
  fs::create_directories(ws / "tools" / "hooks");
  // Programs the settings name in the tree, there (a script handed to `sh`) and not (the watcher), and
  // the template folder a new repository takes its hooks from.
  git({"config", "core.fsmonitor", "tools/watch"}, ws);
  git({"config", "alias.fmt", "!sh tools/fmt.sh --all"}, ws);
  std::ofstream(ws / "tools" / "fmt.sh") << "exit 0\n";
  git({"config", "init.templateDir", "tools/templates"}, ws);
  fs::create_directories(ws / "tools" / "templates" / "hooks");
  git({"submodule", "add", "-q", (root_ / "lib").string(), "vendor/lib"}, ws);
  git({"worktree", "add", "-q", "--detach", "tree"}, ws);
  make_repository(ws / "nested");
  fs::remove_all(ws / "nested" / ".git" / "hooks");

  const GitCodePaths found = git_code_paths(ws, root_ / "home");
  auto has = [&](const fs::path& path) {
    return std::find(found.files.begin(), found.files.end(), path) != found.files.end();
  };
  for (const fs::path& path :
       {ws / ".git" / "config", ws / ".git" / "hooks", ws / "team.gitconfig", ws / "tools" / "hooks",
        root_ / "home" / "extra.gitconfig", ws / ".git" / "modules" / "vendor" / "lib" / "config",
        ws / ".git" / "modules" / "vendor" / "lib" / "hooks", ws / "vendor" / "lib" / ".git",
        ws / ".git" / "worktrees" / "tree" / "commondir", ws / ".git" / "worktrees" / "tree" / "gitdir",
        ws / "tree" / ".git", ws / "nested" / ".git" / "config"}) {
    EXPECT_TRUE(has(path)) << path;
  }
  EXPECT_EQ(found.missing_folders, std::vector<fs::path>{ws / "nested" / ".git" / "hooks"});
  for (const fs::path& path : {ws / "tools" / "fmt.sh", ws / "tools" / "templates"}) EXPECT_TRUE(has(path)) << path;
  for (const fs::path& path : {ws / "tools" / "watch", ws / "tools" / "fmt.sh"}) {
    EXPECT_NE(std::find(found.programs.begin(), found.programs.end(), path), found.programs.end()) << path;
  }
  // The missing program is to be made; the folders named (`tools`, the worktree's own) are not programs.
  EXPECT_NE(std::find(found.missing_files.begin(), found.missing_files.end(), ws / "tools" / "watch"),
            found.missing_files.end());
  EXPECT_EQ(std::find(found.programs.begin(), found.programs.end(), ws / "tools"), found.programs.end());
  // Nothing of the rest of the repository: objects, refs and the index stay git's to write.
  for (const fs::path& path : found.files) {
    EXPECT_EQ(path.string().find("/objects"), std::string::npos) << path;
    EXPECT_NE(path.filename(), "index") << path;
  }
}

// What the user's own configuration (in a configuration folder apart from the home) names relative to
// whichever repository git runs in, in a folder with no repository: at its top, made when missing; in a
// folder beneath, kept where it is there. A main git folder's missing `commondir` is to stay absent.
TEST_F(GitCodePathsOfARepository, WhatTheUsersConfigurationNamesInEveryFolderIsKept) {
  const fs::path ws = root_ / "ws";
  fs::create_directories(ws / "lib" / ".githooks");
  fs::create_directories(ws / "app" / "tools");
  std::ofstream(ws / "app" / "tools" / "watch") << "exit 0\n";
  fs::create_directories(root_ / "xdg" / "git");
  std::ofstream(root_ / "xdg" / "git" / "config")
      << "[core]\n\thooksPath = ../.githooks\n\tfsmonitor = tools/watch\n\tattributesFile = "
      << (ws / "attributes").string() << "\n";
  make_repository(ws / "repo");
  GitUserFiles user;
  user.home = root_ / "home";
  user.configs = {root_ / "xdg" / "git" / "config"};
  user.attributes = {ws / "default-attributes"};

  const GitCodePaths found = git_code_paths(ws, user);
  const auto contains = [](const std::vector<fs::path>& list, const fs::path& path) {
    return std::find(list.begin(), list.end(), path) != list.end();
  };
  EXPECT_EQ(found.tree_names, (std::vector<fs::path>{".githooks", "tools/watch"}));
  EXPECT_TRUE(contains(found.missing_folders, ws / ".githooks"));
  EXPECT_TRUE(contains(found.missing_files, ws / "tools" / "watch"));
  EXPECT_TRUE(contains(found.files, ws / "lib" / ".githooks"));
  EXPECT_TRUE(contains(found.files, ws / "app" / "tools" / "watch"));
  EXPECT_FALSE(contains(found.missing_folders, ws / "app" / ".githooks"));
  for (const fs::path& attributes : {ws / "attributes", ws / "default-attributes"}) {
    EXPECT_TRUE(contains(found.missing_files, attributes)) << attributes;
  }
  EXPECT_TRUE(contains(found.absent_files, ws / "repo" / ".git" / "commondir"));

  struct Case {
    const char* path;
    const char* tree_name;
    bool named;
  };
  const Case cases[] = {
      {"/p/.githooks/pre-commit", ".githooks", true},
      {"/p/deep/er/.githooks/x", ".githooks", true},
      {"/p/.githooks", ".githooks", true},
      {"/p/githooks/x", ".githooks", false},
      {"/p/a/tools/watch", "tools/watch", true},
      {"/p/tools/watcher", "tools/watch", false},
      {"/p/tools", "tools/watch", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lies_in_tree_name(c.path, c.tree_name), c.named) << c.path << " / " << c.tree_name;
  }
}

}  // namespace
}  // namespace quorvex::workspace
