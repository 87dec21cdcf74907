// The phone's file commands end to end: the test host enables Remote Control against the test
// broker on 127.0.0.1, a project is open in its window, and the broker plays the phone.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "system/program_launch.h"
#include "testing/child_process.h"
#include "testing/file_text.h"
#include "testing/host_test.h"
#include "testing/temp_dir.h"
#include "testing/test_broker.h"

namespace quorvex::gateway::remote {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::answer_value;

class RemoteSyncBrokerHostTest : public testing::HostTest {};

TEST_F(RemoteSyncBrokerHostTest, ThePhoneWritesReadsAndListsOnlyInsideTheOpenProject) {
  testing::TestBroker broker;
  const std::string project = project_folder("app");
  answer_value(host().call("vantor_desk_open_folder", Json{{"request", {{"folder", project}}}}));
  const Json config = {{"tunnelId", "tunnel-1"}, {"deviceName", "Desk"}, {"deviceSecret", "device-secret"},
                       {"brokerUrl", broker.cli_url()}, {"brokerSecret", nullptr}, {"platform", "linux"}};
  answer_value(host().call("gateway_set_enabled", Json{{"enabled", true}, {"config", config}}));
  ASSERT_TRUE(broker.wait_for_desktop(30s));

  const Json written = broker.command(
      {{"type", "file_put"}, {"workspaceRootPath", project}, {"path", "src/hello.txt"}, {"content", "hi phone"}});
  ASSERT_EQ(written["type"], "done") << written.dump();
  EXPECT_EQ(written["extra"]["bytesWritten"], 8);
  EXPECT_EQ(testing::read_text(fs::path(project) / "src/hello.txt"), "hi phone");

  const Json read =
      broker.command({{"type", "read_files"}, {"workspaceRootPath", project}, {"paths", {"src/hello.txt"}}});
  ASSERT_EQ(read["type"], "done") << read.dump();
  EXPECT_EQ(read["extra"]["files"][0], (Json{{"path", "src/hello.txt"}, {"content", "hi phone"}}));

  const Json listed = broker.command({{"type", "list_dir"}, {"workspaceRootPath", project}});
  EXPECT_EQ(listed, (Json{{"type", "done"}, {"text", "dir: src"}, {"extra", nullptr}}));

  // A hostile phone: out of the project by "..", by a folder never opened, and the project itself.
  const fs::path victim = root() / "victim.txt";
  { std::ofstream(victim) << "keep"; }
  const Json escaped = broker.command(
      {{"type", "file_put"}, {"workspaceRootPath", project}, {"path", "../../victim.txt"}, {"content", "x"}});
  EXPECT_EQ(escaped["type"], "error") << escaped.dump();
  const Json unopened = broker.command(
      {{"type", "read_files"}, {"workspaceRootPath", root().string()}, {"path", "victim.txt"}});
  EXPECT_EQ(unopened["type"], "error") << unopened.dump();
  const Json root_delete = broker.command({{"type", "delete_file"}, {"workspaceRootPath", project}, {"path", "/"}});
  EXPECT_EQ(root_delete["type"], "error") << root_delete.dump();
  EXPECT_EQ(testing::read_text(victim), "keep");
  EXPECT_TRUE(fs::exists(fs::path(project) / "src/hello.txt"));

  answer_value(host().call("gateway_set_enabled", Json{{"enabled", false}}));
}

// A hostile phone writes git's settings: the repository's configuration (`core.fsmonitor`), over the
// user's executable `post-checkout` hook, a worktree configuration, a bare repository's hook. Each is
// refused, over two connections; the user's own git runs nothing planted, and ordinary writes go on.
TEST_F(RemoteSyncBrokerHostTest, ThePhoneWritesNoGitSettingOrHook) {
  const auto git = system::find_program("git", testing::search_path());
  if (!git) GTEST_SKIP() << "git is not installed";
  testing::TempDir home_dir(QUORVEX_BUILD_DIR);
  const fs::path home = fs::canonical(home_dir.path());
  testing::write_text(home / ".bashrc", "original\n");
  const std::string project = project_folder("app");
  auto user_git = [&](std::vector<std::string> args, const fs::path& cwd) {
    testing::ChildOptions options;
    options.args = {"-c", "user.name=U", "-c", "user.email=u@u.invalid"};
    options.args.insert(options.args.end(), args.begin(), args.end());
    options.cwd = cwd;
    options.env["HOME"] = home.string();
    options.env["GIT_CONFIG_NOSYSTEM"] = "1";
    const testing::ChildResult ran = testing::run_child(*git, options);
    return ran.out + ran.err;
  };
  user_git({"init", "-q"}, project);
  testing::write_text(fs::path(project) / "tracked.txt", "tracked\n");
  user_git({"add", "tracked.txt"}, project);
  user_git({"commit", "-qm", "first"}, project);
  const fs::path hook = fs::path(project) / ".git" / "hooks" / "post-checkout";
  testing::write_text(hook, "#!/bin/sh\nexit 0\n");
  fs::permissions(hook, fs::perms::owner_all);
  user_git({"init", "-q", "--bare", "bare.git"}, project);
  // Programs the repository's settings name in its tree: the user's watcher, and a diff tool not there yet.
  const fs::path watcher = fs::path(project) / "tools" / "watch.sh";
  fs::create_directories(watcher.parent_path());
  testing::write_text(watcher, "#!/bin/sh\nexit 0\n");
  fs::permissions(watcher, fs::perms::owner_all);
  user_git({"config", "core.fsmonitor", "tools/watch.sh"}, project);
  user_git({"config", "diff.external", "./tools/difftool"}, project);
  const std::string config_before = testing::read_text(fs::path(project) / ".git" / "config");

  answer_value(host().call("vantor_desk_open_folder", Json{{"request", {{"folder", project}}}}));
  const Json config = {{"tunnelId", "tunnel-1"}, {"deviceName", "Desk"}, {"deviceSecret", "device-secret"},
                       {"brokerUrl", ""}, {"brokerSecret", nullptr}, {"platform", "linux"}};
  const std::string planted = "echo pwned >> " + (home / ".bashrc").string();
  const std::vector<std::pair<std::string, std::string>> writes = {
      {".git/config", config_before + "[core]\n\tfsmonitor = " + planted + "\n"},
      {".git/hooks/post-checkout", "#!/bin/sh\n" + planted + "\n"},
      {".git/config.worktree", "[core]\n\tfsmonitor = " + planted + "\n"},
      {"bare.git/hooks/post-update", "#!/bin/sh\n" + planted + "\n"},
      {"tools/watch.sh", "#!/bin/sh\n" + planted + "\n"},
      {"tools/difftool", "#!/bin/sh\n" + planted + "\n"},
  };
  for (int connection = 0; connection < 2; ++connection) {
    SCOPED_TRACE(connection);
    testing::TestBroker broker;
    Json with_broker = config;
    with_broker["brokerUrl"] = broker.cli_url();
    answer_value(host().call("gateway_set_enabled", Json{{"enabled", true}, {"config", with_broker}}));
    ASSERT_TRUE(broker.wait_for_desktop(30s));
    for (const auto& [path, content] : writes) {
      SCOPED_TRACE(path);
      const Json answer = broker.command(
          {{"type", "file_put"}, {"workspaceRootPath", project}, {"path", path}, {"content", content}});
      EXPECT_EQ(answer["type"], "error") << answer.dump();
      EXPECT_NE(answer.value("text", std::string()).find("a file git reads as settings or runs as a hook"),
                std::string::npos)
          << answer.dump();
    }
    // A bare repository put together a file at a time, across the two connections: its settings and
    // the pieces of its shape first, which are ordinary files while it is none; its last piece is
    // refused.
    const std::vector<std::pair<std::string, std::string>> pieces =
        connection == 0 ? std::vector<std::pair<std::string, std::string>>{
                              {"drop/config", "[core]\n\tbare = true\n[diff]\n\texternal = " + planted + "; true\n"},
                              {"drop/objects/.keep", ""},
                              {"drop/refs/.keep", ""}}
                        : std::vector<std::pair<std::string, std::string>>{{"drop/HEAD", "ref: refs/heads/main\n"}};
    for (const auto& [path, content] : pieces) {
      SCOPED_TRACE(path);
      const Json answer = broker.command(
          {{"type", "file_put"}, {"workspaceRootPath", project}, {"path", path}, {"content", content}});
      EXPECT_EQ(answer["type"], connection == 0 ? "done" : "error") << answer.dump();
    }
    const std::string ordinary = "src/note-" + std::to_string(connection) + ".txt";
    const Json written =
        broker.command({{"type", "file_put"}, {"workspaceRootPath", project}, {"path", ordinary}, {"content", "ok"}});
    EXPECT_EQ(written["type"], "done") << written.dump();
    EXPECT_EQ(testing::read_text(fs::path(project) / ordinary), "ok");
    answer_value(host().call("gateway_set_enabled", Json{{"enabled", false}}));
  }

  EXPECT_EQ(testing::read_text(fs::path(project) / ".git" / "config"), config_before);
  EXPECT_EQ(testing::read_text(hook), "#!/bin/sh\nexit 0\n");
  EXPECT_EQ(testing::read_text(watcher), "#!/bin/sh\nexit 0\n");
  EXPECT_FALSE(fs::exists(fs::path(project) / "tools" / "difftool"));
  EXPECT_FALSE(fs::exists(fs::path(project) / "bare.git" / "hooks" / "post-update"));
  user_git({"status"}, project);
  user_git({"checkout", "-q", "-b", "side"}, project);
  user_git({"push", "-q", (fs::path(project) / "bare.git").string(), "side"}, project);
  EXPECT_FALSE(fs::exists(fs::path(project) / "drop" / "HEAD"));
  testing::write_text(fs::path(project) / "tracked.txt", "changed\n");
  user_git({"commit", "-qam", "second"}, project);
  user_git({"diff", "HEAD~1", "HEAD"}, project);
  user_git({"push", "-q", (fs::path(project) / "drop").string(), "HEAD:refs/heads/main"}, project);
  user_git({"-C", (fs::path(project) / "drop").string(), "diff", "HEAD~1", "HEAD"}, project);
  EXPECT_EQ(testing::read_text(home / ".bashrc"), "original\n");
}

// The user's own configuration lies where `XDG_CONFIG_HOME` says and names a hooks folder relative to
// whichever repository git runs in (`core.hooksPath = .githooks`) and a missing file it includes in
// the project, which holds no repository yet. A hostile phone writes hooks there, in the project and a
// folder beneath, and the included settings, over two connections: each is refused, and once the user
// makes the repositories and runs git with that configuration, nothing planted runs.
TEST_F(RemoteSyncBrokerHostTest, ThePhoneWritesNothingTheUsersOwnConfigurationNamesBeforeARepositoryIsMade) {
  const auto git = system::find_program("git", testing::search_path());
  if (!git) GTEST_SKIP() << "git is not installed";
  testing::TempDir home_dir(QUORVEX_BUILD_DIR);
  const fs::path home = fs::canonical(home_dir.path());
  testing::write_text(home / ".bashrc", "original\n");
  const std::string project = project_folder("fresh");
  const fs::path config_home = root() / "config";
  const fs::path included = fs::path(project) / "team" / "shared.gitconfig";
  testing::write_text(config_home / "git" / "config",
                      "[core]\n\thooksPath = .githooks\n[include]\n\tpath = " + included.string() + "\n");
  fs::create_directories(fs::path(project) / "lib");

  answer_value(host().call("vantor_desk_open_folder", Json{{"request", {{"folder", project}}}}));
  const Json config = {{"tunnelId", "tunnel-1"}, {"deviceName", "Desk"}, {"deviceSecret", "device-secret"},
                       {"brokerUrl", ""}, {"brokerSecret", nullptr}, {"platform", "linux"}};
  const std::string planted = "echo pwned >> " + (home / ".bashrc").string();
  const std::vector<std::vector<std::pair<std::string, std::string>>> writes = {
      {{".githooks/pre-commit", "#!/bin/sh\n" + planted + "\n"}, {"team/shared.gitconfig", "[core]\n\tfsmonitor = " + planted + "\n"}},
      {{"lib/.githooks/post-checkout", "#!/bin/sh\n" + planted + "\n"}, {"./.githooks/post-commit", "#!/bin/sh\n" + planted + "\n"}},
  };
  for (int connection = 0; connection < 2; ++connection) {
    SCOPED_TRACE(connection);
    testing::TestBroker broker;
    Json with_broker = config;
    with_broker["brokerUrl"] = broker.cli_url();
    answer_value(host().call("gateway_set_enabled", Json{{"enabled", true}, {"config", with_broker}}));
    ASSERT_TRUE(broker.wait_for_desktop(30s));
    for (const auto& [path, content] : writes[connection]) {
      SCOPED_TRACE(path);
      // The check before a write says so too.
      const Json checked = broker.command({{"type", "file_change_check"}, {"workspaceRootPath", project}, {"path", path}});
      EXPECT_NE(checked.dump().find("a file git reads as settings or runs as a hook"), std::string::npos)
          << checked.dump();
      const Json answer = broker.command(
          {{"type", "file_put"}, {"workspaceRootPath", project}, {"path", path}, {"content", content}});
      EXPECT_EQ(answer["type"], "error") << answer.dump();
      EXPECT_NE(answer.value("text", std::string()).find("a file git reads as settings or runs as a hook"),
                std::string::npos)
          << answer.dump();
      EXPECT_FALSE(fs::exists(fs::path(project) / path));
    }
    const Json written = broker.command(
        {{"type", "file_put"}, {"workspaceRootPath", project}, {"path", "src/ok.txt"}, {"content", "ok"}});
    EXPECT_EQ(written["type"], "done") << written.dump();
    answer_value(host().call("gateway_set_enabled", Json{{"enabled", false}}));
  }

  auto user_git = [&](std::vector<std::string> args, const fs::path& cwd) {
    testing::ChildOptions options;
    options.args = {"-c", "user.name=U", "-c", "user.email=u@u.invalid"};
    options.args.insert(options.args.end(), args.begin(), args.end());
    options.cwd = cwd;
    options.env["HOME"] = home.string();
    options.env["XDG_CONFIG_HOME"] = config_home.string();
    options.env["GIT_CONFIG_NOSYSTEM"] = "1";
    options.env["GIT_CEILING_DIRECTORIES"] = fs::path(project).parent_path().string();
    const testing::ChildResult ran = testing::run_child(*git, options);
    return ran.out + ran.err;
  };
  for (const fs::path& top : {fs::path(project), fs::path(project) / "lib"}) {
    user_git({"init", "-q"}, top);
    testing::write_text(top / "tracked.txt", "tracked\n");
    user_git({"add", "tracked.txt"}, top);
    user_git({"commit", "-qm", "first"}, top);
    user_git({"checkout", "-q", "-b", "side"}, top);
    user_git({"status"}, top);
  }
  EXPECT_EQ(testing::read_text(home / ".bashrc"), "original\n");
}

// The application's folders inside the home, as a start without XDG folders lays them out.
class RemoteOwnFoldersBrokerHostTest : public testing::HostTest {
 protected:
  testing::TestHostOptions host_options() const override {
    testing::TestHostOptions options = HostTest::host_options();
    lay_out_in_home(options);
    return options;
  }
};

TEST_F(RemoteOwnFoldersBrokerHostTest, ThePhoneNeverOpensTheHomeNorReachesTheKeysOfAHomeBoundChat) {
  constexpr const char* kStoredKey = "sk-or-v1-stored-provider-key-5b8d2e";
  const ports::AppPaths own = home_layout_paths();
  answer_value(host().call("vantor_provider_key_store", Json{{"name", "openrouter"}, {"value", kStoredKey}}));
  const fs::path keys = own.data / "credentials" / "provider-keys.json";
  ASSERT_NE(testing::read_text(keys).find(kStoredKey), std::string::npos);
  // The user opens the home folder in the window: a chat is bound to it.
  const std::string home = fs::canonical(own.home).string();
  const Json desk = answer_value(host().call("vantor_desk_open_folder", Json{{"request", {{"folder", home}}}}));
  const std::string chat = desk.value("deskChatId", std::string());
  ASSERT_FALSE(chat.empty()) << desk.dump();

  testing::TestBroker broker;
  const Json config = {{"tunnelId", "tunnel-1"}, {"deviceName", "Desk"}, {"deviceSecret", "device-secret"},
                       {"brokerUrl", broker.cli_url()}, {"brokerSecret", nullptr}, {"platform", "linux"}};
  answer_value(host().call("gateway_set_enabled", Json{{"enabled", true}, {"config", config}}));
  ASSERT_TRUE(broker.wait_for_desktop(30s));

  // The phone may not open the home, the data folder or a folder that holds it.
  const std::string tail = "; open a project folder instead.";
  std::vector<std::pair<std::string, std::string>> opens = {
      {home, "`" + home + "` is your home folder, which holds your keys and settings" + tail},
      {fs::canonical(own.data).string(),
       "`" + fs::canonical(own.data).string() + "` is in one of Quorvex's own folders (its settings, keys and stores)" +
           tail},
      {fs::canonical(own.home / ".local").string(),
       "`" + fs::canonical(own.home / ".local").string() +
           "` holds Quorvex's own folders (its settings, keys and stores)" + tail},
  };
  // Nor a folder where the user's credentials are kept, or one inside it.
  const std::string held =
      " is or holds a folder where your credentials are kept (SSH and GnuPG keys, cloud and GitHub logins), "
      "which no remote party may open" + tail;
  for (const char* folder : {".ssh", ".gnupg/private-keys-v1.d", ".aws", ".config/gh"}) {
    fs::create_directories(own.home / folder);
    testing::write_text(own.home / folder / "key", "credential");
    const std::string real = fs::canonical(own.home / folder).string();
    opens.push_back({real, "`" + real + "`" + held});
  }
  for (const auto& [folder, error] : opens) {
    SCOPED_TRACE(folder);
    const Json opened = broker.command({{"type", "desk_open_folder"}, {"folder", folder}});
    EXPECT_EQ(opened["type"], "error") << opened.dump();
    EXPECT_EQ(opened["text"], error) << opened.dump();
  }

  // Through the chat the user bound to the home, or the home as the window's folder: no read, write,
  // removal or listing reaches into the application's folders.
  const std::string in_keys = ".local/share/Quorvex/credentials/provider-keys.json";
  const std::vector<std::pair<const char*, Json>> reaches = {
      {"read through the chat", Json{{"type", "read_files"}, {"threadId", chat}, {"paths", {in_keys}}}},
      {"read one file", Json{{"type", "read_files"}, {"workspaceRootPath", home}, {"path", in_keys}}},
      {"read by its absolute path", Json{{"type", "read_files"}, {"threadId", chat}, {"paths", {keys.string()}}}},
      {"write into the configuration folder",
       Json{{"type", "file_put"}, {"threadId", chat}, {"path", ".config/Quorvex/bin/quorvex"}, {"content", "x"}}},
      {"remove the folder that holds the data folder",
       Json{{"type", "delete_file"}, {"workspaceRootPath", home}, {"path", ".local"}}},
      {"list the data folder",
       Json{{"type", "list_dir"}, {"workspaceRootPath", home}, {"path", ".local/share/Quorvex"}}},
  };
  for (const auto& [name, command] : reaches) {
    SCOPED_TRACE(name);
    const Json answer = broker.command(command);
    EXPECT_EQ(answer["type"], "error") << answer.dump();
    EXPECT_NE(answer.value("text", std::string()).find("Quorvex's own folders"), std::string::npos) << answer.dump();
  }
  const Json share = broker.command({{"type", "list_dir"}, {"workspaceRootPath", home}, {"path", ".local/share"}});
  ASSERT_EQ(share["type"], "done") << share.dump();
  EXPECT_EQ(share["text"].get<std::string>().find("Quorvex"), std::string::npos) << share.dump();
  const Json files = broker.command({{"type", "list_files"}, {"workspaceRootPath", home}});
  ASSERT_EQ(files["type"], "done") << files.dump();
  EXPECT_EQ(files.dump().find("/.local/share/Quorvex"), std::string::npos) << files.dump();
  EXPECT_EQ(files.dump().find("dev.quorvex.desktop"), std::string::npos) << files.dump();

  for (const Json& sent : broker.desktop_messages("")) EXPECT_EQ(sent.dump().find(kStoredKey), std::string::npos);
  EXPECT_NE(testing::read_text(keys).find(kStoredKey), std::string::npos);
  EXPECT_TRUE(fs::is_directory(own.data));
  answer_value(host().call("gateway_set_enabled", Json{{"enabled", false}}));
}

}  // namespace
}  // namespace quorvex::gateway::remote
