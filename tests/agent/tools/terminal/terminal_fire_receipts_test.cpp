#include "agent/tools/terminal/terminal_fire_receipts.h"

#include <gtest/gtest.h>

#include <string>

#include "agent/core/tool_result.h"
#include "agent/tools/terminal/terminal_tool_result.h"
#include "support/text.h"
#include "terminal/output_clipping.h"

namespace quorvex::tools {
namespace {

// The JSON object of the tool result a record gives, answering a call of the record's own identity.
Json record_result_json(const TerminalToolResult& record) {
  const ToolCall call{record.id, record.name, record.transport_tool_call_id, Json::object()};
  return tool_result_json(terminal_run_result(call, record));
}

TerminalEvent failed_event() {
  TerminalEvent event;
  event.status = "failed";
  event.reason = "process_exited";
  event.command = "npm test";
  event.cwd = "/work/app";
  event.session_id = "desktoppty_1";
  event.intent = "verify_project";
  event.exit_code = -1;
  event.detected_urls = {"http://127.0.0.1:5173/"};
  event.recent_output = "FAIL src/a.test.ts\n  expected 1\n";
  event.stdin_policy = "closed";
  event.spawn_modality = "pipe_finite";
  event.pid = 4242;
  return event;
}

TEST(TerminalFireReceipts, ARunReceiptCopiesTheEventAndIsLiveOnlyForLiveStatuses) {
  const TerminalEvent event = failed_event();
  const TerminalToolResult record =
      fire_terminal_run_receipt("call_1", "npm test", " npm test ", event, {"src/a.ts"}, std::nullopt);
  EXPECT_EQ(record.id, "call_1");
  EXPECT_EQ(record.transport_tool_call_id, "call_1");
  EXPECT_EQ(record.name, "terminal.run");
  EXPECT_EQ(record.wire_kind, "terminal");
  EXPECT_EQ(record.terminal_status, "failed");
  EXPECT_EQ(record.terminal_reason, "process_exited");
  EXPECT_EQ(record.terminal_intent, "verify_project");
  EXPECT_EQ(record.exit_code, -1);
  EXPECT_EQ(record.pid, 4242u);
  EXPECT_EQ(record.inspect_seats, std::vector<std::string>{"src/a.ts"});
  EXPECT_FALSE(record.live);
  EXPECT_EQ(record.receipt_text, terminal::render_terminal_result_text(event, " npm test "));
  EXPECT_EQ(record.stdout_text, terminal::clip_terminal_output(event.recent_output));
  EXPECT_TRUE(record.purpose_settlement.empty());
  EXPECT_TRUE(record.stderr_text.empty());
  EXPECT_TRUE(record.error.empty());
  EXPECT_EQ(record_result_json(record)["emittedCommand"], " npm test ");

  for (const char* status : {"running", "detached", "ready_background", "blocked_for_input"}) {
    TerminalEvent live = event;
    live.status = status;
    EXPECT_TRUE(fire_terminal_run_receipt("c", "x", "x", live, {}, std::nullopt).live) << status;
  }
  for (const char* status : {"completed", "stopped", "failed", ""}) {
    TerminalEvent done = event;
    done.status = status;
    EXPECT_FALSE(fire_terminal_run_receipt("c", "x", "x", done, {}, std::nullopt).live) << status;
  }
}

TEST(TerminalFireReceipts, ASettlementWithAnAnswerReplacesTheOutput) {
  const TerminalEvent event = failed_event();
  const PurposeSettlement settled{"test_failure", "npm test", "  a.test.ts expects 1  "};
  const TerminalToolResult record =
      fire_terminal_run_receipt("c", "npm test", "npm test", event, {}, settled);
  EXPECT_EQ(record.result_classification, "test_failure");
  EXPECT_EQ(record.receipt_text, render_terminal_command_line("npm test", event, settled));
  EXPECT_EQ(record.purpose_settlement, render_settlement_lines(settled));
  EXPECT_EQ(record.summary, "a.test.ts expects 1");
  EXPECT_TRUE(record.stdout_text.empty());
  EXPECT_TRUE(record.followup_fix_command.empty());

  // A blank answer keeps the class but the plain result text and the clipped output.
  const PurposeSettlement blank{"lint_failure", "npm test", "   "};
  const TerminalToolResult plain = fire_terminal_run_receipt("c", "npm test", "npm test", event, {}, blank);
  EXPECT_EQ(plain.result_classification, "lint_failure");
  EXPECT_EQ(plain.receipt_text, terminal::render_terminal_result_text(event, "npm test"));
  EXPECT_EQ(plain.stdout_text, terminal::clip_terminal_output(event.recent_output));
  EXPECT_TRUE(plain.summary.empty());
}

TEST(TerminalFireReceipts, CondensedAndCannotCompleteTextsNameWhatRan) {
  const TerminalEvent event = failed_event();
  const struct {
    std::string command;
    std::string emitted;
    bool ran_line;
  } cases[] = {
      {"npm test", "  npm test ", false},
      {"npm run test", "npm test", true},
      {"npm test", "   ", false},
  };
  for (const auto& each : cases) {
    const TerminalToolResult condensed = fire_condensed_output_receipt("c", each.command, each.emitted, event,
                                                                       " 3 failing ", " npm test -- a ");
    std::string expected =
        "Terminal output was condensed (large output).\ncommand: " + trimmed(each.emitted) +
        "\nanswer:  3 failing ";
    if (each.ran_line) expected += "\nran: " + each.command;
    expected += "\nsuggested_next_command: npm test -- a";
    EXPECT_EQ(condensed.receipt_text, expected) << each.emitted;
    EXPECT_EQ(condensed.emitted_command, trimmed(each.emitted));
    EXPECT_EQ(condensed.command, each.command);
    EXPECT_EQ(condensed.result_classification, "condensed");
    EXPECT_EQ(condensed.followup_fix_command, "npm test -- a");
    EXPECT_EQ(condensed.summary, "3 failing");
    EXPECT_FALSE(condensed.live);
    EXPECT_TRUE(condensed.stdout_text.empty());
  }

  const TerminalToolResult refused =
      fire_cannot_complete_receipt("c", "npm run test", "npm test", event, "no package.json", "  cd web  ");
  EXPECT_EQ(refused.receipt_text,
            "This command will not complete.\ncommand: npm test\ndiagnosis: no package.json"
            "\nran: npm run test\nalternative_approach_hint: cd web\noutput:\n```text\n" +
                trimmed(terminal::clip_terminal_output(event.recent_output)) + "\n```");
  EXPECT_EQ(refused.result_classification, "cannot_complete");
  EXPECT_EQ(refused.summary, "no package.json");

  TerminalEvent quiet = event;
  quiet.recent_output = " \n\t\n";
  const TerminalToolResult no_output = fire_cannot_complete_receipt("c", "x", "x", quiet, "d", "");
  EXPECT_EQ(no_output.receipt_text, "This command will not complete.\ncommand: x\ndiagnosis: d");
}

TEST(TerminalFireReceipts, ACdAndASettledCallRunNothing) {
  const TerminalToolResult cd = fire_cd_receipt("c", "cd web", "/work/app/web");
  EXPECT_EQ(cd.receipt_text,
            "cd settled the working directory: /work/app/web\n"
            "cwd persists across terminal.run calls \u2014 subsequent bare commands run from here.\n"
            "To run a command from a subfolder, `cd <dir>` first, or prefix: `cd <dir> && <command>`.");
  EXPECT_EQ(cd.command, "cd web");
  EXPECT_EQ(cd.emitted_command, "cd web");
  EXPECT_EQ(cd.terminal_status, "completed");
  EXPECT_EQ(cd.terminal_reason, "architecture_settled");
  EXPECT_EQ(cd.exit_code, 0);
  EXPECT_TRUE(cd.session_id.empty());
  EXPECT_FALSE(cd.pid);
  EXPECT_TRUE(cd.architecture_settled);

  const TerminalToolResult settled =
      fire_architecture_settled_receipt("c", std::string("/work/\xff") + "app");
  EXPECT_EQ(settled.cwd,
            "/work/\xEF\xBF\xBD"
            "app");
  const Json json = record_result_json(settled);
  EXPECT_FALSE(json.contains("receiptText"));
  EXPECT_FALSE(json.contains("emittedCommand"));
  EXPECT_EQ(json["architectureSettled"], true);
  EXPECT_EQ(json["exitCode"], 0);
  EXPECT_EQ(json["live"], false);
}

}  // namespace
}  // namespace quorvex::tools
