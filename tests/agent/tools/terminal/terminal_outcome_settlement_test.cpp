// The settlement of terminal runs on real sessions of a real terminal host, with the side calls
// answered by a scripted provider: typed answers to a waiting prompt, the reinstall and rerun of a
// failed build, the purpose settlement of a failed check and the repair a corrupted dependency
// store earns.

#include "agent/tools/terminal/terminal_outcome_settlement.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <thread>

#include "agent/chat_terminal/runs/terminal_event.h"
#include "agent/tools/terminal/terminal_run_fixture.h"
#include "testing/env_guard.h"

namespace quorvex::tools {
namespace {

namespace fs = std::filesystem;
using quorvex::testing::forced_tool_reply;
using quorvex::testing::ReplyScript;
using std::chrono::milliseconds;

constexpr const char* kFailingCheck =
    "#!/bin/sh\n"
    "if [ -f .installed ]; then echo '1 passed'; exit 0; fi\n"
    "echo 'FAILED tests/test_cart.py::test_total - assert 3 == 4'\n"
    "echo \"Error: Cannot find module 'left-pad'\"\n"
    "exit 1\n";

class TerminalOutcomeSettlementTest : public dispatch::testing::TerminalRunFixture {
 protected:
  TerminalRunContext context(const std::string& command) const {
    return TerminalRunContext{"call-1", command, workspace_.string(), workspace_.string()};
  }

  tools::TerminalRunOutcome run_once(const std::string& command) {
    tools::NativeTerminalRunner runner(runtime_, target());
    auto outcome = run<Result<tools::TerminalRunOutcome>>(
        [&]() { return runner.run_command(command, workspace_.string()); });
    EXPECT_TRUE(outcome.ok()) << outcome.error();
    return outcome.ok() ? std::move(outcome).value() : tools::TerminalRunOutcome{};
  }

  SettledTerminalOutcome settle(tools::TerminalRunOutcome outcome, const std::string& command) {
    tools::NativeTerminalRunner runner(runtime_, target());
    const tools::SideCallContext calls = side();
    const TerminalRunContext run_context = context(command);
    return run<SettledTerminalOutcome>([&]() {
      return settle_terminal_outcome(outcome, run_context, TerminalSupervision{runtime_, runner, calls});
    });
  }

