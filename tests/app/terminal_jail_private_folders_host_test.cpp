// The chats' own temporary folders through the test host: a jailed command's files in /tmp land in
// this run's folder under the application's cache folder (never in the system's /tmp), what a run
// that crashed left there goes when the application starts again, and a run's own folder goes when
// it quits.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/terminal_jail.h"
#include "support/json.h"
#include "testing/eventually.h"
#include "testing/host_test.h"
#include "testing/jail_support.h"

namespace quorvex::app {
namespace {

namespace fs = std::filesystem;
using testing::answer_value;
using testing::eventually;

// The run folders (not their lock files) in the base folder.
std::vector<fs::path> runs_in(const fs::path& base) {
  std::vector<fs::path> runs;
  std::error_code error;
  for (fs::directory_iterator entry(base, error), end; !error && entry != end; entry.increment(error)) {
    if (entry->is_directory()) runs.push_back(entry->path());
  }
  return runs;
}

// Every file beneath the folder whose name is `name`.
std::vector<fs::path> files_named(const fs::path& folder, const std::string& name) {
  std::vector<fs::path> found;
  std::error_code error;
  for (fs::recursive_directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
    if (entry->path().filename() == name) found.push_back(entry->path());
  }
  return found;
}

class TerminalPrivateFoldersHost : public testing::HostTest {};

TEST_F(TerminalPrivateFoldersHost, AChatsTemporaryFolderIsTheRunsAndGoesWhenTheRunEnds) {
  if (quorvex::testing::host_jail_support().mechanism != platform::JailMechanism::mount_namespace) {
    GTEST_SKIP() << quorvex::testing::kNoNamespaceJail;
  }
  const std::string folder = project_folder("build");
  const Json desk = answer_value(host().call("vantor_desk_open_folder", {{"request", {{"folder", folder}}}}));
  const std::string chat = desk["deskChatId"].get<std::string>();
  const std::string marker = "quorvex-private-" + root().filename().string();
  const Json started = answer_value(host().call(
      "vantor_execute_command", {{"command", "echo kept > /tmp/" + marker + " && echo written"}, {"threadId", chat}}));
  answer_value(host().call("vantor_await_terminal_completion", {{"sessionId", started["sessionId"]}}));

  const fs::path base = app_paths().cache / kTerminalPrivateFolderName;
  const std::vector<fs::path> crashed_runs = runs_in(base);
  ASSERT_EQ(crashed_runs.size(), 1u);
  const std::vector<fs::path> written = files_named(crashed_runs.front(), marker);
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written.front().parent_path().filename(), "tmp");
  EXPECT_FALSE(fs::exists("/tmp/" + marker));

  // A crash leaves the run's folder; the next start removes it and makes its own.
  host().kill_and_wait();
  ASSERT_TRUE(fs::exists(crashed_runs.front()));
  auto next = start_host(host().options_sharing_folders());
  answer_value(next->call("vantor_list_terminal_sessions"));
  EXPECT_TRUE(eventually([&] { return !fs::exists(crashed_runs.front()); }));
  const std::vector<fs::path> runs = runs_in(base);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_NE(runs.front(), crashed_runs.front());

  // Quitting removes the run's own.
  EXPECT_EQ(next->close_and_wait().exit_code, 0);
  EXPECT_TRUE(runs_in(base).empty());
}

}  // namespace
}  // namespace quorvex::app
