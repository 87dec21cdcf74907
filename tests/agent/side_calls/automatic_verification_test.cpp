// The build check's receipts, and check commands run through the real terminal core: a build that
// passes, one that fails, and one stopped with its turn.

#include "agent/side_calls/automatic_verification.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "records/record_json.h"
#include "runtime/run_task.h"
#include "testing/temp_dir.h"
#include "agent/side_calls/verification_output.h"

namespace quorvex::gates {
namespace {

using std::chrono::seconds;

tools::ProjectCheckCommand npm_check() {
  return tools::ProjectCheckCommand{"node", "/work/app", "app", "npm run build", "npm run build"};
}

tools::TerminalEvent event(std::string status, std::optional<std::int32_t> exit_code, std::string output) {
  tools::TerminalEvent e;
  e.status = std::move(status);
  e.exit_code = exit_code;
  e.recent_output = std::move(output);
  return e;
}

TEST(BuildCheckReceipt, PassAndFailByStatusAndExitCode) {
  struct Case {
    const char* name;
    tools::TerminalEvent event;
    bool passed;
    Json exit_code;
  };
  const std::string output = "> build\r\nbuilt in 1s\n";
  const std::vector<Case> cases = {
      {"completed with 0", event("completed", 0, output), true, 0},
      {"completed without an exit code", event(" Completed ", std::nullopt, output), true, nullptr},
      {"completed with 2", event("completed", 2, output), false, 2},
      {"failed with 0", event("failed", 0, output), false, 0},
      {"stopped", event("stopped", std::nullopt, output), false, nullptr},
      {"still in the background", event("ready_background", std::nullopt, output), false, nullptr},
  };
  for (const Case& c : cases) {
    const Json receipt = records::to_json_value(build_check_receipt(npm_check(), c.event));
    const std::string tail = "> build\nbuilt in 1s";
    EXPECT_EQ(receipt, (Json{{"kind", "automatic_build_check"},
                             {"status", c.passed ? "passed" : "failed"},
                             {"command", "npm run build"},
                             {"label", "npm run build"},
                             {"ecosystem", "node"},
                             {"cwd", "app"},
                             {"exitCode", c.exit_code},
                             {"summary", c.passed ? "Automatic build check passed." : "Automatic build check failed."},
                             {"detail", c.passed ? "" : tail},
                             {"text", tail}}))
        << c.name;
  }
  EXPECT_EQ(records::to_json_value(unrun_build_check_receipt(npm_check(), "Terminal session was not found.")),
            (Json{{"kind", "automatic_build_check"},
                  {"status", "failed"},
                  {"command", "npm run build"},
                  {"label", "npm run build"},
                  {"ecosystem", "node"},
                  {"cwd", "app"},
                  {"summary", "Automatic build check failed."},
                  {"detail", "Terminal session was not found."}}));
  EXPECT_EQ(records::to_json_value(verification_note("chat-1", "build_check", "running")).dump(),
            R"({"kind":"build_check","phase":"running","threadId":"chat-1"})");
}

class CheckCommandTest : public ::testing::Test {
 protected:
  tools::TerminalTarget target() { return {std::nullopt, "chat-1", host_, nullptr}; }

  Result<tools::TerminalEvent> run(const std::string& command, runtime::CancellationToken cancel = {}) {
    return runtime::testing::run_task<Result<tools::TerminalEvent>>(
        runtime_,
        [&]() {
          return run_check_command(runtime_, target(), command, folder_.path(), kBuildCheckTimeoutMs, false, cancel);
        },
        seconds(30));
  }

  testing::TempDir folder_;
  runtime::Runtime runtime_;
  std::shared_ptr<terminal::TerminalHost> host_ = std::make_shared<terminal::TerminalHost>();
};

TEST_F(CheckCommandTest, ABuildRunsInAPipeSessionWithItsInputClosed) {
  auto passed = run("printf 'compiled\\n'");
  ASSERT_TRUE(passed.ok()) << passed.error();
  EXPECT_TRUE(tools::terminal_receipt_succeeded(*passed));
  EXPECT_EQ(passed->spawn_modality, "pipe_finite");
  EXPECT_EQ(passed->stdin_policy, "closed");
  EXPECT_EQ(passed->cwd, folder_.path().string());

  // A command that asks for input reads the end of it at once.
  auto failed = run("read answer || { echo 'no input'; exit 2; }");
  ASSERT_TRUE(failed.ok()) << failed.error();
  EXPECT_FALSE(tools::terminal_receipt_succeeded(*failed));
  EXPECT_EQ(failed->exit_code, 2);
  EXPECT_NE(failed->recent_output.find("no input"), std::string::npos) << failed->recent_output;
}

TEST_F(CheckCommandTest, AStoppedTurnRunsNoCheck) {
  runtime::CancellationToken stopped;
  stopped.cancel();
  auto before = run("printf never", stopped);
  ASSERT_FALSE(before.ok());
  EXPECT_EQ(before.error(), tools::kTerminalRunStopped);
  EXPECT_EQ(host_->session_count(), 0u);
}

}  // namespace
}  // namespace quorvex::gates