  // Package managers that only leave a mark (the install of a lock file's manager).
  void put_package_managers_on_path(int exit_code) {
    const fs::path bin = workspace_.parent_path() / "bin";
    for (const char* manager : {"npm", "pnpm"}) {
      const fs::path tool = bin / manager;
      fs::create_directories(bin);
      std::ofstream(tool) << "#!/bin/sh\necho \"$0 $*\" >> \"" << (bin / "calls").string() << "\"\n"
                          << (exit_code == 0 ? "touch .installed\n" : "") << "exit " << exit_code << "\n";
      ::chmod(tool.c_str(), 0755);
    }
    const char* path = std::getenv("PATH");
    env_.set("PATH", bin.string() + ":" + (path ? path : "/usr/bin:/bin"));
  }
  std::string package_manager_calls() const {
    std::ifstream in(workspace_.parent_path() / "bin" / "calls");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  static Json settlement_reply(const std::string& classification) {
    return forced_tool_reply("terminal_purpose_settlement",
                             Json{{"answer", "tests/test_cart.py::test_total fails: assert 3 == 4"},
                                  {"sanitized_command", "pytest"},
                                  {"result_classification", classification}}
                                 .dump());
  }

  quorvex::testing::EnvGuard env_;
};

TEST_F(TerminalOutcomeSettlementTest, AnIdleStoppedRunWillNotComplete) {
  tools::TerminalEvent event;
  event.status = "stopped";
  event.recent_output = "waiting...";
  const SettledTerminalOutcome settled =
      settle(tools::TerminalRunOutcome{event,
                                       "The process was still running after 61s and produced no new "
                                       "output for 15s. The host stopped it."},
             "sleep 600");
  EXPECT_EQ(settled.verdict, TerminalVerdict::cannot_complete);
  EXPECT_EQ(
      settled.diagnosis,
      "The process was still running after 61s and produced no new output for 15s. The host stopped it.");
  EXPECT_EQ(settled.alternative_hint, "");
  EXPECT_EQ(settled.event, event);
  EXPECT_FALSE(settled.purpose);
  EXPECT_TRUE(provider_.chat_requests().empty());
}

TEST_F(TerminalOutcomeSettlementTest, FinishedRunsAreSettledByWhatTheyWereFor) {
  write("pytest", kFailingCheck, 0755);
  write("pytest-ok", "#!/bin/sh\necho '3 passed'\n", 0755);
  const std::optional<tools::PurposeSettlement> failure_settled = tools::PurposeSettlement{
      "test_failure", "pytest", "tests/test_cart.py::test_total fails: assert 3 == 4"};
  const struct {
    const char* command;
    std::optional<Json> reply;  // the settlement side call's answer
    std::string status;
    std::optional<tools::PurposeSettlement> purpose;
  } cases[] = {
      // A check that passed: the default settlement, no side call.
      {"./pytest-ok", std::nullopt, "completed", tools::default_purpose_settlement()},
      // A plain command that failed: neither repaired nor settled.
      {"ls no-such-folder", std::nullopt, "failed", std::nullopt},
      // A failed check: the side call's settlement.
      {"./pytest", settlement_reply("test_failure"), "failed", failure_settled},
      // A verdict outside the classifications settles nothing.
      {"./pytest", settlement_reply("flaky"), "failed", std::nullopt},
  };
  std::size_t asked = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    if (c.reply) provider_.enqueue(ReplyScript::json_reply(*c.reply));
    const SettledTerminalOutcome settled = settle(run_once(c.command), c.command);
    EXPECT_EQ(settled.verdict, TerminalVerdict::settled);
    EXPECT_EQ(settled.event.status, c.status);
    EXPECT_EQ(settled.purpose, c.purpose);
    if (c.reply) ++asked;
    ASSERT_EQ(provider_.chat_requests().size(), asked);
  }
  const Json input = side_inputs().back();
  EXPECT_EQ(input["command"], "./pytest");
  EXPECT_EQ(input["intent"], "verify_project");
  EXPECT_EQ(input["status"], "failed");
  EXPECT_EQ(input["exitCode"], 1);
  EXPECT_NE(input["terminal_response_bounded_lines"].get<std::string>().find("assert 3 == 4"),
            std::string::npos);
}

TEST_F(TerminalOutcomeSettlementTest, AFailedBuildIsReinstalledByItsLockFileAndRerun) {
  put_package_managers_on_path(0);
  write("pnpm-lock.yaml", "lockfileVersion: 9\n");
  write("node_modules/left-pad/index.js", "module.exports = 1;\n");
  write("tools/cargo",
        "#!/bin/sh\n[ -f .installed ] && { echo Finished; exit 0; }\necho 'error: broken store'; exit 101\n",
        0755);
  const std::string command = "./tools/cargo build";
  const SettledTerminalOutcome settled = settle(run_once(command), command);
  EXPECT_EQ(settled.event.status, "completed");
  EXPECT_EQ(settled.event.exit_code, 0);
  EXPECT_NE(settled.event.recent_output.find("Finished"), std::string::npos);
  EXPECT_EQ(settled.purpose, tools::default_purpose_settlement());
  EXPECT_FALSE(fs::exists(workspace_ / "node_modules"));
  EXPECT_EQ(package_manager_calls(), (workspace_.parent_path() / "bin" / "pnpm").string() + " install\n");
  EXPECT_TRUE(provider_.chat_requests().empty());
}

// The reinstall is the app's own work: its session is never the model's, and it runs to its end before the
// rerun, also when the model's run was a background one.
TEST_F(TerminalOutcomeSettlementTest, TheReinstallRunsInASessionOfTheAppsOwnToItsEnd) {
  const fs::path bin = workspace_.parent_path() / "bin";
  const fs::path release = bin / "release";
  fs::create_directories(bin);
  std::ofstream(bin / "npm") << "#!/bin/sh\nwhile [ ! -f \"" << release.string() << "\" ]; do sleep 0.05; done\n"
                             << "echo \"$0 $*\" >> \"" << (bin / "calls").string() << "\"\ntouch .installed\n";
  ::chmod((bin / "npm").c_str(), 0755);
  const char* path = std::getenv("PATH");
  env_.set("PATH", bin.string() + ":" + (path ? path : "/usr/bin:/bin"));
  write("tools/cargo",
        "#!/bin/sh\n[ -f .installed ] && { echo Finished; exit 0; }\necho 'error: broken store'; exit 101\n",
        0755);
  const std::string command = "./tools/cargo build";
  const tools::TerminalRunOutcome failed = run_once(command);

  // While the install waits, the chat's listing shows its session as the app's own.
  std::optional<terminal::TerminalSessionSummary> seen;
  std::thread watcher([&] {
    for (int i = 0; i < 2400 && !seen; ++i) {
      for (const auto& session : host_->list_chat_terminal_sessions("chat-1"))
        if (session.command.starts_with("rm -rf node_modules")) seen = session;
      if (!seen) std::this_thread::sleep_for(milliseconds(25));
    }
    std::ofstream(release) << "go";
  });
  terminal::TerminalLaunchOptions background;
  background.long_running = true;
  tools::NativeTerminalRunner runner(runtime_, target(), {}, background);
  const tools::SideCallContext calls = side();
  const TerminalRunContext run_context = context(command);
  const SettledTerminalOutcome settled = run<SettledTerminalOutcome>(
      [&]() { return settle_terminal_outcome(failed, run_context, TerminalSupervision{runtime_, runner, calls}); });
  watcher.join();
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->origin, terminal::SessionOrigin::app);
  EXPECT_EQ(package_manager_calls(), (bin / "npm").string() + " install\n");
  EXPECT_EQ(settled.event.status, "completed");
  EXPECT_NE(settled.event.recent_output.find("Finished"), std::string::npos);
}

TEST_F(TerminalOutcomeSettlementTest, ABuildWhoseReinstallFailsIsSettledAsItFailed) {
  put_package_managers_on_path(1);
  write("tools/cargo", "#!/bin/sh\necho 'error: broken store'; exit 101\n", 0755);
  provider_.enqueue(ReplyScript::json_reply(settlement_reply("build_configuration_error")));
  const std::string command = "./tools/cargo build";
  const SettledTerminalOutcome settled = settle(run_once(command), command);
  EXPECT_EQ(settled.event.status, "failed");
  EXPECT_EQ(settled.event.exit_code, 101);
  ASSERT_TRUE(settled.purpose);
  EXPECT_EQ(settled.purpose->result_classification, "build_configuration_error");
  EXPECT_EQ(package_manager_calls(), (workspace_.parent_path() / "bin" / "npm").string() + " install\n");
}

TEST_F(TerminalOutcomeSettlementTest, ACorruptedDependencyStoreEarnsOneRepair) {
  put_package_managers_on_path(0);
  write("pytest", kFailingCheck, 0755);
  provider_.enqueue(ReplyScript::json_reply(settlement_reply("dependency_store_corruption")));
  const SettledTerminalOutcome settled = settle(run_once("./pytest"), "./pytest");
  EXPECT_EQ(settled.event.status, "completed");
  EXPECT_NE(settled.event.recent_output.find("1 passed"), std::string::npos);
  EXPECT_EQ(settled.purpose, tools::default_purpose_settlement());
  EXPECT_EQ(provider_.chat_requests().size(), 1u);

  // An app's failed build is settled as it is, without a repair.
  tools::TerminalEvent app;
  app.status = "ready_background";
  app.intent = "run_app";
  app.run_app_build_status = "failed";
  app.cwd = workspace_.string();
  fs::remove(workspace_ / ".installed");
  provider_.enqueue(ReplyScript::json_reply(settlement_reply("dependency_store_corruption")));
  const SettledTerminalOutcome app_settled =
      settle(tools::TerminalRunOutcome{app, std::nullopt}, "npm run dev");
  ASSERT_TRUE(app_settled.purpose);
  EXPECT_EQ(app_settled.purpose->result_classification, "dependency_store_corruption");
  EXPECT_EQ(app_settled.event, app);
  EXPECT_FALSE(fs::exists(workspace_ / ".installed"));
}

class BlockedInputSettlementTest : public TerminalOutcomeSettlementTest {
 protected:
  // A prompt waiting for its answer in a session whose input is open.
  tools::TerminalRunOutcome blocked_prompt(const std::string& command) {
    auto started = host_->start_terminal_session(
        command, workspace_,
        terminal::TerminalLaunchOptions{.chat_id = "chat-1", .stdin_open = true, .use_pty = true},
        [](const std::string&, const terminal::BoundaryReport&) {}, nullptr);
    EXPECT_TRUE(started.ok()) << started.error();
    if (!started.ok()) return {};
    const std::string id = started->session_id;
    auto blocked = [&] {
      auto snapshot = host_->terminal_session_snapshot(id);
      return snapshot && snapshot->status == "blocked_for_input";
    };
    for (int i = 0; i < 400 && !blocked(); ++i) std::this_thread::sleep_for(milliseconds(25));
    EXPECT_TRUE(blocked());
    auto report = host_->terminal_session_boundary(id);
    EXPECT_TRUE(report);
    return tools::TerminalRunOutcome{report ? report->event : tools::TerminalEvent{}, std::nullopt};
  }

