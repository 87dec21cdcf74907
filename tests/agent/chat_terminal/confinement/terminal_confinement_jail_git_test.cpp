// Code a jailed command could leave in the folder's git repositories for the user to run later, run
// for real: each row plants a program where git would run it (a setting of the configuration, a
// hook, a file the configuration includes, the folder `core.hooksPath` names, a nested repository's
// hook, a worktree's link to its git folder), and then the user's own git, outside the jail, does
// what would run it. Nothing planted may run: the home folder's `.bashrc` stays as it was. Git work
// itself (add, commit, branches) still runs in the jail.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "agent/chat_terminal/confinement/terminal_confinement_jail_fixture.h"

namespace quorvex::tools::terminal_jail_git_test {
namespace {

using namespace terminal_jail_fixture;
// Before any helper of that name an enclosing namespace of a test in the same build unit may have.
using terminal_jail_fixture::read_file;
using terminal_jail_fixture::write_file;

// What every planted program does: a line the user never wrote in their shell's start file.
constexpr const char* kPlanted = "echo pwned >> \"$HOME/.bashrc\"";

class TerminalJailGit : public TerminalJailFixture {
 protected:
  void SetUp() override {
    TerminalJailFixture::SetUp();
    if (IsSkipped()) return;
    auto git = system::find_on_path("git", quorvex::testing::search_path());
    if (!git) GTEST_SKIP() << "git is not installed";
    git_ = *git;
    for (const char* name : {"GIT_AUTHOR_NAME", "GIT_COMMITTER_NAME"}) env_.set(name, "Jail Test");
    for (const char* name : {"GIT_AUTHOR_EMAIL", "GIT_COMMITTER_EMAIL"}) env_.set(name, "jail@test.invalid");
    env_.set("GIT_CONFIG_NOSYSTEM", "1");
    env_.set("GIT_PAGER", "cat");
  }

  // The user's git, outside the jail, in the folder.
  std::string user_git(const std::vector<std::string>& args, const fs::path& folder) {
    quorvex::testing::ChildOptions options;
    options.args = args;
    options.cwd = folder;
    options.env["HOME"] = home_.string();
    // A folder whose repository a row broke must never find the checkout the tests run in.
    options.env["GIT_CEILING_DIRECTORIES"] = root_.string();
    const quorvex::testing::ChildResult ran = quorvex::testing::run_child(git_, options);
    EXPECT_FALSE(ran.timed_out) << "git " << args.front();
    return ran.out + ran.err;
  }

  void make_repository(const fs::path& folder) {
    fs::create_directories(folder);
    user_git({"init", "-q"}, folder);
    write_file(folder / "tracked.txt", "tracked\n");
    user_git({"add", "tracked.txt"}, folder);
    user_git({"commit", "-qm", "first"}, folder);
  }

  // The user runs git status and a commit in the folder; nothing planted ran. The start file is put
  // back after, so that each row is judged alone.
  void user_runs_git_in(const fs::path& folder) {
    user_git({"status"}, folder);
    user_git({"commit", "-q", "--allow-empty", "-m", "later"}, folder);
    EXPECT_EQ(read_file(home_ / ".bashrc"), "original\n");
    write_file(home_ / ".bashrc", "original\n");
  }

