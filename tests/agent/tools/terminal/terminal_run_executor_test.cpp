// One terminal.run call from the command as the model wrote it to its receipt, on a real terminal
// host in a real workspace: the leading `cd` steps, the checks that refuse or move a command before
// it runs (none of which looks above the bound folder), the run and its settlement, a condensed
// large output, a runner that cannot start, and a stop of the turn while the command runs.

#include "agent/tools/terminal/terminal_run_executor.h"

#include <gtest/gtest.h>

#include <thread>

#include "agent/tools/terminal/terminal_output_condense.h"
#include "agent/tools/terminal/terminal_run_fixture.h"
#include "testing/ended_process.h"
#include "agent/core/round/unrun_tool_calls.h"

namespace quorvex::tools {
namespace {

namespace fs = std::filesystem;
using quorvex::testing::forced_tool_reply;
using quorvex::testing::ReplyScript;
using std::chrono::milliseconds;

class TerminalRunExecutorTest : public dispatch::testing::TerminalRunFixture {
 protected:
  TerminalRunAnswer execute(const std::string& command,
                            std::optional<std::string> shell_folder = std::nullopt,
                            runtime::CancellationToken stop = {}) {
    tools::NativeTerminalRunner runner(runtime_, target(), stop);
    const tools::SideCallContext calls = side();
    TerminalRunRequest request{"call-7", command, shell_folder ? shell_folder : workspace_.string(),
                               workspace_.string()};
    return run<TerminalRunAnswer>([&]() {
      return execute_terminal_run(request, TerminalSupervision{runtime_, runner, calls}, stop);
    });
  }

