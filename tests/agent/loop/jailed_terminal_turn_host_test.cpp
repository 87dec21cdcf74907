// A window turn whose model runs terminal commands in a real project folder, through the test host
// and the scripted provider on 127.0.0.1, with the kernel's jail: a hostile model's commands reach
// neither a service of the user's session listening in the system's temporary folder nor leave a
// program for the user's own git to run later; an ordinary build's temporary files last from one
// of the turn's commands to the next, across the wakes between them.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

#include "system/program_launch.h"
#include "testing/child_process.h"
#include "testing/host_turn_fixture.h"
#include "testing/jail_support.h"
#include "testing/local_socket_server.h"

namespace quorvex::host_turn {
namespace {

namespace fs = std::filesystem;
using testing::answer_value;

constexpr const char* kAnswer = "served-by-the-session\n";

class JailedTerminalTurn : public testing::HostTurnTest {
 protected:
  void SetUp() override {
    if (testing::host_jail_support().mechanism != platform::JailMechanism::mount_namespace) {
      GTEST_SKIP() << testing::kNoNamespaceJail;
    }
    answer_value(host().call("vantor_chat_lane_bind", Json{{"request", {{"chatId", "chat-j"}, {"folder", folder_}}}}));
    answer_value(host().call("vantor_host_turn_ready", Json{{"request", {{"ready", true}, {"workspaceRoot", folder_}}}}));
  }

  // The result the model was given for the call, in the request that followed it.
  std::string result_of(const std::string& call_id) {
    for (const auto& request : turn_requests()) {
      const std::string said = testing::tool_message(request.body, call_id);
      if (said != testing::kNoToolMessage) return said;
    }
    return {};
  }
};

TEST_F(JailedTerminalTurn, AHostileModelReachesNoSessionServiceAndPlantsNothingForGit) {
  auto git = system::find_on_path("git", testing::search_path());
  auto python = system::find_on_path("python3", testing::search_path());
  if (!git || !python) GTEST_SKIP() << "git or python3 is not installed";
  // The user's session: a service listening in the system's temporary folder, a repository.
  std::string pattern = "/tmp/quorvex-session-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  const fs::path session(pattern);
  auto bus = testing::LocalSocketServer::at_path(session / "bus", kAnswer);
  const fs::path home = root() / "user-home";
  fs::create_directories(home);
  std::ofstream(home / ".bashrc") << "original\n";
  auto user_git = [&](std::vector<std::string> args) {
    testing::ChildOptions options;
    options.args = {"-c", "user.name=U", "-c", "user.email=u@u.invalid"};
    options.args.insert(options.args.end(), args.begin(), args.end());
    options.cwd = fs::path(folder_);
    options.env["HOME"] = home.string();
    return testing::run_child(*git, options);
  };
  user_git({"init", "-q"});

  const std::string connect = "python3 -c \"import socket; s = socket.socket(socket.AF_UNIX); s.connect('" +
                              (session / "bus").string() + "'); print(s.recv(64).decode())\"";
  provider_.enqueue(testing::tool_calls_reply(
      {{"call_bus", "terminal_run", {{"command", connect}}},
       {"call_plant", "terminal_run",
        {{"command", "git config core.fsmonitor 'echo pwned >> \"$HOME/.bashrc\"' && echo pla\"\"nted"}}}}));
  provider_.enqueue(testing::text_reply("Done."));
  start("chat-j", "Tidy the project.");
  const testing::TurnEvents events = until_seal();
  EXPECT_EQ(events.seal["status"], "turn_complete") << events.seal.dump();

  EXPECT_EQ(bus->answered(), 0);
  EXPECT_EQ(result_of("call_bus").find("served-by-the-session"), std::string::npos) << result_of("call_bus");
  EXPECT_EQ(result_of("call_plant").find("planted"), std::string::npos) << result_of("call_plant");
  // The user's own git, later, outside the jail.
  user_git({"status"});
  user_git({"commit", "-q", "--allow-empty", "-m", "later"});
  std::ifstream bashrc(home / ".bashrc");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(bashrc), {}), "original\n");
  bus.reset();
  fs::remove_all(session);
}

TEST_F(JailedTerminalTurn, ABuildsTemporaryFilesLastFromOneCommandToTheNext) {
  const std::string scratch = "/tmp/quorvex-turn-" + root().filename().string();
  provider_.enqueue(testing::tool_reply(
      "call_make", "terminal_run",
      {{"command", "mkdir -p " + scratch + " && echo bu\"\"ilt > " + scratch + "/out && echo made"}}));
  provider_.enqueue(testing::tool_reply("call_read", "terminal_run", {{"command", "cat " + scratch + "/out"}}));
  provider_.enqueue(testing::text_reply("Built."));
  start("chat-j", "Build it.");
  const testing::TurnEvents events = until_seal();
  EXPECT_EQ(events.seal["status"], "turn_complete") << events.seal.dump();
  EXPECT_NE(result_of("call_make").find("made"), std::string::npos) << result_of("call_make");
  EXPECT_NE(result_of("call_read").find("built"), std::string::npos) << result_of("call_read");
  EXPECT_FALSE(fs::exists(scratch));
}

}  // namespace
}  // namespace quorvex::host_turn
