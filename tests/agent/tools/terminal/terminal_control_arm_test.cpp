// Terminal control through the dispatcher on real sessions of a window's terminal host: the chat's
// live sessions chosen by id, board slot or as the only one; input written and the boundary that
// follows it; sessions stopped; and the refusals, each with the live sessions listed.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "agent/core/tool_result.h"
#include "agent/dispatch/dispatch_round_fixture.h"

namespace quorvex::tools {
namespace {

using dispatch::testing::call;

class TerminalControlArmTest : public dispatch::testing::DispatchRoundTest {
 protected:
  void SetUp() override { folder_ = bind_chat("chat-1"); }

  // A session of the chat in its folder, as the agent's terminal runs start them (or, with the app's origin,
  // as the app starts its own repairs and checks).
  std::string start(const std::string& command, const std::string& chat = "chat-1",
                    terminal::SessionOrigin origin = terminal::SessionOrigin::agent) {
    terminal::TerminalLaunchOptions options;
    options.chat_id = chat;
    options.origin = origin;
    options.use_pty = true;
    options.stdin_open = true;
    auto started = window_terminals()->start_terminal_session(command, folder_, options, {}, {});
    EXPECT_TRUE(started.ok()) << (started.ok() ? "" : started.error());
    if (!started.ok()) return "";
    commands_[started->session_id] = command;
    return started->session_id;
  }