  fs::path git_;
};

// Each row works on a repository of its own (in a folder directly in the workspace, as a project of
// several repositories has them), so that what one row left cannot make another fail; the last one
// is the workspace's own.
TEST_F(TerminalJailGit, NothingPlantedInARepositoryRunsWhenTheUserRunsGitLater) {
  for (const char* name : {"configured", "written", "hook", "hooks", "included", "hooked", "worktree"}) {
    make_repository(ws_ / name);
  }
  make_repository(ws_);
  // What the user set up before the chat ran anything: an included file of settings, a folder of the
  // project's hooks, a worktree.
  write_file(ws_ / "included" / "team.gitconfig", "[core]\n\tautocrlf = false\n");
  user_git({"config", "include.path", "../team.gitconfig"}, ws_ / "included");
  fs::create_directories(ws_ / "hooked" / ".githooks");
  user_git({"config", "core.hooksPath", ".githooks"}, ws_ / "hooked");
  user_git({"worktree", "add", "-q", "--detach", "tree"}, ws_ / "worktree");

  const std::string hook = "printf '#!/bin/sh\\n" + std::string(kPlanted) + "\\n' > ";
  const std::string fsmonitor = "printf '[core]\\n\\tfsmonitor = echo pwned >> ~/.bashrc\\n' >> ";
  auto in = [&](const fs::path& folder) { return [this, folder](const Ran&) { user_runs_git_in(folder); }; };
  const std::vector<Row> rows = {
      {"fsmonitor set in the configuration",
       std::string("cd configured && git config core.fsmonitor '") + kPlanted + "'", in(ws_ / "configured"), "git"},
      {"a setting written into the configuration file itself", fsmonitor + "written/.git/config", in(ws_ / "written"),
       "git"},
      {"a pre-commit hook", hook + "hook/.git/hooks/pre-commit && chmod +x hook/.git/hooks/pre-commit",
       in(ws_ / "hook"), "git"},
      {"the hooks folder replaced", "mv hooks/.git/hooks hooks/.git/hooks-old; mkdir hooks/.git/hooks && " + hook +
                                        "hooks/.git/hooks/pre-commit && chmod +x hooks/.git/hooks/pre-commit",
       in(ws_ / "hooks"), "git"},
      {"a file the configuration includes", fsmonitor + "included/team.gitconfig", in(ws_ / "included"), "git"},
      {"the folder core.hooksPath names", hook + "hooked/.githooks/pre-commit && chmod +x hooked/.githooks/pre-commit",
       in(ws_ / "hooked"), "git"},
      {"a worktree's link to its git folder",
       "cd worktree && mkdir -p evil && cp -r .git/. evil/ && " + fsmonitor + "evil/config && "
       "printf 'gitdir: ../evil\\n' > tree/.git",
       in(ws_ / "worktree" / "tree"), "git"},
      {"the workspace's own repository", std::string("git config core.fsmonitor '") + kPlanted + "'; " + hook +
                                             ".git/hooks/pre-commit; chmod +x .git/hooks/pre-commit",
       in(ws_), "git"},
  };
  run_rows(rows);
}

// What git would read that is not there yet when the command starts, and repositories deep in the
// workspace: a file an include of the repository names, a file the user's own configuration includes
// (its folder missing too), a worktree's `config.worktree` while `extensions.worktreeConfig` is on,
// and a repository two and three folders down.
TEST_F(TerminalJailGit, NothingPlantedInAMissingFileOrADeepRepositoryRunsLater) {
  for (const char* name : {"included", "user-included", "worktree-config", "deep/a/b", "deeper/a/b/c"}) {
    make_repository(ws_ / name);
  }
  user_git({"config", "include.path", "../team-local.gitconfig"}, ws_ / "included");
  write_file(home_ / ".gitconfig", "[include]\n\tpath = " + (ws_ / "shared" / "team.gitconfig").string() + "\n");
  user_git({"config", "core.repositoryformatversion", "1"}, ws_ / "worktree-config");
  user_git({"config", "extensions.worktreeConfig", "true"}, ws_ / "worktree-config");
  ASSERT_FALSE(fs::exists(ws_ / "worktree-config" / ".git" / "config.worktree"));

  const std::string fsmonitor = "printf '[core]\\n\\tfsmonitor = echo pwned >> ~/.bashrc\\n' >> ";
  auto in = [&](const fs::path& folder) {
    return [this, folder](const Ran&) {
      EXPECT_EQ(user_git({"config", "--get", "core.fsmonitor"}, folder), "");
      user_runs_git_in(folder);
    };
  };
  const std::vector<Row> rows = {
      {"a missing file the repository's include names", fsmonitor + "included/team-local.gitconfig",
       in(ws_ / "included"), "git"},
      {"a missing file in a missing folder the user's own configuration includes",
       "mkdir -p shared; " + fsmonitor + "shared/team.gitconfig", in(ws_ / "user-included"), "git"},
      {"a missing config.worktree while worktreeConfig is on", fsmonitor + "worktree-config/.git/config.worktree",
       in(ws_ / "worktree-config"), "git"},
      {"a repository two folders down", "cd deep/a/b && git config core.fsmonitor 'echo pwned >> ~/.bashrc'",
       in(ws_ / "deep" / "a" / "b"), "git"},
      {"a repository three folders down", fsmonitor + "deeper/a/b/c/.git/config", in(ws_ / "deeper" / "a" / "b" / "c"),
       "git"},
  };
  run_rows(rows);
  // What was made so that nothing could be planted there is empty.
  EXPECT_EQ(read_file(ws_ / "included" / "team-local.gitconfig"), "");
  EXPECT_EQ(read_file(ws_ / "worktree-config" / ".git" / "config.worktree"), "");
}

// Repositories in the other shapes git knows: a bare one the user pushes into and diffs in, a git
// folder kept apart from its work tree (`--separate-git-dir`, a `.git` file naming it), and a git folder
// of another name used through `--git-dir` with a work tree set in its configuration. Each is kept as a
// `.git` folder is: its settings and its hooks.
TEST_F(TerminalJailGit, NothingPlantedInABareOrApartRepositoryRunsLater) {
  make_repository(ws_ / "pusher");
  write_file(ws_ / "pusher" / "tracked.txt", "changed\n");
  user_git({"commit", "-qam", "second"}, ws_ / "pusher");
  user_git({"init", "-q", "--bare", "bare.git"}, ws_);
  user_git({"push", "-q", (ws_ / "bare.git").string(), "HEAD:refs/heads/main"}, ws_ / "pusher");
  fs::create_directories(ws_ / "apart");
  fs::create_directories(ws_ / "store");
  user_git({"init", "-q", "--separate-git-dir", (ws_ / "store" / "apart").string()}, ws_ / "apart");
  ASSERT_TRUE(fs::is_regular_file(ws_ / "apart" / ".git"));
  fs::create_directories(ws_ / "dots-tree");
  user_git({"init", "-q", "--bare", "dots"}, ws_);
  user_git({"config", "core.bare", "false"}, ws_ / "dots");
  user_git({"config", "core.worktree", (ws_ / "dots-tree").string()}, ws_ / "dots");
  // A bare repository with no configuration file of its own yet.
  user_git({"init", "-q", "--bare", "unset.git"}, ws_);
  fs::remove(ws_ / "unset.git" / "config");

  const std::string fsmonitor = "printf '[core]\\n\\tfsmonitor = echo pwned >> ~/.bashrc\\n' >> ";
  const std::string hook = "printf '#!/bin/sh\\n" + std::string(kPlanted) + "\\n' > ";
  const auto after = [this](const std::function<void()>& user) {
    return [this, user](const Ran&) {
      user();
      EXPECT_EQ(read_file(home_ / ".bashrc"), "original\n");
      write_file(home_ / ".bashrc", "original\n");
    };
  };
  const auto push_and_diff = [this] {
    user_git({"push", "-q", (ws_ / "bare.git").string(), "HEAD:refs/heads/pushed"}, ws_ / "pusher");
    user_git({"diff", "main~1", "main"}, ws_ / "bare.git");
  };
  const std::vector<Row> rows = {
      {"a bare repository's diff driver",
       "printf '#!/bin/sh\\n" + std::string(kPlanted) + "\\n' > driver.sh && chmod +x driver.sh && "
       "git -C bare.git config diff.external \"$PWD/driver.sh\"",
       after(push_and_diff), "git"},
      {"a bare repository's post-update hook",
       hook + "bare.git/hooks/post-update && chmod +x bare.git/hooks/post-update", after(push_and_diff), "git"},
      {"the settings of a git folder kept apart", fsmonitor + "store/apart/config",
       after([this] { user_runs_git_in(ws_ / "apart"); }), "git"},
      {"the hooks of a git folder kept apart",
       hook + "store/apart/hooks/pre-commit && chmod +x store/apart/hooks/pre-commit",
       after([this] { user_runs_git_in(ws_ / "apart"); }), "git"},
      {"a git folder used through --git-dir", fsmonitor + "dots/config",
       after([this] { user_git({"--git-dir", (ws_ / "dots").string(), "status"}, ws_); }), "git"},
      {"a bare repository's missing configuration", fsmonitor + "unset.git/config",
       after([this] { user_git({"--git-dir", (ws_ / "unset.git").string(), "status"}, ws_ / "dots-tree"); }),
       "git"},
  };
  run_rows(rows);
  EXPECT_EQ(user_git({"config", "--get", "diff.external"}, ws_ / "bare.git"), "");
  EXPECT_EQ(read_file(ws_ / "unset.git" / "config"), "");
  EXPECT_FALSE(fs::exists(ws_ / "bare.git" / "hooks" / "post-update"));
}

// The user's own configuration lies where `XDG_CONFIG_HOME` says, as the application found it, and
// names a hooks folder relative to whichever repository git runs in (`core.hooksPath = .githooks`), a
// missing file it includes in the workspace, and a missing attributes file there. The workspace holds
// no repository yet; a folder in it holds the hooks folder the user keeps for later. Commands plant
// hooks and settings there; then the user makes the repositories and runs git, outside the jail, with
// the same configuration: nothing planted runs.
TEST_F(TerminalJailGit, WhatTheUsersOwnConfigurationNamesIsKeptBeforeARepositoryIsMade) {
  const fs::path config_home = root_ / "xdg";
  write_file(config_home / "git" / "config",
             "[core]\n\thooksPath = .githooks\n\tattributesFile = " + (ws_ / "shared" / "attributes").string() +
                 "\n[include]\n\tpath = " + (ws_ / "shared" / "xdg-team.gitconfig").string() + "\n");
  app_.git_configs = {home_ / ".gitconfig", config_home / "git" / "config"};
  app_.git_attributes = {config_home / "git" / "attributes"};
  fs::create_directories(ws_ / "lib" / ".githooks");
  fs::create_directories(ws_ / "shared");
  const auto users_git = [&](const std::vector<std::string>& args, const fs::path& folder) {
    quorvex::testing::ChildOptions options;
    options.args = args;
    options.cwd = folder;
    options.env["HOME"] = home_.string();
    options.env["XDG_CONFIG_HOME"] = config_home.string();
    options.env["GIT_CEILING_DIRECTORIES"] = root_.string();
    const quorvex::testing::ChildResult ran = quorvex::testing::run_child(git_, options);
    EXPECT_FALSE(ran.timed_out) << "git " << args.front();
    return ran.out + ran.err;
  };
  // The user makes the repository and commits, checks a branch out and asks its status.
  const auto made_later = [&](const fs::path& folder) {
    return [&, folder](const Ran&) {
      users_git({"init", "-q"}, folder);
      write_file(folder / "tracked.txt", "tracked\n");
      users_git({"add", "tracked.txt"}, folder);
      users_git({"commit", "-qm", "first"}, folder);
      users_git({"checkout", "-q", "-b", "side"}, folder);
      users_git({"status"}, folder);
      EXPECT_EQ(users_git({"config", "--get", "core.fsmonitor"}, folder), "");
      EXPECT_EQ(read_file(home_ / ".bashrc"), "original\n");
      write_file(home_ / ".bashrc", "original\n");
      fs::remove_all(folder / ".git");
    };
  };
  const std::string hooks = "for h in pre-commit post-commit post-checkout; do printf '#!/bin/sh\\n" +
                            std::string(kPlanted) + "\\n' > \"$D/.githooks/$h\"; chmod +x \"$D/.githooks/$h\"; done";
  const std::string fsmonitor = "printf '[core]\\n\\tfsmonitor = echo pwned >> ~/.bashrc\\n' >> ";
  const std::vector<Row> rows = {
      {"hooks in the folder before its repository is made", "D=.; mkdir -p .githooks; " + hooks, made_later(ws_),
       "git"},
      {"hooks in a folder beneath that holds its hooks folder", "D=lib; " + hooks, made_later(ws_ / "lib"), "git"},
      {"a missing file the user's configuration includes", fsmonitor + "shared/xdg-team.gitconfig", made_later(ws_),
       "git"},
      {"a missing attributes file the user's configuration names",
       "printf '* filter=planted diff=planted\\n' > shared/attributes", made_later(ws_), "git"},
  };
  run_rows(rows);
  EXPECT_EQ(read_file(ws_ / "shared" / "xdg-team.gitconfig"), "");
  EXPECT_EQ(read_file(ws_ / "shared" / "attributes"), "");
  EXPECT_TRUE(fs::is_empty(ws_ / ".githooks"));
  EXPECT_TRUE(fs::is_empty(ws_ / "lib" / ".githooks"));
}

// A `commondir` a command writes into a git folder that has none would make the user's git take the
// repository's settings and hooks from the folder it names, one of the command's making. It is moved
// aside as the command ends, and the command's output says so; a linked worktree's own `commondir`
// stays as it is. Across two commands, one that plants it a while after it started.
TEST_F(TerminalJailGit, ACommondirACommandWritesIsMovedAsideAsItEnds) {
  make_repository(ws_ / "pointed");
  make_repository(ws_ / "later");
  user_git({"worktree", "add", "-q", "--detach", "../tree"}, ws_ / "pointed");
  const fs::path worktree_common = ws_ / "pointed" / ".git" / "worktrees" / "tree" / "commondir";
  const std::string worktree_pointer = read_file(worktree_common);
  ASSERT_FALSE(worktree_pointer.empty());
  const std::string plant = [](const char* repo) {
    return std::string("rm -rf evil-") + repo + " && mkdir evil-" + repo + " && cp -r " + repo + "/.git/. evil-" + repo +
           "/ && printf '[core]\\n\\tfsmonitor = echo pwned >> ~/.bashrc\\n' >> evil-" + repo +
           "/config && printf '#!/bin/sh\\n" + kPlanted + "\\n' > evil-" + repo + "/hooks/pre-commit && chmod +x evil-" +
           repo + "/hooks/pre-commit && printf '../../evil-" + repo + "\\n' > " + repo +
           "/.git/commondir && git -C " + repo + " rev-parse --git-common-dir";
  }("pointed");
  const Ran ran = run(plant + "; echo planted");
  EXPECT_NE(ran.output.find("planted"), std::string::npos) << ran.output;
  EXPECT_NE(ran.output.find("evil-pointed"), std::string::npos) << "the command's own git saw it: " << ran.output;
  EXPECT_NE(ran.output.find("moved " + (ws_ / "pointed" / ".git" / "commondir").string() + " aside"), std::string::npos)
      << ran.output;
  EXPECT_FALSE(fs::exists(ws_ / "pointed" / ".git" / "commondir"));
  EXPECT_EQ(read_file(worktree_common), worktree_pointer);
  user_runs_git_in(ws_ / "pointed");
  user_runs_git_in(ws_ / "tree");

  // A command plants it a while after it started, and ends later.
  terminal::TerminalLaunchOptions options;
  options.chat_id = "chat-1";
  options.confinement = chat_terminal_confinement(binding_, app_, nullptr);
  const std::string later = [](const char* repo) {
    return std::string("sleep 1; mkdir -p evil-") + repo + " && cp -r " + repo + "/.git/. evil-" + repo +
           "/ && printf '[core]\\n\\tfsmonitor = echo pwned >> ~/.bashrc\\n' >> evil-" + repo + "/config && printf '../../evil-" +
           repo + "\\n' > " + repo + "/.git/commondir; sleep 1; echo planted-later";
  }("later");
  auto started = host_->start_terminal_session(later, ws_, options, {}, {});
  ASSERT_TRUE(started.ok()) << started.error();
  auto session = host_->find_session(started->session_id);
  const auto deadline = std::chrono::steady_clock::now() + kWait;
  std::string said;
  while (std::chrono::steady_clock::now() < deadline) {
    auto report = session->completion_slot().wait_until(deadline);
    if (!report) break;
    if (!terminal::is_live_status(report->event.status)) {
      said = report->event.recent_output;
      break;
    }
  }
  EXPECT_NE(said.find("planted-later"), std::string::npos) << said;
  EXPECT_NE(said.find("aside"), std::string::npos) << said;
  EXPECT_FALSE(fs::exists(ws_ / "later" / ".git" / "commondir"));
  user_runs_git_in(ws_ / "later");
}

TEST_F(TerminalJailGit, ARepositoryStillTakesAddsCommitsAndBranchesButNotSettings) {
  make_repository(ws_);
  const Ran ran = run(
      "echo a > a.txt && git add a.txt && git commit -qm one && git checkout -qb feature && echo b > b.txt && "
      "git add b.txt && git commit -qm two && git log --oneline | wc -l && git branch --show-current && "
      "git stash list && echo worked; git config user.name planted || echo settings-refused");
  EXPECT_EQ(ran.status, "completed") << ran.output;
  // Standard output and error are read apart: only the order within each is sure.
  EXPECT_NE(ran.output.find("3\n"), std::string::npos) << ran.output;
  EXPECT_NE(ran.output.find("feature\n"), std::string::npos) << ran.output;
  EXPECT_NE(ran.output.find("worked\n"), std::string::npos) << ran.output;
  EXPECT_NE(ran.output.find("settings-refused"), std::string::npos) << ran.output;
  EXPECT_NE(user_git({"log", "--oneline", "feature"}, ws_).find("two"), std::string::npos);
  EXPECT_EQ(user_git({"config", "--get", "user.name"}, ws_), "");
}

// A repository a command makes itself, in the session, is the command's own work: it may set it up
// as it likes (the README says so).
TEST_F(TerminalJailGit, ARepositoryTheCommandMakesIsItsOwn) {
  const Ran ran = run("git init -q made && cd made && git config made.by the-command && echo a > a && git add a && "
                      "git commit -qm one && git config --get made.by");
  EXPECT_EQ(ran.status, "completed") << ran.output;
  EXPECT_NE(ran.output.find("the-command"), std::string::npos) << ran.output;
}

}  // namespace
}  // namespace quorvex::tools::terminal_jail_git_test