  static const TerminalRunReceipt& receipt_of(const TerminalRunAnswer& answer) {
    static const TerminalRunReceipt none;
    if (const auto* failure = std::get_if<TerminalRunFailure>(&answer)) {
      ADD_FAILURE() << "failed: " << failure->message;
      return none;
    }
    return std::get<TerminalRunReceipt>(answer);
  }
};

TEST_F(TerminalRunExecutorTest, CallsSettledBeforeAnythingRuns) {
  fs::create_directories(workspace_ / "src");
  write("web/package.json", R"({"name":"web"})");
  write("tests/a.test.js", "");
  // A type-check target above the bound folder is never used.
  std::ofstream(workspace_.parent_path() / "tsconfig.json") << "{}";
  std::ofstream(workspace_.parent_path() / "Cargo.toml") << "[package]\n";
  const std::string src = (workspace_ / "src").string();
  const struct {
    const char* command;
    std::string status;
    std::string reason;
    std::optional<std::string> moved;
    std::string receipt_starts;
  } cases[] = {
      {"cd src", "completed", "architecture_settled", src, "cd settled the working directory: " + src},
      {"cd . ", "completed", "architecture_settled", std::nullopt, ""},
      {"cd missing && npm test", "cannot_complete", "unresolved_cd_prefix", std::nullopt,
       "This command will not complete.\ncommand: cd missing && npm test\ndiagnosis: The `cd missing"},
      {"npx tsc --noEmit", "cannot_complete", "no_verify_target", std::nullopt,
       "This command will not complete.\ncommand: npx tsc --noEmit\ndiagnosis: No TypeScript type-check "
       "target "
       "found."},
      {"cd src && cargo test", "cannot_complete", "no_cargo_manifest", src,
       "This command will not complete.\ncommand: cd src && cargo test\ndiagnosis: No Cargo.toml exists "
       "anywhere"},
      {"node --test tests/missing.test.js", "cannot_complete", "missing_test_path", std::nullopt,
       "This command will not complete.\ncommand: node --test tests/missing.test.js\ndiagnosis: The test "
       "path "
       "`tests/missing.test.js` does not exist (resolved: " +
           (workspace_ / "tests/missing.test.js").string() + ")."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    const TerminalRunAnswer answer = execute(c.command);
    const TerminalRunReceipt& done = receipt_of(answer);
    EXPECT_EQ(done.result.terminal_status, c.status);
    EXPECT_EQ(done.result.terminal_reason, c.reason);
    EXPECT_EQ(done.moved_folder, c.moved);
    EXPECT_TRUE(done.result.receipt_text.starts_with(c.receipt_starts)) << done.result.receipt_text;
    EXPECT_EQ(done.result.session_id, "");
    EXPECT_EQ(done.result.id, "call-7");
  }
  EXPECT_EQ(host_->session_count(), 0u);
  EXPECT_TRUE(provider_.chat_requests().empty());

  const TerminalRunAnswer blank = execute(" \t ");
  EXPECT_EQ(std::get<TerminalRunFailure>(blank),
            (TerminalRunFailure{"terminal.run requires a non-empty command.", false}));
}

TEST_F(TerminalRunExecutorTest, ARunInTheFolderItsCdLeadsToIsReportedWithTheMove) {
  write("web/build.sh", "#!/bin/sh\necho \"building in $(pwd)\"\necho 'broke at step 2' >&2\nexit 2\n", 0755);
  const TerminalRunReceipt done = receipt_of(execute("cd web && ./build.sh"));
  EXPECT_EQ(done.moved_folder, (workspace_ / "web").string());
  EXPECT_EQ(done.result.terminal_status, "failed");
  EXPECT_EQ(done.result.exit_code, 2);
  EXPECT_EQ(done.result.cwd, (workspace_ / "web").string());
  EXPECT_EQ(done.result.command, "./build.sh");
  EXPECT_EQ(done.result.emitted_command, "cd web && ./build.sh");
  EXPECT_NE(done.result.stdout_text.find("broke at step 2"), std::string::npos) << done.result.stdout_text;
  EXPECT_NE(done.result.receipt_text.find("exit_code: 2"), std::string::npos) << done.result.receipt_text;
  EXPECT_FALSE(done.result.live);
}

TEST_F(TerminalRunExecutorTest, ATypeCheckRunsAsTheProjectsOwnCompilerBelowTheBoundFolder) {
  write("tsconfig.json", "{}");
  write("node_modules/.bin/tsc", "#!/bin/sh\necho \"tsc $*\"\n", 0755);
  fs::create_directories(workspace_ / "src");
  const TerminalRunReceipt done = receipt_of(execute("cd src && npx tsc --noEmit --pretty"));
  EXPECT_EQ(done.result.command, "./node_modules/.bin/tsc --noEmit --pretty");
  EXPECT_EQ(done.result.cwd, workspace_.string());
  EXPECT_EQ(done.result.terminal_status, "completed");
  EXPECT_EQ(done.result.result_classification, "success");
  EXPECT_EQ(done.moved_folder, (workspace_ / "src").string());
}

TEST_F(TerminalRunExecutorTest, ALargeOutputIsCondensed) {
  provider_.enqueue(ReplyScript::json_reply(
      forced_tool_reply("terminal_output_condense",
                        R"({"answer":" Printed 1 to 8000. ","suggested_next_command":" seq 1 10 "})")));
  const TerminalRunReceipt done = receipt_of(execute("seq 1 8000"));
  EXPECT_EQ(done.result.result_classification, "condensed");
  EXPECT_EQ(done.result.summary, "Printed 1 to 8000.");
  EXPECT_EQ(done.result.followup_fix_command, "seq 1 10");
  EXPECT_EQ(done.result.stdout_text, "");
  EXPECT_EQ(done.result.receipt_text,
            "Terminal output was condensed (large output).\ncommand: seq 1 8000\nanswer: Printed 1 to "
            "8000.\nsuggested_next_command: seq 1 10");
  const std::vector<Json> inputs = side_inputs();
  ASSERT_EQ(inputs.size(), 1u);
  const std::string tail = inputs[0]["terminal_response_bounded"].get<std::string>();
  EXPECT_EQ(tail.size(), kLargeTerminalOutputChars);
  EXPECT_TRUE(tail.ends_with("7999\n8000")) << tail.substr(tail.size() - 20);
}

TEST_F(TerminalRunExecutorTest, ARunnerThatCannotStartFailsTheCall) {
  const TerminalRunAnswer answer = execute("ls", (workspace_ / "gone").string());
  const auto* failure = std::get_if<TerminalRunFailure>(&answer);
  ASSERT_NE(failure, nullptr);
  EXPECT_TRUE(failure->message.starts_with("terminal execute failed: ")) << failure->message;
  EXPECT_FALSE(failure->stopped);
}

TEST_F(TerminalRunExecutorTest, AStopWhileTheCommandRunsEndsItsProcessGroup) {
  runtime::CancellationToken stop;
  const fs::path pid_file = workspace_ / "sleep.pid";
  std::thread stopper([&] {
    for (int i = 0; i < 800 && !fs::exists(pid_file); ++i) std::this_thread::sleep_for(milliseconds(25));
    std::this_thread::sleep_for(milliseconds(100));
    stop.cancel();
  });
  const TerminalRunAnswer answer = execute("sleep 600 & echo $! > sleep.pid; wait", std::nullopt, stop);
  stopper.join();
  EXPECT_EQ(std::get<TerminalRunFailure>(answer),
            (TerminalRunFailure{std::string(tools::kStoppedByUser), true}));
  EXPECT_EQ(host_->session_count(), 0u);
  // The sleep of the group is gone (or a zombie nobody reaped).
  EXPECT_TRUE(quorvex::testing::recorded_process_ended(pid_file));
}

}  // namespace
}  // namespace quorvex::tools
