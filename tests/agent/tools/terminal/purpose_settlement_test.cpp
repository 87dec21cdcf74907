// Settling what a terminal run came to: the side call's input and reply, the success and failure tests,
// and the receipt lines.

#include "agent/tools/terminal/purpose_settlement.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agent/core/arguments/tool_input.h"
#include "records/record_json.h"

namespace quorvex::tools {
namespace {

using terminal::ParseErrorRecord;
using terminal::TerminalEvent;

TerminalEvent run(std::string intent, std::string status, std::optional<int> exit_code = std::nullopt) {
  TerminalEvent event;
  event.intent = std::move(intent);
  event.status = std::move(status);
  event.exit_code = exit_code;
  return event;
}

TEST(PurposeSettlement, CheckInputKeepsTheLastLines) {
  std::string long_output;
  for (int i = 1; i <= 2000; ++i) long_output += "line " + std::to_string(i) + "\r\n";
  struct Case {
    std::string output;
    std::string expected;
  };
  std::string last_1500;
  for (int i = 501; i <= 2000; ++i) last_1500 += (i == 501 ? "" : "\n") + ("line " + std::to_string(i));
  const std::vector<Case> cases = {
      {long_output, last_1500},       {"", "(empty)"}, {"\n", ""}, {"a\n\nb", "a\n\nb"},
      {"  padded  \n", "  padded  "},
  };
  for (const Case& c : cases) {
    TerminalEvent event = run("verify_project", "failed", 1);
    event.recent_output = c.output;
    EXPECT_EQ(records::to_json_value(terminal_check_input("npm test", event))["terminal_response_bounded_lines"], c.expected);
  }
  TerminalEvent event = run("verify_project", "running");
  event.run_app_build_status = "failed";
  EXPECT_EQ(
      records::to_json_value(terminal_check_input(" npm test ", event)).dump(),
      R"({"command":" npm test ","exitCode":null,"intent":"verify_project","runAppBuildStatus":"failed",)"
      R"j("status":"running","terminal_response_bounded_lines":"(empty)"})j");
}

TEST(PurposeSettlement, ReadsReplies) {
  struct Case {
    const char* reply;
    std::optional<PurposeSettlement> settlement;
  };
  const std::vector<Case> cases = {
      {R"({"result_classification":" type_error ","sanitized_command":" tsc ",)"
       R"("answer":" a.ts:3 bad ","x":1})",
       PurposeSettlement{"type_error", "tsc", "a.ts:3 bad"}},
      {R"({"result_classification":"lint_failure","sanitized_command":"eslint","answer":"2 errors"})",
       PurposeSettlement{"lint_failure", "eslint", "2 errors"}},
      {R"({"result_classification":"TYPE_ERROR","sanitized_command":"tsc","answer":"x"})", std::nullopt},
      {R"({"result_classification":"crash","sanitized_command":"tsc","answer":"x"})", std::nullopt},
      {R"({"result_classification":"success","sanitized_command":"tsc","answer":"  "})", std::nullopt},
      {R"({"result_classification":"success","sanitized_command":"","answer":"x"})", std::nullopt},
      {R"({"result_classification":3,"sanitized_command":"tsc","answer":"x"})", std::nullopt},
      {R"([])", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(checked_purpose_settlement(read_tool_input_or_empty<PurposeSettlement>(Json::parse(c.reply))), c.settlement) << c.reply;
  EXPECT_EQ(default_purpose_settlement(), (PurposeSettlement{"success", "", ""}));
}

TEST(PurposeSettlement, SucceededAndFailed) {
  struct Case {
    const char* name;
    TerminalEvent result;
    bool succeeded;
    bool failed;
  };
  TerminalEvent server_up = run("run_app", "ready_background");
  server_up.run_app_build_status = "ready";
  TerminalEvent server_build_failed = server_up;
  server_build_failed.run_app_build_status = "failed";
  TerminalEvent server_reason_failed = run("run_app", "ready_background");
  server_reason_failed.reason = "run_app_build_failed";
  TerminalEvent verify_located = run("verify_project", "completed", 0);
  verify_located.run_app_build_errors = {{"parse_error", "a.ts", 1}};
  TerminalEvent verify_flagged = run("prepare_and_verify_project", "completed", 0);
  verify_flagged.run_app_build_status = "failed";
  const std::vector<Case> cases = {
      {"server up", server_up, true, false},
      {"server build failed", server_build_failed, false, true},
      {"server reason failed", server_reason_failed, false, true},
      {"server running", run("run_app", "running"), false, false},
      {"verify ok", run("verify_project", "completed", 0), true, false},
      {"prepare ok", run("prepare_project", "completed", 0), true, false},
      {"verify exit 2", run("verify_project", "completed", 2), false, true},
      {"verify no exit code", run("quality_gate", "completed"), false, true},
      {"verify failed", run("verify_project", "failed", 1), false, true},
      {"verify stopped", run("verify_project", "stopped"), false, true},
      {"verify running", run("verify_project", "running"), false, false},
      {"verify located errors", verify_located, false, false},
      {"verify build flagged", verify_flagged, false, true},
      {"plain command", run("terminal_command", "completed", 0), false, false},
      {"plain failure", run("terminal_command", "failed", 1), false, false},
      {"deploy", run("deploy_app", "failed", 1), false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(terminal_check_succeeded(c.result), c.succeeded) << c.name;
    EXPECT_EQ(terminal_check_failed(c.result), c.failed) << c.name;
  }
}

TEST(PurposeSettlement, RendersTheReceipt) {
  const PurposeSettlement settled{"type_error", " tsc --noEmit ", " src/a.ts:3 TS2322 "};
  EXPECT_EQ(render_terminal_command_line("npm run typecheck", run("verify_project", "failed", 2), settled),
            "Terminal Command Receipt\nintent: verify_project\nstatus: failed\ncommand: tsc --noEmit\n"
            "Sought: tsc --noEmit\nclassification: type_error\nFound: src/a.ts:3 TS2322");
  EXPECT_EQ(render_terminal_command_line(" ls ", run("terminal_command", "completed", 0), {"", " ", ""}),
            "Terminal Command Receipt\nstatus: completed\ncommand: ls\nSought: ls");
  EXPECT_EQ(render_terminal_command_line(" ", run("", "completed", 0), {}),
            "Terminal Command Receipt\nstatus: completed");
  EXPECT_EQ(render_settlement_lines(settled), "Sought: tsc --noEmit\nFound: src/a.ts:3 TS2322");
  EXPECT_EQ(render_settlement_lines({"success", "", " x "}), "Found: x");
  EXPECT_EQ(render_settlement_lines(default_purpose_settlement()), "");
}

}  // namespace
}  // namespace quorvex::tools
