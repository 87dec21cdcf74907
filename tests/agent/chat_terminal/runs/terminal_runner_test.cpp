// The runner adapter on real sessions of a real terminal host: a finishing command settles with
// its completion, an app settles at its first boundary, input is answered with the boundary that
// follows it, a quiet run is stopped only when it may be, and a caller's stop ends the run.

#include "agent/chat_terminal/runs/terminal_runner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "runtime/run_task.h"
#include "testing/ended_process.h"
#include "testing/kept_events.h"
#include "testing/temp_dir.h"

namespace quorvex::tools {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

using quorvex::testing::KeptEvents;  // keeps the events the runs send

class TerminalRunnerTest : public ::testing::Test {
 protected:
  TerminalTarget target(bool with_window) {
    return {with_window ? std::optional<std::string>("main") : std::nullopt, "chat-1", host_, events_};
  }
  Result<TerminalRunOutcome> run(TerminalTarget target, const std::string& command) {
    return runtime::testing::run_task<Result<TerminalRunOutcome>>(
        runtime_,
        [&]() { return emit_terminal_events(runtime_, target, command, folder_.path().string(), {}); },
        seconds(30));
  }

  testing::TempDir folder_;
  runtime::Runtime runtime_;
  std::shared_ptr<terminal::TerminalHost> host_ = std::make_shared<terminal::TerminalHost>();
  std::shared_ptr<KeptEvents> events_ = std::make_shared<KeptEvents>();
};

TEST_F(TerminalRunnerTest, AFinishingCommandSettlesWithItsCompletionAndTellsTheWindows) {
  auto outcome = run(target(true), "printf 'one\\ntwo\\n'; exit 3");
  ASSERT_TRUE(outcome.ok()) << outcome.error();
  EXPECT_EQ(outcome->event.status, "failed");
  EXPECT_EQ(outcome->event.exit_code, 3);
  EXPECT_NE(outcome->event.recent_output.find("two"), std::string::npos);
  EXPECT_FALSE(outcome->idle_stop_notice);
  // The completion reached the windows with the same session id.
  bool completion_sent = false;
  for (const auto& [event, payload] : events_->sent()) {
    EXPECT_EQ(payload["sessionId"], outcome->event.session_id);
    completion_sent = completion_sent || event == "vantor://terminal-completion";
  }
  EXPECT_TRUE(completion_sent);
}

TEST_F(TerminalRunnerTest, AnAppSettlesAtItsFirstBoundaryOnceItIsUp) {
  const std::string command = "python3 -m http.server 0 --bind 127.0.0.1";
  auto outcome = run(target(true), command);
  ASSERT_TRUE(outcome.ok()) << outcome.error();
  EXPECT_EQ(outcome->event.intent, "run_app");
  EXPECT_EQ(outcome->event.status, "ready_background") << outcome->event.recent_output;
  // The session runs on after the run returned.
  auto snapshot = host_->terminal_session_snapshot(outcome->event.session_id);
  ASSERT_TRUE(snapshot);
  EXPECT_TRUE(terminal::is_live_status(snapshot->status));
  EXPECT_TRUE(host_->stop_session(outcome->event.session_id, std::nullopt).ok());
}

TEST_F(TerminalRunnerTest, ARunWithoutAWindowSendsNoEvent) {
  auto outcome = run(target(false), "printf done");
  ASSERT_TRUE(outcome.ok()) << outcome.error();
  EXPECT_EQ(outcome->event.status, "completed");
  EXPECT_TRUE(events_->sent().empty());
}

TEST_F(TerminalRunnerTest, GitCommandsThatPageRunWithoutThePager) {
  auto outcome = run(target(false), "git log -1 >/dev/null 2>&1; echo \"$0\"");
  ASSERT_TRUE(outcome.ok()) << outcome.error();
  EXPECT_EQ(outcome->event.command.rfind("git --no-pager log", 0), 0u) << outcome->event.command;
}

TEST_F(TerminalRunnerTest, AStartTheCoreRefusesIsTheFailure) {
  auto refused = runtime::testing::run_task<Result<TerminalRunOutcome>>(
      runtime_, [&]() { return emit_terminal_events(runtime_, target(false), "ls", "/no/such/folder", {}); },
      seconds(30));
  EXPECT_FALSE(refused.ok());
}

TEST_F(TerminalRunnerTest, AStopEndsTheWaitAndTheSession) {
  runtime::CancellationToken stop;
  std::thread stopper([&] {
    for (int i = 0; i < 1000 && host_->list_chat_terminal_sessions("chat-1").empty(); ++i) {
      std::this_thread::sleep_for(milliseconds(10));
    }
    stop.cancel();
  });
  auto stopped = runtime::testing::run_task<Result<TerminalRunOutcome>>(
      runtime_,
      [&]() { return emit_terminal_events(runtime_, target(true), "sleep 60", folder_.path().string(), {}, {}, stop); },
      seconds(30));
  stopper.join();
  ASSERT_FALSE(stopped.ok());
  EXPECT_EQ(stopped.error(), kTerminalRunStopped);
  EXPECT_EQ(host_->session_count(), 0u);
}

TEST_F(TerminalRunnerTest, InputIsAnsweredWithTheBoundaryThatFollowsIt) {
  // A prompt: the run settles at the first boundary only for an app, so start it through the host.
  auto started = host_->start_terminal_session(
      "printf 'name? '; read name; printf 'hi %s\\n' \"$name\"; sleep 30", folder_.path(),
      terminal::TerminalLaunchOptions{.chat_id = "chat-1", .stdin_open = true, .use_pty = true},
      [](const std::string&, const terminal::BoundaryReport&) {}, nullptr);
  ASSERT_TRUE(started.ok()) << started.error();
  const std::string id = started->session_id;
  auto blocked = [&] {
    auto snapshot = host_->terminal_session_snapshot(id);
    return snapshot && snapshot->status == "blocked_for_input";
  };
  for (int i = 0; i < 400 && !blocked(); ++i) std::this_thread::sleep_for(milliseconds(25));
  ASSERT_TRUE(blocked());

  auto answered = runtime::testing::run_task<Result<TerminalEvent>>(
      runtime_,
      [&]() {
        std::string input = "Ada\n";
        return send_terminal_input_and_wait(runtime_, target(false), id, std::move(input));
      },
      seconds(30));
  ASSERT_TRUE(answered.ok()) << answered.error();
  EXPECT_NE(answered->recent_output.find("hi Ada"), std::string::npos)
      << answered->status << ": " << answered->recent_output;

  // Another chat may not type into it; an unknown session is the core's failure.
  TerminalTarget other = target(false);
  other.chat_id = "chat-2";
  auto refused = runtime::testing::run_task<Result<TerminalEvent>>(
      runtime_, [&]() { return send_terminal_input_and_wait(runtime_, other, id, "x\n"); }, seconds(30));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "Terminal session is not bound to this chat.");
  auto unknown = runtime::testing::run_task<Result<TerminalEvent>>(
      runtime_, [&]() { return send_terminal_input_and_wait(runtime_, target(false), "desktoppty_0", "x"); },
      seconds(30));
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.error(), "Terminal session was not found.");
  (void)host_->stop_session(id, std::nullopt);
}