  static ReplyScript decision(const Json& verdict) {
    return ReplyScript::json_reply(forced_tool_reply("terminal_blocked_decision", verdict.dump()));
  }
};

TEST_F(BlockedInputSettlementTest, APromptGetsAtMostTwoTypedAnswers) {
  const std::string command =
      "printf 'name? '; read a; printf 'hi %s\\ncolour? ' \"$a\"; read b; printf 'likes %s\\ncity? ' \"$b\"; "
      "read c; echo done";
  provider_.enqueue(decision({{"action", "send_input"}, {"input", "Ada\n"}}));
  provider_.enqueue(decision({{"action", "send_input"}, {"input", "blue\n"}}));
  const SettledTerminalOutcome settled = settle(blocked_prompt(command), command);
  EXPECT_EQ(settled.verdict, TerminalVerdict::settled);
  EXPECT_EQ(settled.event.status, "blocked_for_input");  // the third question stays unanswered
  EXPECT_NE(settled.event.recent_output.find("hi Ada"), std::string::npos) << settled.event.recent_output;
  EXPECT_NE(settled.event.recent_output.find("likes blue"), std::string::npos) << settled.event.recent_output;
  EXPECT_FALSE(settled.purpose);

  const std::vector<Json> inputs = side_inputs();
  ASSERT_EQ(inputs.size(), 2u);
  for (int i : {0, 1}) {
    EXPECT_EQ(inputs[i]["attempt"], i + 1);
    EXPECT_EQ(inputs[i]["maxAttempts"], 2);
    EXPECT_EQ(inputs[i]["status"], "blocked_for_input");
    EXPECT_EQ(inputs[i]["command"], command);
  }
  EXPECT_NE(inputs[1]["recentOutput"].get<std::string>().find("colour?"), std::string::npos);
}

TEST_F(BlockedInputSettlementTest, OnlyTheExactSendInputActionTypes) {
  const std::string command = "printf 'continue? '; read a; echo \"got $a\"";
  provider_.enqueue(decision({{"action", "Send_input"}, {"input", "y\n"}}));
  const SettledTerminalOutcome settled = settle(blocked_prompt(command), command);
  EXPECT_EQ(settled.event.status, "blocked_for_input");
  EXPECT_EQ(settled.event.recent_output.find("got"), std::string::npos);
  EXPECT_EQ(provider_.chat_requests().size(), 1u);
}

TEST(ReinstallCommandForLockfile, TheFirstLockFileNamesThePackageManager) {
  quorvex::testing::TempDir folder;
  const struct {
    std::vector<const char*> files;
    const char* command;
  } cases[] = {
      {{}, "rm -rf node_modules && npm install"},
      {{"bun.lockb"}, "rm -rf node_modules && bun install"},
      {{"bun.lock"}, "rm -rf node_modules && bun install"},
      {{"yarn.lock", "bun.lock"}, "rm -rf node_modules && yarn install"},
      {{"pnpm-lock.yaml", "yarn.lock"}, "rm -rf node_modules && pnpm install"},
      {{"yarn.lock/"}, "rm -rf node_modules && npm install"},
      {{"pnpm-lock.yaml/", "bun.lockb"}, "rm -rf node_modules && bun install"},
  };
  int n = 0;
  for (const auto& c : cases) {
    const fs::path at = folder.path() / std::to_string(n++);
    fs::create_directories(at);
    // A name ending in "/" is made as a folder, which is no lock file.
    for (const std::string file : c.files) {
      if (file.ends_with('/')) {
        fs::create_directories(at / file);
      } else {
        std::ofstream(at / file) << "";
      }
    }
    EXPECT_EQ(reinstall_command_for_lockfile(at), c.command);
  }
}

}  // namespace
}  // namespace quorvex::tools
