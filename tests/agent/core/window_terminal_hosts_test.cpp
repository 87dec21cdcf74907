// Each window's sessions in a host of its own, and a window's sessions ended with it.

#include "agent/core/window_terminal_hosts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "testing/eventually.h"
#include "testing/process_files.h"
#include "testing/temp_dir.h"

namespace quorvex::tools {
namespace {
namespace fs = std::filesystem;

using testing::eventually;

TEST(WindowTerminalHosts, EachWindowHasItsOwnHost) {
  WindowTerminalHosts hosts;
  EXPECT_EQ(hosts.find("main"), nullptr);
  auto main = hosts.host_for("main");
  EXPECT_EQ(hosts.host_for("main"), main);
  EXPECT_EQ(hosts.find("main"), main);
  auto other = hosts.host_for("workspace-2");
  EXPECT_NE(other, main);
  EXPECT_EQ(hosts.take_window("main"), main);
  EXPECT_EQ(hosts.find("main"), nullptr);
  EXPECT_EQ(hosts.take_window("main"), nullptr);
  EXPECT_EQ(hosts.take_all(), std::vector<std::shared_ptr<terminal::TerminalHost>>{other});
  EXPECT_EQ(hosts.find("workspace-2"), nullptr);
}

TEST(WindowTerminalHosts, AWindowsSessionsEndWithItsWholeProcessGroups) {
  testing::TempDir folder;
  WindowTerminalHosts hosts;
  auto host = hosts.host_for("main");
  std::vector<int> groups;
  for (const char* command : {"sleep 300 & sleep 301", "python3 -c 'import time; time.sleep(300)'"}) {
    auto started = host->start_terminal_session(command, folder.path(), {}, nullptr, nullptr);
    ASSERT_TRUE(started.ok()) << started.error();
    auto session = host->find_session(started->session_id);
    ASSERT_TRUE(session && session->pid());
    groups.push_back(static_cast<int>(*session->pid()));
  }
  ASSERT_TRUE(eventually([&] { return testing::process_group_members(groups[0]).size() >= 2; }));

  auto taken = hosts.take_window("main");
  ASSERT_EQ(taken, host);
  stop_every_session(*taken);
  for (int group : groups) {
    EXPECT_TRUE(eventually([&] { return testing::process_group_members(group).empty(); })) << group;
  }
  EXPECT_TRUE(taken->list_chat_terminal_sessions("").empty());
}

}  // namespace
}  // namespace quorvex::tools