TEST_F(TerminalRunnerTest, AStopTokenEndsTheRunAndItsProcessGroup) {
  runtime::CancellationToken stop;
  const std::filesystem::path pid_file = folder_.path() / "child.pid";
  std::thread stopper([&] {
    for (int i = 0; i < 800 && !std::filesystem::exists(pid_file); ++i) {
      std::this_thread::sleep_for(milliseconds(25));
    }
    stop.cancel();
  });
  auto stopped = runtime::testing::run_task<Result<TerminalRunOutcome>>(
      runtime_,
      [&]() {
        return emit_terminal_events(runtime_, target(false), "sleep 600 & echo $! > child.pid; wait",
                                    folder_.path().string(), {}, {}, stop);
      },
      seconds(30));
  stopper.join();
  ASSERT_FALSE(stopped.ok());
  EXPECT_EQ(stopped.error(), kTerminalRunStopped);
  EXPECT_EQ(host_->session_count(), 0u);
  EXPECT_TRUE(testing::recorded_process_ended(pid_file));

  // A fired token starts nothing, and input is not written.
  auto refused = runtime::testing::run_task<Result<TerminalRunOutcome>>(
      runtime_,
      [&]() {
        return emit_terminal_events(runtime_, target(false), "touch ran", folder_.path().string(), {}, {},
                                    stop);
      },
      seconds(30));
  EXPECT_EQ(refused.error(), kTerminalRunStopped);
  EXPECT_FALSE(std::filesystem::exists(folder_.path() / "ran"));
  auto input = runtime::testing::run_task<Result<TerminalEvent>>(
      runtime_,
      [&]() { return send_terminal_input_and_wait(runtime_, target(false), "desktoppty_0", "y", {}, stop); },
      seconds(30));
  EXPECT_EQ(input.error(), kTerminalRunStopped);
}

TEST(TerminalIdleStop, OnlyQuietRunsThatMayStopAreStopped) {
  const struct {
    const char* command;
    bool allowed;
  } commands[] = {
      {"sleep 600", true},    {"npm test", true},
      {"npm run dev", false}, {"python3 -m http.server 8000", false},
      {"npm install", false}, {"vercel deploy --prod", false},
  };
  for (const auto& each : commands) EXPECT_EQ(idle_stop_allowed(each.command), each.allowed) << each.command;

  EXPECT_EQ(
      idle_stop_notice(true, milliseconds(70900), milliseconds(20500)),
      "The process was still running after 70s and produced no new output for 20s. The host stopped it.");
  EXPECT_FALSE(idle_stop_notice(false, milliseconds(70900), milliseconds(20500)));
  EXPECT_FALSE(idle_stop_notice(true, milliseconds(59999), milliseconds(59999)));
  EXPECT_FALSE(idle_stop_notice(true, milliseconds(600000), milliseconds(14999)));
  EXPECT_TRUE(idle_stop_notice(true, milliseconds(60000), milliseconds(15000)));
}

}  // namespace
}  // namespace quorvex::tools
