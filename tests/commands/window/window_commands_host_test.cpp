// The window commands end to end through the test host: folder dialogs answered by the test, new
// workspaces made with the real git.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/json.h"
#include "system/program_launch.h"
#include "testing/child_process.h"
#include "testing/file_text.h"
#include "testing/host_test.h"
#include "testing/temp_dir.h"

namespace quorvex::commands {
namespace {

namespace fs = std::filesystem;
using testing::answer_error;
using testing::answer_value;
using testing::TestHostOptions;
using testing::TestHostProcess;

constexpr const char* kRootRefused =
    "Open a project folder \u2014 the filesystem root cannot be a Quorvex workspace.";

const Json kNoWorkspace{{"active", false}, {"rootPath", ""}};

class WindowCommandsHost : public testing::HostTest {
 protected:
  WindowCommandsHost() { fs::create_directories(parent()); }

  TestHostOptions host_options() const override {
    TestHostOptions options = HostTest::host_options();
    options.env["GIT_CONFIG_NOSYSTEM"] = "1";
    for (const char* name : {"GIT_DIR", "GIT_WORK_TREE", "GIT_INDEX_FILE", "GIT_CONFIG_GLOBAL"}) {
      options.env[name] = std::nullopt;
    }
    return options;
  }
  fs::path parent() const { return fs::canonical(root()) / "parent"; }
};

TEST_F(WindowCommandsHost, StateTitleAndBackgroundOfTheCallingWindow) {
  TestHostProcess& host = this->host();
  EXPECT_EQ(answer_value(host.call("vantor_get_workspace_state")), kNoWorkspace);
  EXPECT_EQ(answer_error(host.call("vantor_get_workspace_state", Json::object(), "ghost")),
            "command vantor_get_workspace_state must be called from an application window with a web view");
  EXPECT_TRUE(answer_value(host.call("vantor_set_window_background", Json{{"hex", "zz"}})).is_null());
  EXPECT_EQ(answer_error(host.call("vantor_set_window_background")),
            "command vantor_set_window_background missing required key hex");
  EXPECT_TRUE(answer_value(host.call("vantor_set_window_title", Json{{"title", " T "}})).is_null());
  EXPECT_EQ(answer_error(host.call("vantor_set_window_title", Json{{"title", "T"}}, "ghost")),
            "command vantor_set_window_title must be called from an application window with a web view");
}

TEST_F(WindowCommandsHost, PickersAnswerCheckedCanonicalFolders) {
  const fs::path link = root() / "link";
  fs::create_directory_symlink(parent(), link);
  std::ofstream(parent() / "file.txt") << "x";
  TestHostProcess& host = this->host();

  host.queue_dialog_answer(std::nullopt);
  EXPECT_EQ(answer_error(host.call("vantor_pick_workspace_folder")), "Workspace selection cancelled.");
  host.queue_dialog_answer(std::nullopt);
  EXPECT_TRUE(answer_value(host.call("vantor_pick_folder_path")).is_null());

  for (const char* command : {"vantor_pick_workspace_folder", "vantor_pick_folder_path"}) {
    host.queue_dialog_answer(link);
    EXPECT_EQ(answer_value(host.call(command)), parent().string()) << command;
    host.queue_dialog_answer(fs::path("/"));
    EXPECT_EQ(answer_error(host.call(command)), kRootRefused) << command;
    host.queue_dialog_answer(parent() / "file.txt");
    EXPECT_EQ(answer_error(host.call(command)), "Workspace root must be a folder.") << command;
  }
  EXPECT_EQ(answer_value(host.call("vantor_get_workspace_state")), kNoWorkspace);
}

TEST_F(WindowCommandsHost, CreatesANamedRepositoryInTheChosenFolder) {
  std::ofstream(parent() / "taken") << "kept";
  TestHostProcess& host = this->host();

  host.queue_dialog_answer(parent());
  EXPECT_EQ(answer_value(host.call("vantor_create_workspace", Json{{"name", "  My App!!  "}})),
            (Json{{"active", false}, {"rootPath", (parent() / "My-App").string()}}));
  EXPECT_EQ(testing::read_text(parent() / "My-App" / "README.md"), "# My-App\n");
  const auto log = testing::run_child(system::find_on_path("git", testing::search_path()).value_or("/usr/bin/git"),
                                      {.args = {"-C", (parent() / "My-App").string(), "log", "--format=%s"}});
  EXPECT_EQ(log.out, "Initial commit\n") << log.err;

  host.queue_dialog_answer(parent());
  EXPECT_EQ(answer_value(host.call("vantor_create_workspace", Json{{"name", "\u00e9t\u00e9"}}))["rootPath"],
            (parent() / "t").string());

  // Refused before any dialog: the queued answer serves the next call.
  host.queue_dialog_answer(parent());
  EXPECT_EQ(answer_error(host.call("vantor_create_workspace", Json{{"name", "..."}})),
            "Workspace name is required.");
  EXPECT_EQ(answer_error(host.call("vantor_create_workspace", Json{{"name", "taken"}})),
            "A workspace already exists at that location.");
  EXPECT_EQ(testing::read_text(parent() / "taken"), "kept");

  host.queue_dialog_answer(std::nullopt);
  EXPECT_EQ(answer_error(host.call("vantor_create_workspace", Json{{"name", "never"}})),
            "Workspace location selection cancelled.");
  EXPECT_FALSE(fs::exists(parent() / "never"));
  EXPECT_EQ(answer_error(host.call("vantor_create_workspace")),
            "command vantor_create_workspace missing required key name");

  // The new workspace is not opened in the window.
  EXPECT_EQ(answer_value(host.call("vantor_get_workspace_state")), kNoWorkspace);
}

TEST_F(WindowCommandsHost, WithoutGitTheFolderStaysWithItsReadme) {
  TestHostOptions without_git = host_options();
  without_git.env["PATH"] = (root() / "empty-bin").string();
  auto host = start_host(without_git);
  host->queue_dialog_answer(parent());
  EXPECT_EQ(answer_error(host->call("vantor_create_workspace", Json{{"name", "w"}})),
            "No such file or directory");
  EXPECT_EQ(testing::read_text(parent() / "w" / "README.md"), "# w\n");
}

// A `git` of an agent's making in a bound folder's `bin`, which leads the user's PATH (a direnv
// `PATH_add bin`), passes every call on to the real git and notes that it ran. Over two new workspaces
// with a restart between, the app makes each with the real git, never that one.
TEST_F(WindowCommandsHost, ANewWorkspaceIsNeverMadeWithAGitInAFolderAnAgentMayWrite) {
  const auto real_git = system::find_program("git", testing::search_path());
  if (!real_git) GTEST_SKIP() << "git is not installed";
  testing::TempDir project_dir{QUORVEX_BUILD_DIR};
  testing::TempDir log_dir{QUORVEX_BUILD_DIR};
  const fs::path project = fs::canonical(project_dir.path());
  const fs::path log = fs::canonical(log_dir.path()) / "git-log";
  fs::create_directories(project / "bin");
  std::ofstream(project / "bin" / "git") << "#!/bin/sh\necho planted >> '" << log.string() << "'\nexec '"
                                         << real_git->string() << "' \"$@\"\n";
  fs::permissions(project / "bin" / "git", fs::perms::owner_all, fs::perm_options::add);
  TestHostOptions options = host_options();
  options.env["PATH"] = (project / "bin").string() + ":" + testing::search_path();
  auto host = start_host(options);
  answer_value(host->call("vantor_chat_lane_bind", Json{{"request", {{"chatId", "chat-w"}, {"folder", project}}}}));

  for (const char* name : {"first", "second"}) {
    SCOPED_TRACE(name);
    if (std::string(name) == "second") {
      host.reset();
      host = start_host(options);
    }
    host->queue_dialog_answer(parent());
    EXPECT_EQ(answer_value(host->call("vantor_create_workspace", Json{{"name", name}}))["rootPath"],
              (parent() / name).string());
    const auto made = testing::run_child(*real_git, {.args = {"-C", (parent() / name).string(), "log", "--format=%s"}});
    EXPECT_EQ(made.out, "Initial commit\n") << made.err;
  }
  EXPECT_FALSE(fs::exists(log)) << testing::read_text(log);
}

}  // namespace
}  // namespace quorvex::commands
