#include "agent/tools/shared/result_texts/tool_result_texts.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "agent/core/tool_result.h"
#include "records/loose_readers.h"

namespace quorvex::tools {
namespace {

EditResultTexts edit_texts(const Json& result) { return records::read_loose_record<EditResultTexts>(result); }

std::optional<std::string> seat_receipt(Json result, const std::vector<std::string>& seated_paths) {
  return terminal_seat_receipt_text(tool_result_from_json(std::move(result)), seated_paths);
}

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
      {Json{{"completedChanges", Json::array({{{"kind", " create"}}})}}, "edit"},
      {Json{{"completedChanges", Json::array({{{"kind", "create"}}, "create"})}}, "edit"},
      {Json{{"completedChanges", Json::array({{{"kind", "create"}}, Json::array({{{"kind", "create"}}})})}}, "edit"},
      {Json{{"completedChanges", Json{{"kind", "create"}}}}, "edit"},
      {Json::object(), "edit"},
  };
  for (const auto& each : cases) EXPECT_EQ(edit_change_kind(edit_texts(each.result)), each.kind) << each.result.dump();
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
    EXPECT_EQ(render_edit_extras(edit_texts(each.result)), each.extras) << each.result.dump();

  const Json toolchains{
      {"architectureToolchains", Json::array({{{"language", "node"}, {"binaries", Json::array()}}})}};
  EXPECT_NE(render_edit_extras(edit_texts(toolchains)).find("HOST TOOLCHAIN"), std::string::npos);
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
    EXPECT_EQ(terminal_control_receipt_text(records::read_loose_record<TerminalControlTexts>(each.result)), each.text) << each.result.dump();
}

TEST(ToolResultTexts, RunReceiptsFallBackToTheOlderKey) {
  EXPECT_EQ(seat_receipt(Json{{"receiptText", 1}, {"receipt_text", " b "}}, {}), "b");
  EXPECT_EQ(seat_receipt(Json{{"receiptText", " "}}, {}), std::nullopt);
  EXPECT_EQ(seat_receipt(Json::array(), {}), std::nullopt);
}

TEST(ToolResultTexts, SeatedTerminalReceiptsNeedTheCommandSeat) {
  const std::vector<std::string> seated_paths{"a.ts"};
  const Json complete_seat{{"path", "a.ts"}, {"status", "complete"}};
  const Json plain{{"command", "ls"}, {"receiptText", " ran ls "}, {"inspectSeats", Json::array()}};
  EXPECT_EQ(seat_receipt(plain, seated_paths), "ran ls");
  const Json seated{{"command", "ls"}, {"receiptText", "ran ls"}, {"inspectSeats", Json::array({complete_seat})}};
  EXPECT_EQ(seat_receipt(seated, seated_paths),
            "✓ Ran: `ls`\n\n/a.ts (In CURRENT VERSIONS above)");
  EXPECT_EQ(seat_receipt(seated, {}), "✓ Ran: `ls`\n\n/a.ts");
  // Without a command of its own the run has no command seat and so no receipt.
  const Json no_command{{"receiptText", "ran ls"}, {"inspectSeats", Json::array({complete_seat})}};
  EXPECT_EQ(seat_receipt(no_command, seated_paths), std::nullopt);
  const Json deferred{{"sanitizedCommand", "cat b.ts"}, {"deferredDepositBlocks", Json::array({Json::object()})}};
  EXPECT_EQ(seat_receipt(deferred, seated_paths), "✓ Ran: `cat b.ts`");
}

}  // namespace
}  // namespace quorvex::tools
