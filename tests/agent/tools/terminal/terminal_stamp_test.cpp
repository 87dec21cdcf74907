// Refreshing a round's terminal entries from the live sessions of the chat's window.

#include "agent/tools/terminal/terminal_stamp.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "testing/temp_dir.h"

namespace quorvex::tools {
namespace {

TEST(TerminalStampEntry, CopiesOnlyMembersOfTheirType) {
  const struct {
    const char* what;
    Json boundary;
    Json expected;  // the entry after the stamp, from {"exitCode": 7, "pid": 9, "other": 1}
  } cases[] = {
      {"texts",
       Json{{"status", "completed"},
            {"reason", "process_exited"},
            {"cwd", "/w"},
            {"intent", "run_app"},
            {"stdinPolicy", "closed"},
            {"spawnModality", "pty_server"},
            {"runAppBuildStatus", "ready"}},
       Json{{"exitCode", 7},
            {"pid", 9},
            {"other", 1},
            {"terminalStatus", "completed"},
            {"terminalReason", "process_exited"},
            {"cwd", "/w"},
            {"terminalIntent", "run_app"},
            {"stdinPolicy", "closed"},
            {"spawnModality", "pty_server"},
            {"runAppBuildStatus", "ready"}}},
      {"wrong types", Json{{"status", 1}, {"exitCode", 1.5}, {"pid", -1}, {"cwd", nullptr}},
       Json{{"exitCode", 7}, {"pid", 9}, {"other", 1}}},
      {"snake case ids", Json{{"session_id", "desktoppty_a"}, {"exit_code", 2}},
       Json{{"exitCode", 2}, {"pid", 9}, {"other", 1}, {"sessionId", "desktoppty_a"}}},
      {"camel case first", Json{{"sessionId", 5}, {"session_id", "x"}, {"exitCode", "1"}, {"exit_code", 3}},
       Json{{"exitCode", 7}, {"pid", 9}, {"other", 1}}},
      {"any value lists", Json{{"detectedUrls", nullptr}, {"runAppBuildErrors", "x"}},
       Json{
           {"exitCode", 7}, {"pid", 9}, {"other", 1}, {"detectedUrls", nullptr}, {"runAppBuildErrors", "x"}}},
      {"big numbers", Json{{"exitCode", -5}, {"pid", 4294967296ull}},
       Json{{"exitCode", -5}, {"pid", 4294967296ull}, {"other", 1}}},
      {"beyond signed 64", Json{{"exitCode", 18446744073709551615ull}},
       Json{{"exitCode", 7}, {"pid", 9}, {"other", 1}}},
  };
  for (const auto& each : cases) {
    Json entry = {{"exitCode", 7}, {"pid", 9}, {"other", 1}};
    stamp_terminal_entry(entry, each.boundary);
    EXPECT_EQ(entry, each.expected) << each.what;
  }
}

class TerminalStampTest : public ::testing::Test {
 protected:
  // A finished session of chat-1 in the main window's host; its id.
  std::string finished_session(const std::string& command) {
    auto host = hosts_.host_for("main");
    auto started = host->start_terminal_session(
        command, folder_.path(), terminal::TerminalLaunchOptions{.chat_id = "chat-1"}, nullptr, nullptr);
    EXPECT_TRUE(started.ok()) << (started.ok() ? "" : started.error());
    for (int i = 0; i < 800; ++i) {
      if (host->terminal_session_snapshot(started->session_id)->status != "running") break;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return started->session_id;
  }

  testing::TempDir folder_;
  WindowTerminalHosts hosts_;
};

TEST_F(TerminalStampTest, TerminalEntriesTakeTheirSessionsCurrentState) {
  const std::string id = finished_session("printf ok");
  Json document = {
      {"results",
       {{{"wireKind", "terminal"}, {"sessionId", "  " + id + "  "}, {"terminalStatus", "running"}},
        {{"wireKind", "terminal"}, {"sanitizedCommand", " printf ok "}, {"command", "other"}},
        {{"wireKind", "terminal_control"}, {"sessionId", id}},
        {{"wireKind", "inspect"}, {"sessionId", id}},
        {{"wireKind", "terminal"}, {"sessionId", "desktoppty_gone"}},
        {{"wireKind", "terminal"}, {"command", "never ran"}}}}};
  stamp_native_terminal_state(hosts_, std::string("main"), " chat-1 ", document);
  const Json& results = document["results"];
  EXPECT_EQ(results[0]["sessionId"], id);
  EXPECT_EQ(results[0]["terminalStatus"], "completed");
  EXPECT_EQ(results[0]["exitCode"], 0);
  EXPECT_EQ(results[1]["sessionId"], id);  // found by its command within the chat
  EXPECT_EQ(results[1]["terminalStatus"], "completed");
  EXPECT_EQ(results[2], (Json{{"wireKind", "terminal_control"}, {"sessionId", id}}));
  EXPECT_EQ(results[3], (Json{{"wireKind", "inspect"}, {"sessionId", id}}));
  EXPECT_EQ(results[4], (Json{{"wireKind", "terminal"}, {"sessionId", "desktoppty_gone"}}));
  EXPECT_EQ(results[5], (Json{{"wireKind", "terminal"}, {"command", "never ran"}}));
}

TEST_F(TerminalStampTest, NothingChangesWithoutAWindowAChatOrAResultsList) {
  const std::string id = finished_session("printf ok");
  const Json document = {{"results", {{{"wireKind", "terminal"}, {"sessionId", id}}}}};
  const struct {
    std::optional<std::string> label;
    std::string chat;
  } cases[] = {{std::nullopt, "chat-1"},
               {std::string(" "), "chat-1"},
               {std::string("main"), "  "},
               {std::string("other"), "chat-1"}};
  for (const auto& each : cases) {
    Json stamped = document;
    stamp_native_terminal_state(hosts_, each.label, each.chat, stamped);
    EXPECT_EQ(stamped, document) << each.label.value_or("<none>") << "/" << each.chat;
  }
  Json not_a_list = {{"results", {{"wireKind", "terminal"}}}};
  const Json before = not_a_list;
  stamp_native_terminal_state(hosts_, std::string("main"), "chat-1", not_a_list);
  EXPECT_EQ(not_a_list, before);
}

}  // namespace
}  // namespace quorvex::tools
