// The phone's file commands end to end: the test host enables Remote Control against the test
// broker on 127.0.0.1, a project is open in its window, and the broker plays the phone.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "testing/file_text.h"
#include "testing/host_test.h"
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

}  // namespace
}  // namespace quorvex::gateway::remote
