// Refreshing a round's terminal entries from the live sessions of the chat's window.

#include "agent/chat_terminal/sessions/terminal_stamp.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "agent/core/result_outcome.h"
#include "agent/core/tool_result.h"
#include "agent/tools/shared/terminal_results/terminal_result_readers.h"
#include "agent/tools/terminal/result_checks.h"
#include "agent/tools/terminal/terminal_tool_result.h"
#include "records/record_json.h"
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
    entry.update(records::to_json_value(terminal_stamp_of(each.event)));
    EXPECT_EQ(entry.dump(), each.expected.dump()) << each.what;
  }
}

// The JSON object of the result read from `object`: what a result left alone still writes.
Json as_read(Json object) { return tool_result_json(tool_result_from_json(std::move(object))); }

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
  std::vector<ToolResult> results = tool_results_from_json({
      {{"wireKind", "terminal"}, {"sessionId", "  " + id + "  "}, {"terminalStatus", "running"}},
      {{"wireKind", "terminal"}, {"sanitizedCommand", " printf ok "}, {"command", "other"}},
      {{"wireKind", "terminal_control"}, {"sessionId", id}},
      {{"wireKind", "inspect"}, {"sessionId", id}},
      {{"wireKind", "terminal"}, {"sessionId", "desktoppty_gone"}},
      {{"wireKind", "terminal"}, {"command", "never ran"}}});
  stamp_native_terminal_state(hosts_, std::string("main"), " chat-1 ", results);
  EXPECT_EQ(results[0].body["sessionId"], id);
  EXPECT_EQ(results[0].body["terminalStatus"], "completed");
  EXPECT_EQ(results[0].body["exitCode"], 0);
  EXPECT_EQ(results[1].body["sessionId"], id);  // found by its command within the chat
  EXPECT_EQ(results[1].body["terminalStatus"], "completed");
  EXPECT_EQ(tool_result_json(results[2]), as_read({{"wireKind", "terminal_control"}, {"sessionId", id}}));
  EXPECT_EQ(tool_result_json(results[3]), as_read({{"wireKind", "inspect"}, {"sessionId", id}}));
  EXPECT_EQ(tool_result_json(results[4]), as_read({{"wireKind", "terminal"}, {"sessionId", "desktoppty_gone"}}));
  EXPECT_EQ(tool_result_json(results[5]), as_read({{"wireKind", "terminal"}, {"command", "never ran"}}));
}

// A run the round stamps is read as its session now is, not as the run answered when it left its arm:
// the server it reported running has ended, so it is no longer the round's running address. It keeps a
// typed answer, read of what its members now say, as the same members read in from JSON give it.
TEST_F(TerminalStampTest, AStampedRunIsReadAsItsSessionNowIs) {
  const std::string id = finished_session("printf ok");
  TerminalToolResult record;
  record.id = "call_1";
  record.name = "terminal.run";
  record.wire_kind = "terminal";
  record.command = "printf ok";
  record.terminal_status = "running";
  record.session_id = id;
  record.detected_urls = {"http://127.0.0.1:5173/"};
  std::vector<ToolResult> results{terminal_run_result({"call_1", "terminal.run", "call_1", Json::object()}, record)};
  ASSERT_EQ(running_terminal_url(results), "http://127.0.0.1:5173/");
  stamp_native_terminal_state(hosts_, std::string("main"), "chat-1", results);
  EXPECT_EQ(results[0].body["terminalStatus"], "completed");
  EXPECT_EQ(running_terminal_url(results), "");
  const TerminalResultFacts* facts = results[0].answer_as<TerminalResultFacts>();
  ASSERT_NE(facts, nullptr);
  EXPECT_EQ(facts->terminal_status, std::optional<std::string>("completed"));
  EXPECT_EQ(results[0].answer_as<TerminalToolResult>(), nullptr);  // no longer what the run answered
  const ToolResult read_in = tool_result_from_json(tool_result_json(results[0]));
  EXPECT_EQ(*facts, *read_in.answer_as<TerminalResultFacts>());
  EXPECT_EQ(*results[0].answer_as<ChangeSummaryFacts>(), *read_in.answer_as<ChangeSummaryFacts>());
  EXPECT_EQ(*results[0].answer_as<ResultOutcome>(), *read_in.answer_as<ResultOutcome>());
  EXPECT_EQ(tool_result_rejected(results[0]), tool_result_rejected(read_in));
}

TEST_F(TerminalStampTest, NothingChangesWithoutAWindowAChatOrAnEntryObject) {
  const std::string id = finished_session("printf ok");
  const std::vector<ToolResult> document = tool_results_from_json({{{"wireKind", "terminal"}, {"sessionId", id}}});
  const struct {
    std::optional<std::string> label;
    std::string chat;
  } cases[] = {{std::nullopt, "chat-1"},
               {std::string(" "), "chat-1"},
               {std::string("main"), "  "},
               {std::string("other"), "chat-1"}};
  for (const auto& each : cases) {
    std::vector<ToolResult> stamped = document;
    stamp_native_terminal_state(hosts_, each.label, each.chat, stamped);
    EXPECT_EQ(tool_results_json(stamped), tool_results_json(document))
        << each.label.value_or("<none>") << "/" << each.chat;
  }
  // Terminal results whose own members are not an object.
  std::vector<ToolResult> no_objects(2);
  for (ToolResult& result : no_objects) result.wire_kind = "terminal";
  no_objects[0].body = Json{"sessionId", id};
  no_objects[1].body = Json("terminal");
  const std::vector<ToolResult> before = no_objects;
  stamp_native_terminal_state(hosts_, std::string("main"), "chat-1", no_objects);
  EXPECT_EQ(no_objects, before);
}

// The turn stamps only the runs that started: a refused run has no session of its own (the chat's
// earlier session of the same command is another run's), and a failed one keeps what it answered. Without
// that choice every terminal entry is stamped, the refused one with the other run's session.
TEST_F(TerminalStampTest, OnlyTheRunsTheTurnChoosesAreStamped) {
  const std::string id = finished_session("printf ok");
  auto round = [&] {
    return tool_results_from_json({
        {{"id", "live"}, {"wireKind", "terminal"}, {"sessionId", id}, {"terminalStatus", "running"}},
        {{"id", "refused"}, {"wireKind", "terminal"}, {"command", "printf ok"},
         {"error", "Shell path escapes the bound folders: `../ok`"}, {"terminalStatus", "failed"}},
        {{"id", "failed"}, {"wireKind", "terminal"}, {"sessionId", id}, {"exitCode", 2}}});
  };
  const std::vector<ToolResult> answered = round();
  const StampedRuns started = [](const ToolResult& result) { return !tool_result_rejected(result); };
  std::vector<ToolResult> chosen = round();
  stamp_native_terminal_state(hosts_, std::string("main"), "chat-1", chosen, started);
  EXPECT_EQ(chosen[0].body["terminalStatus"], "completed");
  EXPECT_EQ(chosen[0].body["sessionId"], id);
  EXPECT_EQ(tool_result_json(chosen[1]), tool_result_json(answered[1]));
  EXPECT_EQ(tool_result_json(chosen[2]), tool_result_json(answered[2]));

  std::vector<ToolResult> every = round();
  stamp_native_terminal_state(hosts_, std::string("main"), "chat-1", every);
  EXPECT_EQ(every[1].body["sessionId"], id);
  EXPECT_EQ(every[1].body["terminalStatus"], "completed");
}

}  // namespace
}  // namespace quorvex::tools
