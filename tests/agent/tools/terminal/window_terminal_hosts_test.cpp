// Each window's sessions in a host of its own, and a window's sessions ended with it.

#include "testing/eventually.h"
#include "agent/core/window_terminal_hosts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "testing/temp_dir.h"

namespace quorvex::tools {
namespace {
namespace fs = std::filesystem;

// The live processes of the process group.
std::vector<int> group_members(int group) {
  std::vector<int> members;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    // A process that ends while its stat file is read fails the read (ESRCH): getline takes that as
    // the end of the file (no member), where a stream-buffer iterator would throw.
    std::ifstream stat(entry.path() / "stat");
    std::string text;
    std::getline(stat, text);
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(text.substr(close + 2));
    std::string state;
    int parent = 0;
    int pgrp = 0;
    fields >> state >> parent >> pgrp;
    if (pgrp == group && state != "Z") members.push_back(std::stoi(name));
  }
  return members;
}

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
  ASSERT_TRUE(eventually([&] { return group_members(groups[0]).size() >= 2; }));

  auto taken = hosts.take_window("main");
  ASSERT_EQ(taken, host);
  stop_every_session(*taken);
  for (int group : groups) {
    EXPECT_TRUE(eventually([&] { return group_members(group).empty(); })) << group;
  }
  EXPECT_TRUE(taken->list_chat_terminal_sessions("").empty());
}

}  // namespace
}  // namespace quorvex::tools
