// The app's restart (the process plugin's, as the page asks for it after an update) through the real
// program, the headless test host: the program started again in place of the process is the launcher,
// as the desktop entry starts the app, on the same home and folders, with the chat's turns, its
// binding and the window's layout kept, turn after turn and restart after restart. A launcher that is
// gone refuses the restart with the reason and leaves the app running; one that cannot run ends the
// process with the reason on standard error and a code that says so, the work kept for the next start.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "app/desktop_app.h"
#include "testing/child_process.h"
#include "testing/eventually.h"
#include "testing/host_turn_fixture.h"
#include "testing/peer_client.h"
#include "testing/temp_dir.h"

namespace quorvex::app {
namespace {

namespace fs = std::filesystem;
using testing::answer_error;
using testing::answer_value;
using testing::TurnEvents;

constexpr const char* kChat = "chat-r";
constexpr const char* kLauncherName = "quorvex-test-host";

std::string file_text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The NUL-separated entries of a /proc file of the process.
std::vector<std::string> proc_entries(int pid, const char* name) {
  const std::string text = file_text(fs::path("/proc") / std::to_string(pid) / name);
  std::vector<std::string> entries;
  std::string current;
  for (char c : text) {
    if (c == '\0') {
      entries.push_back(std::move(current));
      current.clear();
    } else {
      current += c;
    }
  }
  return entries;
}

class RelaunchHost : public testing::HostTurnTest {
 protected:
  void SetUp() override { write_project_file("src/cart.ts", "export const total = 1;\n"); }

  void bind() {
    answer_value(host().call("vantor_chat_lane_bind", Json{{"request", {{"chatId", kChat}, {"folder", folder_}}}}));
    answer_value(host().call("vantor_host_turn_ready", Json{{"request", {{"ready", true}, {"workspaceRoot", folder_}}}}));
  }

  // A turn of two rounds: the model reads the file, then answers. Each turn's message is its own (the
  // turn's number added), so no turn repeats an earlier one's message.
  void turn(const std::string& text, const std::string& reply) {
    provider_.enqueue(testing::tool_calls_reply({{"call_" + std::to_string(turns_), "workspace_read_files",
                                                  {{"paths", {"src/cart.ts"}}}}},
                                                "Reading first."));
    provider_.enqueue(testing::text_reply(reply));
    start(kChat, text + " (" + std::to_string(turns_ + 1) + ")");
    const TurnEvents events = until_seal();
    EXPECT_EQ(events.seal["status"], "turn_complete") << events.seal.dump();
    ++turns_;
  }

  std::string session_token() {
    auto seen = testing::read_peer_session(app_paths().config);
    return seen ? seen->token : std::string();
  }

  // Asks for the restart and waits until the new start is up: its peer server wrote a session of its own.
  void restart_and_wait() {
    const std::string before = session_token();
    ASSERT_FALSE(before.empty());
    const auto answer = host().call("plugin:process|restart");
    ASSERT_TRUE(answer && (*answer)["ok"] == true) << answer_error(answer);
    EXPECT_EQ((*answer)["value"], Json());
    ASSERT_TRUE(testing::eventually([&] {
      const std::string now = session_token();
      return !now.empty() && now != before;
    })) << host().stderr_text();
  }

