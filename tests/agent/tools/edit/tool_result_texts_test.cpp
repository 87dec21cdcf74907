#include "agent/tools/edit/tool_result_texts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agent/receipts/receipt_wire_arguments.h"

namespace quorvex::tools {
namespace {

TEST(ToolResultTexts, ChangeKindIsCreateOnlyWhenEveryChangeCreates) {
  const struct {
    Json result;
    const char* kind;
  } cases[] = {
      {Json{{"completedChanges", Json::array({{{"kind", "create"}}, {{"kind", "create"}}})}}, "create"},
      {Json{{"completedChanges", Json::array({{{"kind", "create"}}, {{"kind", "edit"}}})}}, "edit"},
      {Json{{"completedChanges", Json::array()}}, "edit"},
      {Json{{"completedChanges", Json::array({{{"kind", "Create"}}})}}, "edit"},
      {Json{{"completedChanges", Json::array({{{"kind", 1}}})}}, "edit"},
      {Json{{"completedChanges", "create"}}, "edit"},
      {Json::object(), "edit"},
  };
  for (const auto& each : cases) EXPECT_EQ(edit_change_kind(each.result), each.kind) << each.result.dump();
}

TEST(ToolResultTexts, ExtrasListFailuresChecksAndToolchains) {
  const struct {
    Json result;
    std::string extras;
  } cases[] = {
      {Json{{"applyFailures", Json::array({{{"message", " "}, {"code", "no_match"}, {"path", " "}}})}},
       "no_match"},
      {Json{{"applyFailures", Json::array({{{"code", "no_match"}, {"path", "src/a.ts"}}})}},
       "no_match | src/a.ts"},
      {Json{{"applyFailures", Json::array({{{"message", " Exact text not found. "}, {"code", "no_match"}},
                                           Json::object(),
                                           {{"path", "b.ts"}}})}},
       "Exact text not found.\n\nb.ts"},
      {Json{{"applyFailures", "oops"}}, ""},
      {Json{{"architectureFileChecks", Json::array({{{"path", "src/app.js"},
                                                     {"kind", "node_check"},
                                                     {"label", "node check"},
                                                     {"status", "passed"}},
                                                    {{"path", " "}, {"kind", "x"}},
                                                    {{"path", "config.json"},
                                                     {"kind", "json_parse"},
                                                     {"status", "failed"},
                                                     {"detail", "unexpected end"}}})}},
       "━━━ ARCHITECTURE CHECK ━━━\nsrc/app.js — node check: passed\nconfig.json — json_parse: failed\n"
       "unexpected end"},
      {Json{{"applyFailures", Json::array({{{"code", "stale"}}})},
            {"architectureFileChecks",
             Json::array({{{"path", "a.py"}, {"kind", "python_compile"}, {"status", "failed"}}})}},
       "stale\n\n━━━ ARCHITECTURE CHECK ━━━\na.py — python_compile: failed"},
      {Json::object(), ""},
  };
  for (const auto& each : cases)
    EXPECT_EQ(render_mutation_extras(each.result), each.extras) << each.result.dump();

  const Json toolchains{
      {"architectureToolchains", Json::array({{{"language", "node"}, {"binaries", Json::array()}}})}};
  EXPECT_NE(render_mutation_extras(toolchains).find("HOST TOOLCHAIN"), std::string::npos);
}

TEST(ToolResultTexts, EditHeadersWrapTheFileText) {
  const struct {
    const char* file;
    const char* kind;
    const char* extras;
    const char* text;
  } cases[] = {
      {"\nbody\n", "create", "", "Created Successfully. Full file represented below.\n\nbody"},
      {"body", "edit", " note ", "Edited Successfully. Full file represented below.\n\nbody\n\nnote"},
      {"body", "Create", "", "Edited Successfully. Full file represented below.\n\nbody"},
      {"  \n ", "create", " note ", "note"},
      {"", "edit", "", ""},
  };
  for (const auto& each : cases) {
    EXPECT_EQ(edit_result_header(each.file, each.kind, each.extras), each.text)
        << each.file << "|" << each.kind;
  }
}

TEST(ToolResultTexts, ReceiptTextsOfTerminalControl) {
  const struct {
    Json result;
    std::optional<std::string> text;
  } cases[] = {
      {Json{{"terminalVerb", "stop"}}, "Stopped\nstatus: stopped"},
      {Json{{"terminalVerb", " stop "}, {"status", "exited"}, {"command", " npm run dev "}},
       "Stopped\nstatus: exited\ncommand: npm run dev"},
      {Json{{"terminalVerb", "stop"}, {"terminalStatus", " "}, {"status", "killed"}},
       "Stopped\nstatus: killed"},
      {Json{{"terminalVerb", "send"}, {"receiptText", " "}, {"receipt_text", " typed y "}}, "typed y"},
      {Json{{"terminalVerb", "send"}}, std::nullopt},
      {Json{{"terminalVerb", "send"}, {"terminalStatus", "waiting"}}, "Sent\nstatus: waiting"},
      {Json{{"terminalVerb", "send"}, {"command", "y"}}, "Sent\ncommand: y"},
      {Json{{"terminalVerb", "Stop"}}, std::nullopt},
      {Json{{"terminalVerb", 3}}, std::nullopt},
  };
  for (const auto& each : cases)
    EXPECT_EQ(terminal_control_receipt_text(each.result), each.text) << each.result.dump();
}

TEST(ToolResultTexts, FailedRunsSayWhatTheyCan) {
  EXPECT_EQ(wire::terminal_receipt_text_or_error(Json{{"receiptText", " ran "}, {"error", "x"}}), "ran");
  EXPECT_EQ(wire::terminal_receipt_text_or_error(Json{{"error", " spawn failed "}}),
            "Terminal failed: spawn failed");
  EXPECT_EQ(wire::terminal_receipt_text_or_error(Json{{"error", "   "}}), "Terminal command failed.");
  EXPECT_EQ(wire::terminal_receipt_text_or_error(Json{{"error", 5}}), "Terminal command failed.");
  EXPECT_EQ(read_receipt_text(Json{{"receiptText", 1}, {"receipt_text", "b"}}), "b");
  EXPECT_EQ(read_receipt_text(Json::array()), std::nullopt);
}

TEST(ToolResultTexts, SeatedTerminalReceiptsNeedTheCommandSeat) {
  const std::vector<std::string> seated_paths{"a.ts"};
  const Json complete_seat{{"path", "a.ts"}, {"status", "complete"}};
  const Json plain{{"command", "ls"}, {"receiptText", " ran ls "}, {"inspectSeats", Json::array()}};
  EXPECT_EQ(terminal_seat_receipt_text(plain, seated_paths), "ran ls");
  const Json seated{{"command", "ls"}, {"receiptText", "ran ls"}, {"inspectSeats", Json::array({complete_seat})}};
  EXPECT_EQ(terminal_seat_receipt_text(seated, seated_paths),
            "✓ Ran: `ls`\n\n/a.ts (In CURRENT VERSIONS above)");
  EXPECT_EQ(terminal_seat_receipt_text(seated, {}), "✓ Ran: `ls`\n\n/a.ts");
  // Without a command of its own the run has no command seat and so no receipt.
  const Json no_command{{"receiptText", "ran ls"}, {"inspectSeats", Json::array({complete_seat})}};
  EXPECT_EQ(terminal_seat_receipt_text(no_command, seated_paths), std::nullopt);
  const Json deferred{{"sanitizedCommand", "cat b.ts"}, {"deferredDepositBlocks", Json::array({Json::object()})}};
  EXPECT_EQ(terminal_seat_receipt_text(deferred, seated_paths), "✓ Ran: `cat b.ts`");
}

}  // namespace
}  // namespace quorvex::tools