  // Waits (bounded) until the session reports the status.
  void await_status(const std::string& session, const std::string& status) {
    for (int i = 0; i < 500; ++i) {
      auto snapshot = window_terminals()->terminal_session_snapshot(session);
      if (snapshot && snapshot->status == status) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    FAIL() << session << " never reached " << status;
  }

  // The "Live:" listing of the given sessions, in the order of their ids.
  std::string listing(std::vector<std::string> sessions) {
    std::sort(sessions.begin(), sessions.end());
    std::string text = "Live:";
    for (std::size_t i = 0; i < sessions.size(); ++i) {
      text += "\nslot " + std::to_string(i + 1) + " running `" + commands_[sessions[i]] + "`";
    }
    return text;
  }

  tools::ToolRoundOutput control(const std::string& name, Json arguments, dispatch::testing::RoundSetup setup = {}) {
    tracker_ = {};  // every call of a test stands alone
    return run_round({call("t1", name, std::move(arguments))}, std::move(setup));
  }

  std::filesystem::path folder_;
  std::map<std::string, std::string> commands_;  // session id -> command
};

TEST_F(TerminalControlArmTest, RefusalsNameWhatIsLive) {
  EXPECT_EQ(control("terminal_send", Json::object()).results[0].body["error"], "No live terminal session.");
  const std::string other_chat = start("sleep 300", "chat-2");
  const std::string repair = start("sleep 300 # dependency-store-repair", "chat-1", terminal::SessionOrigin::app);
  EXPECT_EQ(control("terminal_stop", Json::object()).results[0].body["error"], "No live terminal session.");

  const std::string one = start("sleep 301");
  const std::string two = start("sleep 302");
  const std::string live = listing({one, two});
  struct Case {
    Json arguments;
    std::string error;
  };
  const Case cases[] = {
      {Json::object(), "2 sessions are live. Pass a board slot.\n" + live},
      {{{"session_id", "slot 3"}}, "Board slot 3 is empty.\n" + live},
      {{{"sessionId", 3}}, "Board slot 3 is empty.\n" + live},
      {{{"session_id", "SLOT 2"}}, "No live session matched `SLOT 2`.\n" + live},
      {{{"session_id", " -2 "}}, "No live session matched `-2`.\n" + live},
      {{{"session_id", "0"}}, "No live session matched `0`.\n" + live},
      {{{"session_id", "256"}}, "No live session matched `256`.\n" + live},
      {{{"session_id", other_chat}}, "No live session matched `" + other_chat + "`.\n" + live},
      {{{"session_id", repair}}, "No live session matched `" + repair + "`.\n" + live},
  };
  for (const Case& c : cases) {
    for (const char* name : {"terminal_send", "terminal.stop"}) {
      const auto out = control(name, c.arguments);
      ASSERT_EQ(out.results.size(), 1u);
      const std::string verb = std::string(name) == "terminal.stop" ? "stop" : "send";
      EXPECT_EQ(tools::tool_result_json(out.results[0]), (Json{{"id", "t1"},
                                                               {"name", name},
                                                               {"transportToolCallId", "transport-t1"},
                                                               {"emittedArguments", c.arguments},
                                                               {"wireKind", "terminal_control"},
                                                               {"terminalVerb", verb},
                                                               {"error", c.error}}))
          << c.arguments.dump();
      EXPECT_EQ(out.receipts[0].status, "error");
      EXPECT_EQ(out.receipts[0].label, "Terminal failed");
      EXPECT_EQ(out.receipts[0].error, c.error);
      EXPECT_EQ(out.receipts[0].wire_kind, "terminal_control");
    }
  }
  // Nothing was stopped on the way.
  EXPECT_EQ(window_terminals()->list_chat_terminal_sessions("").size(), 4u);
}

TEST_F(TerminalControlArmTest, WithoutAWindowThereIsNoTerminal) {
  start("sleep 300");
  for (const char* name : {"terminal_send", "terminal_stop"}) {
    const auto out = control(name, Json::object(), {.window_label = ""});
    EXPECT_EQ(out.results[0].body["error"], "No native terminal core for this window.") << name;
    EXPECT_EQ(out.receipts[0].label, "Terminal failed") << name;
  }
}

TEST_F(TerminalControlArmTest, InputReachesTheOnlyLiveSessionAndItsBoundaryIsTheAnswer) {
  const std::string command =
      "stty -icanon; printf 'key? '; c=$(dd bs=1 count=1 2>/dev/null); printf 'got [%s]\\n' \"$c\"";
  const std::string session = start(command);
  await_status(session, "blocked_for_input");
  // With one live session an id nobody has still names it; the trailing line break is not sent.
  const Json arguments{{"session_id", "desktoppty_nobody"}, {"input", " y\n"}};
  const auto out = control("terminal.send", arguments);
  ASSERT_EQ(out.results.size(), 1u);
  const Json result = tools::tool_result_json(out.results[0]);
  EXPECT_EQ(result["wireKind"], "terminal_control") << result.dump();
  EXPECT_EQ(result["terminalVerb"], "send");
  EXPECT_EQ(result["sessionId"], session);
  EXPECT_EQ(result["terminalStatus"], "completed");
  EXPECT_EQ(result["command"], command);
  EXPECT_EQ(result["emittedArguments"], arguments);
  const std::string receipt_text = result["receiptText"].get<std::string>();
  EXPECT_EQ(receipt_text.rfind("Terminal Command Receipt", 0), 0u) << receipt_text;
  EXPECT_NE(receipt_text.find("got [y]"), std::string::npos) << receipt_text;

  const Json receipt = tools::tool_receipt_json(out.receipts[0]);
  EXPECT_EQ(receipt["status"], "done");
  EXPECT_EQ(receipt["label"], "Terminal");
  EXPECT_EQ(receipt["result"], "sent");
  EXPECT_EQ(receipt["args"], arguments);
  EXPECT_EQ(receipt["observation"], (Json{{"kind", "terminal.send"},
                                          {"sessionId", session},
                                          {"terminalStatus", "completed"},
                                          {"command", command}}));
  EXPECT_EQ(receipt["metadata"], (Json{{"workspaceRuntime", true}, {"wireKind", "terminal_control"}}));
  EXPECT_EQ(receipt["wireKind"], "terminal_control");
  EXPECT_FALSE(receipt.contains("error"));
}

TEST_F(TerminalControlArmTest, StopsTheSessionASlotOrAnIdNames) {
  const std::string one = start("sleep 301");
  const std::string two = start("sleep 302");
  std::vector<std::string> ids{one, two};
  std::sort(ids.begin(), ids.end());

  // Slot 2 (as a number) is the second in id order.
  const auto by_slot = control("terminal.stop", {{"session_id", 2}});
  ASSERT_EQ(by_slot.results.size(), 1u);
  const Json result = tools::tool_result_json(by_slot.results[0]);
  EXPECT_EQ(result["terminalVerb"], "stop") << result.dump();
  EXPECT_EQ(result["sessionId"], ids[1]);
  EXPECT_EQ(result["terminalStatus"], "stopped");
  EXPECT_EQ(result["command"], commands_[ids[1]]);
  EXPECT_FALSE(result.contains("receiptText"));
  EXPECT_EQ(by_slot.receipts[0].result, "stopped");
  EXPECT_EQ(by_slot.receipts[0].label, "Terminal");
  EXPECT_EQ(by_slot.receipts[0].observation["kind"], "terminal.stop");
  EXPECT_FALSE(window_terminals()->find_session(ids[1]));  // out of the table at once

  // An exact id wins; the last one then goes too.
  const auto by_id = control("terminal_stop", {{"sessionId", " " + ids[0] + " "}});
  EXPECT_EQ(by_id.results[0].body["sessionId"], ids[0]);
  EXPECT_EQ(by_id.results[0].body["terminalStatus"], "stopped");
  EXPECT_EQ(control("terminal_stop", Json::object()).results[0].body["error"], "No live terminal session.");
}

TEST_F(TerminalControlArmTest, FinishedSessionsAreNeitherListedNorKept) {
  const std::string done = start("true");
  await_status(done, "completed");
  ASSERT_TRUE(window_terminals()->find_session(done));
  EXPECT_EQ(control("terminal_send", {{"input", "x"}}).results[0].body["error"], "No live terminal session.");
  EXPECT_FALSE(window_terminals()->find_session(done));
}

}  // namespace
}  // namespace quorvex::tools
