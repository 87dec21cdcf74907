#include "agent/receipts/tool_message_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "agent/core/tool_result.h"

namespace quorvex::tools {
namespace {

struct Case {
  const char* what;
  Json result;
  bool inline_bodies;
  std::string text;
};

void expect_texts(const std::vector<Case>& cases) {
  const std::vector<std::string> seated = {"src/seated.ts"};
  for (const Case& c : cases) {
    EXPECT_EQ(render_tool_message_text(tool_result_from_json(c.result), seated, c.inline_bodies), c.text) << c.what;
  }
}

// A created file with its deposited body: the edit tools' result, carrying the file's block as a hand-off
// carries it.
Json created_with_body() {
  Json result = {{"wireKind", "mutation"},
                 {"completedChanges",
                  Json::array({{{"kind", "create"}, {"path", "src/new.ts"}, {"new_content", "x\n"}, {"content_bytes", 2}}})}};
  write_handoff_deposit(HandoffDeposit{{Json{{"path", "src/new.ts"}, {"content", "x"}}}}, result);
  return result;
}

Json edited(const std::string& path) {
  return {
      {"wireKind", "mutation"},
      {"completedChanges",
       Json::array({{{"kind", "edit"}, {"path", path}, {"old_content", "a\nb"}, {"new_content", "a\nB"}}})}};
}

const char* const kNewBody = "###### FILE\nsourceFile: /src/new.ts\n```ts\nx\n```\n###### END FILE";

TEST(ToolMessageText, RepeatedCallsReadTheRedirect) {
  const std::string short_five =
      "you called this 5x already with the same request. Nothing will change. Find another path.";
  expect_texts({
      {"content first",
       {{"code", "duplicate_tool_call_redirect"}, {"content", " go elsewhere "}, {"error", "e"}},
       false,
       "go elsewhere"},
      {"error next", {{"wireKind", "repeated_request"}, {"content", " "}, {"error", " e "}}, false, "e"},
      {"rebuilt, short", {{"code", "duplicate_tool_call_redirect"}, {"executedCount", 5}}, false, short_five},
      {"rebuilt, with the command",
       {{"wireKind", " repeated_request "},
        {"executedCount", 3},
        {"lastCommand", "  npm test "},
        {"failed", true}},
       true,
       "you called this 3x already with the same request: `npm test`. Nothing will change. Find another "
       "path."},
      {"a count that is no count",
       {{"wireKind", "repeated_request"}, {"executedCount", -2}},
       false,
       "you called this 0x already with the same request. Nothing will change. Find another path."},
      {"a fractional count",
       {{"wireKind", "repeated_request"}, {"executedCount", 2.5}},
       false,
       "you called this 0x already with the same request. Nothing will change. Find another path."},
  });
}

TEST(ToolMessageText, FailedResultsReadTheirFailureText) {
  const Json missing_seat = Json::array({{{"path", "gone.ts"}, {"status", "missing"}}});
  expect_texts({
      {"refused", {{"wireKind", "reject"}, {"error", " not offered "}}, false, "Tool failed.\nnot offered"},
      {"mcp error", {{"wireKind", "mcp"}, {"error", "boom"}, {"content", "c"}}, false, "MCP failed.\nboom"},
      {"browser not ok",
       {{"wireKind", "browser"}, {"ok", false}, {"content", " page gone "}},
       false,
       "Browser attempted.\npage gone"},
      {"edit without changes",
       {{"wireKind", "mutation"}, {"completedChanges", Json::array()}},
       false,
       "Mutation rejected: no write-proven completedChanges."},
      {"inspect with a seat",
       {{"wireKind", "inspect"}, {"inspectSeats", missing_seat}},
       false,
       "/gone.ts: no such file."},
      {"inspect without seats",
       {{"wireKind", "inspect"}, {"error", "disk"}},
       false,
       "Inspect failed: no typed seat outcomes."},
      {"terminal with a receipt",
       {{"wireKind", "terminal"}, {"error", "x"}, {"receiptText", " exit 2 "}},
       false,
       "exit 2"},
      {"terminal inline", {{"wireKind", "terminal"}, {"error", " spawn "}}, true, "Terminal failed: spawn"},
      {"no kind", {{"error", "e"}}, false, "Tool failed.\ne"},
  });
}

TEST(ToolMessageText, InlineBodiesCarryFileBodiesForInspectAndEdits) {
  Json with_failure = edited("src/b.ts");
  with_failure["applyFailures"] = Json::array({{{"message", "Edit 2 did not match."}}});
  Json failure_only = with_failure;
  failure_only.erase("completedChanges");
  Json created_with_failure = created_with_body();
  created_with_failure["applyFailures"] = with_failure["applyFailures"];
  expect_texts({
      {"inspect, whatever it fails",
       {{"wireKind", "inspect"}, {"inspectSeats", Json::array({{{"path", "e.ts"}, {"status", "complete"}}})}},
       true,
       "/e.ts: inspect produced no file body."},
      {"created with its body", created_with_body(), true,
       std::string("Created Successfully. Full file represented below.\n\n") + kNewBody},
      {"created, body and notes", created_with_failure, true,
       std::string("Created Successfully. Full file represented below.\n\n") + kNewBody +
           "\n\nEdit 2 did not match."},
      {"edit without bodies: the notes", with_failure, true, "Edit 2 did not match."},
      {"failed edit: its notes", failure_only, true, "Edit 2 did not match."},
      {"edit with neither: the mint without seated paths", edited("src/seated.ts"), true,
       "\u2713 Edited: src/seated.ts\n\n```diff\n--- src/seated.ts\n+++ src/seated.ts\n@@ -2,1 +2,1 "
       "@@\n-b\n+B\n```"},
      {"edit with nothing at all", {{"wireKind", "mutation"}}, true, ""},
      {"a live terminal goes on", {{"wireKind", "terminal"}, {"receiptText", "ran"}}, true, "ran"},
      {"other kinds go on", {{"wireKind", "query"}, {"content", " hits "}}, true, "hits"},
  });
}

TEST(ToolMessageText, SuccessfulResultsReadTheirKindsText) {
  const Json seats = Json::array({{{"path", "src/a.ts"}, {"status", "complete"}, {"hasBlocks", true}}});
  expect_texts({
      {"ask",
       {{"wireKind", "ask"}, {"questions", {{{"answer", " yes "}}, {{"answer", ""}}, {{"answer", "2"}}}}},
       false,
       "yes\n2"},
      {"ask, content",
       {{"wireKind", "ask"}, {"questions", Json::array()}, {"content", " later "}},
       false,
       "later"},
      {"ask without answers", {{"wireKind", "ask"}}, false, ""},
      {"inspect",
       {{"wireKind", "inspect"}, {"inspectSeats", seats}},
       false,
       "\u2713 Read into CURRENT VERSIONS: /src/a.ts"},
      {"edit, seated", edited("src/seated.ts"), false,
       "\u2713 Edited: src/seated.ts\n\n```diff\n--- src/seated.ts\n+++ src/seated.ts\n@@ -2,1 +2,1 "
       "@@\n-b\n+B\n```"
       "\n\nUpdated in CURRENT VERSIONS."},
      {"terminal",
       {{"wireKind", "terminal"}, {"receiptText", " Terminal Command Receipt "}},
       false,
       "Terminal Command Receipt"},
      {"terminal that seated files",
       {{"wireKind", "terminal"},
        {"command", "cat src/seated.ts"},
        {"receiptText", "r"},
        {"inspectSeats", Json::array({{{"path", "src/seated.ts"}, {"status", "complete"}}})}},
       false,
       "\u2713 Ran: `cat src/seated.ts`\n\n/src/seated.ts (In CURRENT VERSIONS above)"},
      {"stop",
       {{"wireKind", "terminal_control"}, {"terminalVerb", "stop"}, {"command", "npm run dev"}},
       false,
       "Stopped\nstatus: stopped\ncommand: npm run dev"},
      {"send with nothing known", {{"wireKind", "terminal_control"}, {"terminalVerb", "send"}}, false, ""},
      {"mcp content",
       {{"wireKind", "mcp"}, {"content", "  tool said hi "}, {"displayResult", "d"}},
       false,
       "tool said hi"},
      {"mcp display", {{"wireKind", "mcp"}, {"content", " "}, {"displayResult", " shown "}}, false, "shown"},
      {"mcp nothing", {{"wireKind", "mcp"}}, false, ""},
      {"workspace research", {{"wireKind", "workspace_research"}, {"content", "w"}}, false, "w"},
      {"whiteboard", {{"wireKind", "whiteboard"}, {"content", 3}, {"displayResult", "x"}}, false, "x"},
      {"skill", {{"wireKind", "skill"}, {"content", "loaded"}}, false, ""},
      {"unknown kind", {{"wireKind", "novel"}, {"content", "c"}}, false, ""},
  });
}

}  // namespace
}  // namespace quorvex::tools