  int turns_ = 0;
};

TEST_F(RelaunchHost, ARestartStartsTheLauncherAgainOnTheSameHomeWithTheChatAndTheWindowKept) {
  ASSERT_TRUE(testing::wait_for_peer_session(host(), app_paths().config));
  const int pid = host().pid();
  const std::vector<std::string> first_command_line = proc_entries(pid, "cmdline");
  bind();
  turn("What does the cart hold?", "A total of 1.");
  turn("And what is it named?", "It is named total.");
  EXPECT_EQ(stored_thread(kChat)["turns"].size(), 2u);
  // The window split into columns.
  answer_value(host().call("vantor_window_layout_set", Json{{"request", {{"layout", "columns"}}}}));
  const Json columns = answer_value(host().call("vantor_chat_lane_snapshot"))["columns"];
  ASSERT_GE(columns.size(), 2u);

  for (int restart = 1; restart <= 2; ++restart) {
    SCOPED_TRACE("restart " + std::to_string(restart));
    restart_and_wait();
    // The same process runs the launcher's program again, with the arguments it was started with.
    EXPECT_EQ(host().pid(), pid);
    std::error_code error;
    EXPECT_EQ(fs::read_symlink(fs::path("/proc") / std::to_string(pid) / "exe", error).filename(),
              std::string(kLauncherName) + "-app");
    const std::vector<std::string> command_line = proc_entries(pid, "cmdline");
    ASSERT_FALSE(command_line.empty());
    EXPECT_EQ(fs::path(command_line.front()).filename(), kLauncherName);
    EXPECT_EQ(std::vector<std::string>(command_line.begin() + 1, command_line.end()),
              std::vector<std::string>(first_command_line.begin() + 1, first_command_line.end()));
    // Only the launcher adds its marker to the environment the app is started with.
    const std::vector<std::string> environment = proc_entries(pid, "environ");
    EXPECT_NE(std::find(environment.begin(), environment.end(), "QUORVEX_ALLOCATOR_TUNED=1"), environment.end());

    // The window's layout and the chat's binding and turns were kept; the chat goes on.
    const Json restored = answer_value(host().call("vantor_chat_lane_snapshot"));
    EXPECT_EQ(restored["layout"], "columns") << restored.dump();
    EXPECT_EQ(restored["columns"], columns);
    bool bound = false;
    for (const Json& binding : restored["bindings"]) {
      bound = bound || (binding["chatId"] == kChat && binding["main"]["folder"] == folder_);
    }
    EXPECT_TRUE(bound) << restored.dump();
    EXPECT_EQ(stored_thread(kChat)["turns"].size(), static_cast<std::size_t>(turns_));
    bind();
    turn("Is it still 1?", "Yes, still 1.");
    EXPECT_EQ(stored_thread(kChat)["turns"].size(), static_cast<std::size_t>(turns_));
    // The model is asked with the turns before the restart.
    const auto requests = turn_requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_NE(requests.back().body.dump().find("What does the cart hold?"), std::string::npos);
  }
  const auto exit = host().close_and_wait();
  EXPECT_EQ(exit.exit_code, 0) << exit.err;
}

// A start handed a link (the URL handler's start): the link is this start's, handled once; the start
// again after a restart is handed none, so the page is not sent to it a second time.
class RelaunchHostStartedByALink : public RelaunchHost {
 protected:
  testing::TestHostOptions host_options() const override {
    testing::TestHostOptions options = RelaunchHost::host_options();
    options.args = {kLink};
    return options;
  }
  static constexpr const char* kLink = "quorvex://open?thread=chat-r";
};

TEST_F(RelaunchHostStartedByALink, TheStartAgainIsNotHandedTheLinkTheFirstStartHandled) {
  ASSERT_TRUE(testing::wait_for_peer_session(host(), app_paths().config));
  EXPECT_EQ(answer_value(host().call("plugin:deep-link|get_current")), Json::array({kLink}));
  bind();
  turn("What does the cart hold?", "A total of 1.");
  restart_and_wait();
  const std::vector<std::string> command_line = proc_entries(host().pid(), "cmdline");
  ASSERT_FALSE(command_line.empty());
  EXPECT_EQ(fs::path(command_line.front()).filename(), kLauncherName);
  EXPECT_EQ(command_line.size(), 1u);
  const Json current = answer_value(host().call("plugin:deep-link|get_current"));
  EXPECT_TRUE(current.is_null() || current.empty()) << current.dump();
  // The chat goes on after the restart as after any other.
  EXPECT_EQ(stored_thread(kChat)["turns"].size(), 1u);
  bind();
  turn("Is it still 1?", "Yes, still 1.");
  EXPECT_EQ(stored_thread(kChat)["turns"].size(), 2u);
  const auto exit = host().close_and_wait();
  EXPECT_EQ(exit.exit_code, 0) << exit.err;
}

// A host run from a folder of the test's own, so that its launcher can be taken away or spoiled while
// it runs: the launcher copied, the host's program linked (or copied) beside it.
class RelaunchHostOfItsOwnFolder : public RelaunchHost {
 protected:
  RelaunchHostOfItsOwnFolder() {
    const fs::path built = testing::built_program(kLauncherName);
    const fs::path app = fs::path(built.string() + "-app");
    const fs::path linked = folder_of_host_.path() / app.filename();
    std::error_code error;
    fs::create_hard_link(app, linked, error);
    if (error) fs::copy_file(app, linked);
    fs::copy_file(built, launcher());
  }

  // Beside the built programs: a hard link to them stays on their file system.
  static fs::path hosts_base() {
    const fs::path base = testing::built_program(kLauncherName).parent_path() / "relaunch-hosts";
    fs::create_directories(base);
    return base;
  }

  testing::TestHostOptions host_options() const override {
    testing::TestHostOptions options = RelaunchHost::host_options();
    options.program = launcher();
    return options;
  }

  fs::path launcher() const { return folder_of_host_.path() / kLauncherName; }

  testing::TempDir folder_of_host_{hosts_base()};
};

TEST_F(RelaunchHostOfItsOwnFolder, ALauncherThatIsGoneOrCannotRunIsReportedWithItsReason) {
  struct Case {
    const char* what;
    bool removed;              // else replaced by a file the system cannot run
    bool refused;              // the restart call is refused and the app runs on
    std::string reason;
  };
  const std::string cannot_start = "could not start " + launcher().string() + " again: ";
  const std::vector<Case> cases{
      {"gone", true, true, cannot_start + "No such file or directory"},
      {"not a program", false, false, cannot_start + "Exec format error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!fs::exists(launcher())) fs::copy_file(testing::built_program(kLauncherName), launcher());
    start_host_again();
    ASSERT_TRUE(testing::wait_for_peer_session(host(), app_paths().config));
    bind();
    turn("What does the cart hold?", "A total of 1.");

    fs::remove(launcher());
    if (!c.removed) {
      std::ofstream(launcher()) << "not a program\n";
      fs::permissions(launcher(), fs::perms::owner_all);
    }
    const auto answer = host().call("plugin:process|restart");
    if (c.refused) {
      EXPECT_EQ(answer_error(answer), c.reason);
      // The app runs on, and its chat with it.
      turn("And now?", "Still 1.");
      const auto exit = host().close_and_wait();
      EXPECT_EQ(exit.exit_code, 0) << exit.err;
    } else {
      ASSERT_TRUE(answer && (*answer)["ok"] == true) << answer_error(answer);
      const auto exit = host().close_and_wait();
      EXPECT_EQ(exit.exit_code, kRestartFailedExitCode) << exit.err;
      EXPECT_NE(exit.err.find(c.reason), std::string::npos) << exit.err;
    }
    // The next start finds the chat's turns.
    fs::remove(launcher());
    fs::copy_file(testing::built_program(kLauncherName), launcher());
    start_host_again();
    EXPECT_EQ(stored_thread(kChat)["turns"].size(), static_cast<std::size_t>(turns_));
    EXPECT_EQ(host().close_and_wait().exit_code, 0);
  }
}

}  // namespace
}  // namespace quorvex::app
