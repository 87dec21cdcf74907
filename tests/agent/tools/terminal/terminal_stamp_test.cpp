// Refreshing a round's terminal entries from the live sessions of the chat's window.

#include "agent/tools/terminal/terminal_stamp.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "testing/temp_dir.h"

namespace quorvex::tools {
namespace {

TEST(TerminalStampEntry, WritesTheRunResultsMembersOverTheEntrys) {
  TerminalEvent running;
  running.status = "ready_background";
  running.reason = "app_url_detected";
  running.command = "npm run dev";
  running.cwd = "/w";
  running.session_id = "desktoppty_a";
  running.intent = "run_app";
  running.detected_urls = {"http://127.0.0.1:5173/"};
  running.run_app_build_status = "failed";
  running.run_app_build_errors = {{"parse_error", "src/a.ts", 3}};
  running.stdin_policy = "closed";
  running.spawn_modality = "pty_server";
  running.pid = 4242;
  TerminalEvent ended;
  ended.exit_code = -5;
  const Json untouched = {{"exitCode", 7}, {"pid", 9}, {"other", 1}};
  const struct {
    const char* what;
    TerminalEvent event;
    Json expected;  // the entry after the stamp
  } cases[] = {
      {"a live session: no exit code yet",
       running,
       Json{{"exitCode", 7},
            {"pid", 4242},
            {"other", 1},
            {"terminalStatus", "ready_background"},
            {"terminalReason", "app_url_detected"},
            {"cwd", "/w"},
            {"sessionId", "desktoppty_a"},
            {"detectedUrls", {"http://127.0.0.1:5173/"}},
            {"runAppBuildErrors", Json::array({Json{{"kind", "parse_error"}, {"path", "src/a.ts"}, {"line", 3}}})},
            {"stdinPolicy", "closed"},
            {"spawnModality", "pty_server"},
            {"runAppBuildStatus", "failed"},
            {"terminalIntent", "run_app"}}},
      {"an ended session without a pid: empty texts and lists are written too",
       ended,
       Json{{"exitCode", -5},
            {"pid", 9},
            {"other", 1},
            {"terminalStatus", ""},
            {"terminalReason", ""},
            {"cwd", ""},
            {"sessionId", ""},
            {"detectedUrls", Json::array()},
            {"runAppBuildErrors", Json::array()},
            {"stdinPolicy", ""},
            {"spawnModality", ""},
            {"runAppBuildStatus", ""},
            {"terminalIntent", ""}}},
  };
  for (const auto& each : cases) {
    Json entry = untouched;
    stamp_terminal_entry(entry, each.event);
    EXPECT_EQ(entry.dump(), each.expected.dump()) << each.what;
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
  std::vector<Json> results = {
      {{"wireKind", "terminal"}, {"sessionId", "  " + id + "  "}, {"terminalStatus", "running"}},
      {{"wireKind", "terminal"}, {"sanitizedCommand", " printf ok "}, {"command", "other"}},
      {{"wireKind", "terminal_control"}, {"sessionId", id}},
      {{"wireKind", "inspect"}, {"sessionId", id}},
      {{"wireKind", "terminal"}, {"sessionId", "desktoppty_gone"}},
      {{"wireKind", "terminal"}, {"command", "never ran"}}};
  stamp_native_terminal_state(hosts_, std::string("main"), " chat-1 ", results);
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

TEST_F(TerminalStampTest, NothingChangesWithoutAWindowAChatOrAnEntryObject) {
  const std::string id = finished_session("printf ok");
  const std::vector<Json> document = {{{"wireKind", "terminal"}, {"sessionId", id}}};
  const struct {
    std::optional<std::string> label;
    std::string chat;
  } cases[] = {{std::nullopt, "chat-1"},
               {std::string(" "), "chat-1"},
               {std::string("main"), "  "},
               {std::string("other"), "chat-1"}};
  for (const auto& each : cases) {
    std::vector<Json> stamped = document;
    stamp_native_terminal_state(hosts_, each.label, each.chat, stamped);
    EXPECT_EQ(stamped, document) << each.label.value_or("<none>") << "/" << each.chat;
  }
  std::vector<Json> no_objects = {Json{"wireKind", "terminal"}, Json("terminal")};
  const std::vector<Json> before = no_objects;
  stamp_native_terminal_state(hosts_, std::string("main"), "chat-1", no_objects);
  EXPECT_EQ(no_objects, before);
}

}  // namespace
}  // namespace quorvex::tools
