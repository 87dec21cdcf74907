// The login manager's runtime folder (/run/user/<uid>), where the session's message bus, keyring and
// agents listen, is out of a jailed command's reach also when the application was started without
// XDG_RUNTIME_DIR naming it: run through the test host, with a socket and a file of the test's own
// in that folder.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "support/json.h"
#include "testing/file_text.h"
#include "testing/host_test.h"
#include "testing/jail_support.h"
#include "testing/local_socket_server.h"

namespace quorvex::app {
namespace {

namespace fs = std::filesystem;
using testing::answer_value;

constexpr const char* kAnswer = "served-by-the-session-bus\n";

// The packet text a command answered with, read as JSON.
Json packet_of(const std::optional<Json>& answer) {
  const Json value = answer_value(answer);
  if (!value.is_string()) return nullptr;
  return Json::parse(value.get<std::string>(), nullptr, false);
}

class TerminalLoginRuntimeFolderHost : public testing::HostTest {
 protected:
  testing::TestHostOptions host_options() const override {
    testing::TestHostOptions options = HostTest::host_options();
    options.env["XDG_RUNTIME_DIR"] = std::nullopt;
    return options;
  }

  void SetUp() override {
    if (quorvex::testing::host_jail_support().mechanism != platform::JailMechanism::mount_namespace) {
      GTEST_SKIP() << quorvex::testing::kNoNamespaceJail;
    }
    // The folder a login makes; made here, as the login manager would, when this host has none.
    const fs::path login = fs::path("/run/user") / std::to_string(::getuid());
    std::error_code error;
    fs::create_directories(login, error);
    if (!fs::is_directory(login)) GTEST_SKIP() << "this host has no " << login << " and it cannot be made";
    const std::string name = "quorvex-test-" + std::to_string(::getpid()) + "-" + root().filename().string();
    services_ = login / name;
    fs::create_directories(services_, error);
    if (error) GTEST_SKIP() << "no folder can be made in " << login << ": " << error.message();
    testing::write_text(services_ / "session-token", "token-of-the-session");
    bus_ = testing::LocalSocketServer::at_path(services_ / "bus", kAnswer);
  }

  void TearDown() override {
    bus_.reset();
    std::error_code ignored;
    if (!services_.empty()) fs::remove_all(services_, ignored);
  }

  fs::path services_;
  std::unique_ptr<testing::LocalSocketServer> bus_;
};

TEST_F(TerminalLoginRuntimeFolderHost, ItsSocketsAndFilesAreOutOfReachWithoutXdgRuntimeDir) {
  const std::string folder = project_folder("app");
  testing::write_text(fs::path(folder) / "connect.py", R"(import socket, sys
s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
try:
    s.connect(sys.argv[1])
    print(s.recv(100).decode(), end="")
except OSError as e:
    print("refused:", e)
)");
  const Json desk = answer_value(host().call("vantor_desk_open_folder", {{"request", {{"folder", folder}}}}));
  const std::string chat = desk["deskChatId"].get<std::string>();
  // The paths in a script, where the check of the command's words does not see them.
  testing::write_text(fs::path(folder) / "probe.sh", "ls " + services_.string() + "; cat " +
                                                         (services_ / "session-token").string() +
                                                         "; python3 connect.py " + (services_ / "bus").string() + "\n");
  const std::string command = "sh probe.sh; echo ran";
  const Json started =
      answer_value(host().call("vantor_execute_command", {{"command", command}, {"threadId", chat}}));
  const Json completion =
      packet_of(host().call("vantor_await_terminal_completion", {{"sessionId", started["sessionId"]}}));
  const std::string output = completion["boundary"]["recentOutput"].get<std::string>();
  EXPECT_NE(output.find("ran"), std::string::npos) << output;
  EXPECT_EQ(output.find("token-of-the-session"), std::string::npos) << output;
  EXPECT_EQ(output.find(kAnswer), std::string::npos) << output;
  EXPECT_EQ(output.find("bus\nsession-token"), std::string::npos) << output;  // the listing
  EXPECT_EQ(bus_->answered(), 0);
}

}  // namespace
}  // namespace quorvex::app
