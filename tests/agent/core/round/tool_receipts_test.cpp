#include "agent/core/round/tool_receipts.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "agent/core/round/tool_round_output.h"
#include "agent/core/round/unrun_tool_calls.h"
#include "agent/core/tool_result.h"
#include "agent/tools/terminal/terminal_results.h"
#include "agent/tools/workspace_query/workspace_query_input.h"
#include "agent/core/arguments/tool_input.h"
#include "records/record_json.h"

namespace quorvex::tools {
namespace {

ToolCall call_named(std::string name, Json arguments = Json::object()) {
  return ToolCall{"call-1", std::move(name), "transport-1", std::move(arguments)};
}

std::string receipt_text_of(const Json& value) { return value.dump(); }
std::string receipt_text_of(const ToolReceipt& receipt) { return tool_receipt_json(receipt).dump(); }

TEST(ToolReceipts, AnyAcceptedSpellingGetsTheCanonicalToolsWireKindAndKeepsItsName) {
  struct Case {
    const char* name;
    const char* wire_kind;
    const char* done_label;
  };
  const Case cases[] = {
      {"workspace_read_files", "inspect", "Inspected"},
      {" workspace.read_files ", "inspect", "Inspected"},
      {"read_file", "inspect", "Inspected"},
      {"vovovedi.query", "query", "Searched"},
      {"terminal.run", "terminal", "Terminal"},
      {"terminal.stop", "terminal_control", "Terminal"},
      {"file.edit", "mutation", "Applied"},
      {"navigate", "browser", "Agent Browser"},
      {"UserTools.snippets.stash", "snippet", "Snippets"},
      {"usertools.snippets.stash", "reject", "Working"},  // aliases are case-sensitive
      {"no_such_tool", "reject", "Working"},
      {"", "reject", "Working"},
  };
  for (const Case& c : cases) {
    const ToolCall call = call_named(c.name, Json{{"paths", Json::array({"a.txt"})}});
    ToolRoundOutput output;
    push_tool_done_receipt(output, call, tool_result_head(call, call_wire_kind(call)), "text", Json());
    ASSERT_EQ(output.receipts.size(), 1u);
    const Json receipt = tools::tool_receipt_json(output.receipts[0]);
    EXPECT_EQ(receipt["name"], c.name);
    EXPECT_EQ(receipt["wireKind"], c.wire_kind) << c.name;
    EXPECT_EQ(receipt["metadata"]["wireKind"], c.wire_kind) << c.name;
    EXPECT_EQ(receipt["label"], c.done_label) << c.name;
    EXPECT_EQ(output.results[0].wire_kind, c.wire_kind) << c.name;
    EXPECT_EQ(output.results[0].name, c.name);
  }
}

TEST(ToolReceipts, AnErrorReceiptOfAnUnknownToolIsARejectWithTheUnknownKindsLabels) {
  const ToolCall call = call_named("frobnicate", Json{{"x", 1}});
  EXPECT_EQ(receipt_text_of(build_tool_error_receipt(call, "no such tool")),
            R"({"args":{"x":1},"error":"no such tool","id":"call-1","label":"Failed",)"
            R"("metadata":{"wireKind":"reject","workspaceRuntime":true},"name":"frobnicate",)"
            R"("observation":{"kind":"frobnicate","summary":"no such tool"},"result":"no such tool",)"
            R"("status":"error","wireKind":"reject"})");
  EXPECT_EQ(build_tool_error_receipt(call, " CANCELLED ").label, "Stopped");
}

TEST(ToolReceipts, ErrorReceiptLabelsFollowTheMessage) {
  struct Case {
    const char* name;
    const char* message;
    const char* label;
  };
  const Case cases[] = {
      {"mcp_call", " CANCELLED ", "MCP Call stopped"},  {"mcp_call", "cancelled.", "MCP Call failed"},
      {"mcp_call", "canceled", "MCP Call failed"},      {"research_web", "cancelled", "Web search stopped"},
      {"research_codebase", "boom", "Research failed"}, {"user_snippets_search", "", "Snippet failed"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(build_tool_error_receipt(call_named(c.name), c.message).label, c.label)
        << c.name << c.message;
  }
}

TEST(ToolReceipts, ADoneReceiptTakesAGivenLabelTrimmedElseTheKindsDoneLabel) {
  struct Case {
    std::optional<std::string_view> label;
    const char* shown;
  };
  const Case cases[] = {
      {std::nullopt, "Searched"},
      {"", "Searched"},
      {" \t\u00a0", "Searched"},
      {"  Found 3 files \n", "Found 3 files"},
  };
  for (const Case& c : cases) {
    const ToolCall call = call_named("workspace_query", Json{{"query", "x"}});
    ToolRoundOutput output;
    push_tool_done_receipt(output, call, tool_result_from_json(Json{{"result", 1}}), "  the text \n",
                           Json{{"seen", true}}, c.label);
    const Json receipt = tool_receipt_json(output.receipts.at(0));
    EXPECT_EQ(receipt["label"], c.shown);
    EXPECT_EQ(receipt["result"], "  the text \n");  // unchanged
    EXPECT_EQ(
        receipt_text_of(receipt),
        std::string(R"({"args":{"query":"x"},"id":"call-1","label":")") + c.shown +
            R"(","metadata":{"wireKind":"query","workspaceRuntime":true},"name":"workspace_query",)"
            R"("observation":{"seen":true},"result":"  the text \n","status":"done","wireKind":"query"})");
    EXPECT_EQ(tool_results_json(output.results), tool_results_json(tool_results_from_json({Json{{"result", 1}}})));
  }
}

TEST(ToolReceipts, PushesAppendTheResultBeforeTheReceiptInCallOrder) {
  ToolRoundOutput output;
  const ToolCall first = call_named("workspace_query");
  ToolCall second = call_named("terminal_run");
  second.id = "call-2";
  push_tool_done_receipt(output, first, tool_result_from_json(Json{{"n", 1}}), "one", Json());
  push_tool_error_receipt(output, second, tool_result_from_json(Json{{"n", 2}}), "broke");
  ASSERT_EQ(output.results.size(), 2u);
  ASSERT_EQ(output.receipts.size(), 2u);
  EXPECT_EQ(output.results[1].body["n"], 2);
  EXPECT_EQ(output.receipts[0].status, "done");
  EXPECT_EQ(output.receipts[1].status, "error");
  EXPECT_EQ(output.receipts[1].id, "call-2");
  EXPECT_EQ(output.receipts[1].label, "Terminal failed");
}

TEST(ToolReceipts, SettingTheWireKindKeepsMetadataKeysOrReplacesMetadataThatIsNoObject) {
  struct Case {
    Json metadata;  // null: no metadata key at all
    bool present;
    Json expected;
  };
  const Case cases[] = {
      {Json(), true, Json{{"workspaceRuntime", true}, {"wireKind", "terminal"}}},
      {Json(), false, Json{{"workspaceRuntime", true}, {"wireKind", "terminal"}}},
      {Json("text"), true, Json{{"workspaceRuntime", true}, {"wireKind", "terminal"}}},
      {Json::array({1}), true, Json{{"workspaceRuntime", true}, {"wireKind", "terminal"}}},
      {Json{{"chatResearchTerminal", true}, {"wireKind", "old"}}, true,
       Json{{"chatResearchTerminal", true}, {"wireKind", "terminal"}}},
  };
  for (const Case& c : cases) {
    ToolReceipt receipt;
    receipt.id = "x";
    receipt.wire_kind = "mutation";
    if (c.present) receipt.metadata = c.metadata;
    set_receipt_wire_kind(receipt, "terminal");
    EXPECT_EQ(receipt.wire_kind, "terminal");
    EXPECT_EQ(receipt.metadata, c.expected) << c.metadata.dump();
  }
}

TEST(ToolReceipts, QueryAndInspectFailureResultsReadTheirArguments) {
  const ToolCall query =
      call_named("workspace.query", Json{{"query", " a "}, {"queries", {"a", 3, "", "b"}}});
  EXPECT_EQ(
      receipt_text_of(tool_result_json(
          build_query_failure_result(query, named_queries(read_tool_input<WorkspaceQueryInput>(query.arguments).value()),
                                     "index missing"))),
      R"({"emittedArguments":{"queries":["a",3,"","b"],"query":" a "},"error":"index missing",)"
      R"("id":"call-1","name":"workspace.query","queries":["a","b"],"transportToolCallId":"transport-1",)"
      R"("wireKind":"query"})");

  const ToolCall inspect = call_named("read", Json{{"paths", {" ", ""}}, {"path", " src/a.ts "}});
  const Json result = tool_result_json(build_read_files_failure_result(inspect, "outside the folder"));
  EXPECT_EQ(result["inspectPaths"], Json::array({"src/a.ts"}));
  EXPECT_EQ(result["wireKind"], "inspect");
  EXPECT_EQ(result["error"], "outside the folder");

  const ToolCall no_arguments = call_named("workspace_read_files", Json());  // null arguments
  EXPECT_EQ(tool_result_json(build_read_files_failure_result(no_arguments, "x"))["inspectPaths"], Json::array());
  EXPECT_EQ(tool_result_json(build_read_files_failure_result(no_arguments, "x"))["emittedArguments"], Json());
}

TEST(ToolReceipts, TerminalFailuresPairWithAnErrorReceiptOfTheTerminalKinds) {
  ToolRoundOutput output;
  const ToolCall run = call_named("terminal_command", Json::object());
  push_tool_error_receipt(output, run, build_terminal_failure_result(run, kTerminalRunNeedsCommand),
                          kTerminalRunNeedsCommand);
  const ToolCall send = call_named("terminal.send", Json{{"session_id", 3}});
  push_tool_error_receipt(output, send,
                          build_terminal_control_failure_result(send, "send", kNoTerminalCoreForWindow),
                          kNoTerminalCoreForWindow);
  ASSERT_EQ(output.results.size(), 2u);
  EXPECT_EQ(output.results[0].body["command"], "");
  EXPECT_EQ(output.results[0].body["terminalStatus"], "failed");
  EXPECT_EQ(output.receipts[0].status, "error");
  EXPECT_EQ(output.receipts[0].wire_kind, "terminal");
  EXPECT_EQ(output.receipts[0].error, "terminal.run requires a non-empty command.");
  EXPECT_EQ(output.receipts[1].wire_kind, "terminal_control");
  EXPECT_EQ(output.receipts[1].label, "Terminal failed");
}

TEST(UnrunToolCalls, RedirectMessagesCarryTheCountAndTheTrimmedCommand) {
  struct Case {
    std::optional<std::string> last_command;
    std::uint32_t count;
    const char* message;
  };
  const Case cases[] = {
      {"  npm test \n", 3,
       "you called this 3x already with the same request: `npm test`. Nothing will change. Find another "
       "path."},
      {std::nullopt, 4,
       "you called this 4x already with the same request. Nothing will change. Find another path."},
      {" \t", 0, "you called this 0x already with the same request. Nothing will change. Find another path."},
  };
  for (const Case& c : cases) {
    const ToolCall call = call_named("terminal.run", Json{{"command", "npm test"}});
    ToolRoundOutput output;
    answer_repeated_tool_call(call, RepeatedCallState{c.last_command, c.count}, output);
    ASSERT_EQ(output.results.size(), 1u);
    ASSERT_EQ(output.receipts.size(), 1u);
    const Json result = tool_result_json(output.results[0]);
    EXPECT_EQ(result["content"], c.message);
    EXPECT_EQ(result["error"], c.message);
    EXPECT_EQ(result["executedCount"], c.count);
    EXPECT_EQ(result["lastCommand"], c.last_command ? Json(*c.last_command) : Json());  // kept untrimmed
    EXPECT_EQ(result["wireKind"], "repeated_request");
    EXPECT_EQ(result["code"], "duplicate_tool_call_redirect");
    EXPECT_EQ(result["name"], "terminal.run");
    const Json receipt = tools::tool_receipt_json(output.receipts[0]);
    EXPECT_EQ(receipt, (Json{{"id", "call-1"},
                             {"name", "terminal.run"},
                             {"args", {{"command", "npm test"}}},
                             {"status", "error"},
                             {"code", "duplicate_tool_call_redirect"},
                             {"label", c.message},
                             {"result", c.message},
                             {"error", c.message},
                             {"observation",
                              {{"kind", "duplicate_tool_call_redirect"},
                               {"code", "duplicate_tool_call_redirect"},
                               {"summary", c.message},
                               {"executedCount", c.count}}},
                             {"metadata", {{"workspaceRuntime", true}, {"wireKind", "repeated_request"}}},
                             {"wireKind", "repeated_request"}}));
  }
}

TEST(UnrunToolCalls, ARefusedCallHasOnlyTheHeadAndTheError) {
  const ToolCall call = call_named("files_create_new", Json{{"path", "a"}});
  const Json result = tool_result_json(build_rejected_tool_result(call, "nope"));
  EXPECT_EQ(result, (Json{{"id", "call-1"},
                          {"name", "files_create_new"},
                          {"transportToolCallId", "transport-1"},
                          {"emittedArguments", {{"path", "a"}}},
                          {"wireKind", "reject"},
                          {"error", "nope"}}));
}

TEST(UnrunToolCalls, ACallWithoutAFolderIsRefusedWithTheChatInTheMessage) {
  ToolRoundOutput output;
  reject_tool_call_without_folder(call_named("terminal_run"), "chat-7", output);
  const std::string message =
      "Chat `chat-7` has no folder bind. File inspection, file mutation, and terminal tools are unavailable "
      "until "
      "the user opens a folder.";
  ASSERT_EQ(output.results.size(), 1u);
  EXPECT_EQ(output.results[0].wire_kind, "reject");
  EXPECT_EQ(output.results[0].body["error"], message);
  EXPECT_EQ(output.receipts.at(0).status, "error");
  EXPECT_EQ(output.receipts.at(0).error, message);
  EXPECT_EQ(output.receipts.at(0).wire_kind, "terminal");  // the receipt tells the tool's own kind
  EXPECT_EQ(output.receipts.at(0).label, "Terminal failed");
}

// A stopped call's card says it stopped, not that it failed: whatever the message, its label is its
// family's stopped label.
TEST(UnrunToolCalls, StoppedCallsKeepTheirToolsWireKindAndShowTheStoppedLabel) {
  struct Case {
    const char* name;
    const char* wire_kind;
    const char* label;
  };
  const Case cases[] = {
      {"terminal_run", "terminal", "Terminal stopped"},
      {"research.web", "research", "Web search stopped"},
      {"research_codebase", "workspace_research", "Research stopped"},
      {"made_up", "reject", "Stopped"},
  };
  for (const Case& c : cases) {
    const ToolCall call = call_named(c.name, Json{{"q", 1}});
    const Json result = tool_result_json(build_stopped_tool_result(call, kStoppedByUser));
    EXPECT_EQ(result["wireKind"], c.wire_kind);
    EXPECT_EQ(result["stopped"], true);
    EXPECT_EQ(result["error"], "Stopped by user.");
    EXPECT_FALSE(result.contains("status"));
    const Json receipt = tool_receipt_json(build_tool_stopped_receipt(call, kStoppedByUser));
    EXPECT_EQ(receipt, (Json{{"id", "call-1"},
                             {"name", c.name},
                             {"args", {{"q", 1}}},
                             {"status", "stopped"},
                             {"label", c.label},
                             {"result", "Stopped by user."},
                             {"observation", {{"kind", c.name}, {"summary", "Stopped by user."}}},
                             {"metadata",
                              {{"workspaceRuntime", true},
                               {"streamedToolStart", false},
                               {"streamedSemanticToolStart", false},
                               {"wireKind", c.wire_kind}}},
                             {"wireKind", c.wire_kind}}));
  }
  EXPECT_EQ(build_tool_stopped_receipt(call_named("terminal_run"), "cancelled").label, "Terminal stopped");
}

TEST(ToolReceipts, EveryShapeOfReceiptWritesTheSameText) {
  // The window and the stored turns read these texts: key order, and which keys are absent, stay put.
  const ToolCall call = call_named("workspace_read_files", Json{{"paths", {"a.ts"}}});
  const std::string args = R"("args":{"paths":["a.ts"]},)";
  const std::string name = R"("name":"workspace_read_files",)";
  const auto quoted = [](std::string_view text) { return Json(std::string(text)).dump(); };
  const std::string stop_label = quoted("Inspect stopped");
  const std::string repeat = quoted("you called this 2x already with the same request: `ls`. Nothing will change. "
                                    "Find another path.");
  const std::string code = quoted(kDuplicateToolCallRedirect);

  ToolRoundOutput done;
  const ToolResult result = tool_result_from_json(Json{{"id", "call-1"}});
  push_tool_done_receipt(done, call, result, "2 files", Json{{"kind", "read"}});
  push_tool_done_receipt(done, call, result, "", Json::object(), std::string_view("  Read a.ts "));
  push_tool_done_receipt(done, call, result, "x", nullptr, std::string_view("   "));
  push_tool_error_receipt(done, call, result, "boom");
  answer_repeated_tool_call(call, RepeatedCallState{std::string(" ls "), 2}, done);
  ToolReceipt patched;
  patched.metadata = 5;
  patched.status = "done";
  set_receipt_wire_kind(patched, "query");
  ToolReceipt kept;
  kept.metadata = {{"flight", "f"}};
  set_receipt_wire_kind(kept, "mutation");

  struct Case {
    const char* what;
    ToolReceipt receipt;
    std::string text;
  };
  const Case cases[] = {
      {"done", done.receipts[0],
       "{" + args + R"("id":"call-1","label":"Inspected","metadata":{"wireKind":"inspect","workspaceRuntime":true},)" +
           name + R"("observation":{"kind":"read"},"result":"2 files","status":"done","wireKind":"inspect"})"},
      {"done with a label", done.receipts[1],
       "{" + args + R"("id":"call-1","label":"Read a.ts","metadata":{"wireKind":"inspect","workspaceRuntime":true},)" +
           name + R"("observation":{},"result":"","status":"done","wireKind":"inspect"})"},
      {"done with a blank label and no observation", done.receipts[2],
       "{" + args + R"("id":"call-1","label":"Inspected","metadata":{"wireKind":"inspect","workspaceRuntime":true},)" +
           name + R"("observation":null,"result":"x","status":"done","wireKind":"inspect"})"},
      {"error", done.receipts[3],
       "{" + args + R"("error":"boom","id":"call-1","label":)" + quoted(tool_receipt_label(call, "boom")) +
           R"(,"metadata":{"wireKind":"inspect","workspaceRuntime":true},)" + name +
           R"("observation":{"kind":"workspace_read_files","summary":"boom"},"result":"boom","status":"error",)"
           R"("wireKind":"inspect"})"},
      {"repeated", done.receipts[4],
       "{" + args + R"("code":)" + code + R"(,"error":)" + repeat + R"(,"id":"call-1","label":)" + repeat +
           R"(,"metadata":{"wireKind":"repeated_request","workspaceRuntime":true},)" + name +
           R"("observation":{"code":)" + code + R"(,"executedCount":2,"kind":)" + code + R"(,"summary":)" + repeat +
           R"(},"result":)" + repeat + R"(,"status":"error","wireKind":"repeated_request"})"},
      {"stopped", build_tool_stopped_receipt(call, kStoppedByUser),
       "{" + args + R"("id":"call-1","label":)" + stop_label +
           R"(,"metadata":{"streamedSemanticToolStart":false,"streamedToolStart":false,"wireKind":"inspect",)"
           R"("workspaceRuntime":true},)" +
           name + R"("observation":{"kind":"workspace_read_files","summary":"Stopped by user."},)"
           R"("result":"Stopped by user.","status":"stopped","wireKind":"inspect"})"},
      {"metadata that is no object", patched,
       R"({"args":null,"id":"","label":"","metadata":{"wireKind":"query","workspaceRuntime":true},"name":"",)"
       R"("observation":null,"result":"","status":"done","wireKind":"query"})"},
      {"metadata kept", kept,
       R"({"args":null,"id":"","label":"","metadata":{"flight":"f","wireKind":"mutation"},"name":"",)"
       R"("observation":null,"result":"","status":"","wireKind":"mutation"})"},
  };
  for (const Case& c : cases) {
    const auto text = to_json_text(tool_receipt_json(c.receipt));
    ASSERT_TRUE(text.ok()) << c.what;
    EXPECT_EQ(*text, c.text) << c.what;
  }
}

TEST(ToolRoundOutput, TheRoundObjectWritesOnlyWhatTheRoundHas) {
  struct Case {
    const char* what;
    ToolRoundOutput output;
    std::string text;
  };
  ToolRoundOutput with_cached;
  with_cached.side_usage.cached_tokens = 5;
  ToolRoundOutput with_cost;
  with_cost.side_usage.cost = 0.25;
  ToolRoundOutput with_nan_cost;
  with_nan_cost.side_usage.cost = std::numeric_limits<double>::quiet_NaN();
  ToolRoundOutput empty_answer;
  empty_answer.architecture_owned_response = "";
  ToolRoundOutput sealed;
  sealed.seal_turn = true;
  sealed.architecture_owned_response = "Done.";
  llm::SideCallTrace trace;
  trace.side_call_title = "T";
  trace.started_at = "2026-01-01T00:00:00Z";
  sealed.side_traces = {trace};
  const std::string trace_text = records::to_json_value(trace).dump();
  sealed.results = {tool_result_from_json(Json{{"id", "a"}})};
  ToolReceipt receipt;
  receipt.id = "a";
  receipt.name = "n";
  receipt.args = Json::object();
  receipt.status = "done";
  receipt.label = "L";
  receipt.result = "r";
  receipt.observation = Json::object();
  receipt.metadata = {{"workspaceRuntime", true}, {"wireKind", "query"}};
  receipt.wire_kind = "query";
  sealed.receipts = {receipt};
  const Case cases[] = {
      {"nothing", ToolRoundOutput{}, R"({"ok":true,"results":[],"toolEvents":[]})"},
      {"cached tokens only", with_cached,
       R"({"ok":true,"results":[],"sideUsage":{"cached_tokens":5,"completion_tokens":0,"cost":0.0,)"
       R"("prompt_tokens":0,"total_tokens":0},"toolEvents":[]})"},
      {"cost only", with_cost,
       R"({"ok":true,"results":[],"sideUsage":{"cached_tokens":0,"completion_tokens":0,"cost":0.25,)"
       R"("prompt_tokens":0,"total_tokens":0},"toolEvents":[]})"},
      {"a cost that is no number", with_nan_cost,
       R"({"ok":true,"results":[],"sideUsage":{"cached_tokens":0,"completion_tokens":0,"cost":null,)"
       R"("prompt_tokens":0,"total_tokens":0},"toolEvents":[]})"},
      {"an empty answer", empty_answer,
       R"({"architectureOwnedResponseToUser":"","ok":true,"results":[],"toolEvents":[]})"},
      {"sealed", sealed,
       R"({"architectureOwnedResponseToUser":"Done.","ok":true,)"
       R"("results":[{"emittedArguments":null,"id":"a","name":"","transportToolCallId":"","wireKind":""}],)"
       R"("sealTurn":true,)"
       R"("sideTraces":[)" + trace_text + R"(],"toolEvents":[{"args":{},"id":"a","label":"L",)"
       R"("metadata":{"wireKind":"query","workspaceRuntime":true},"name":"n","observation":{},"result":"r",)"
       R"("status":"done","wireKind":"query"}]})"},
  };
  for (const Case& c : cases) {
    const auto text = to_json_text(tool_round_result_json(c.output));
    ASSERT_TRUE(text.ok()) << c.what;
    EXPECT_EQ(*text, c.text) << c.what;
  }
}

TEST(ToolRoundOutput, RejectingARoundRefusesEveryCallInOrderWithOneReason) {
  std::vector<ToolCall> calls = {call_named("workspace_query"), call_named("terminal_run"),
                                 call_named("nope")};
  calls[1].id = "call-2";
  calls[2].id = "call-3";
  const ToolRoundOutput output = reject_all_tool_calls(calls, "dispatcher failed: no model");
  ASSERT_EQ(output.results.size(), 3u);
  ASSERT_EQ(output.receipts.size(), 3u);
  const char* receipt_kinds[] = {"query", "terminal", "reject"};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(tool_result_json(output.results[i]),
              tool_result_json(build_rejected_tool_result(calls[i], "dispatcher failed: no model")));
    EXPECT_EQ(output.receipts[i], build_tool_error_receipt(calls[i], "dispatcher failed: no model"));
    EXPECT_EQ(output.results[i].wire_kind, "reject");
    EXPECT_EQ(output.receipts[i].wire_kind, receipt_kinds[i]);
  }
  EXPECT_TRUE(reject_all_tool_calls({}, "x").results.empty());
  EXPECT_TRUE(reject_all_tool_calls({}, "x").receipts.empty());
}

TEST(ToolRoundOutput, ACallsContextCopiesTheTurnsSideCallSettings) {
  ToolTurnContext turn;
  turn.api_key = "sk-1";
  turn.side_call_model = "side/model";
  turn.thread_id = "thread-9";
  turn.endpoint = "http://127.0.0.1:8080/v1";
  const ToolCallContext context = tool_call_context(turn);
  turn.api_key = "changed";
  turn.endpoint.reset();
  EXPECT_EQ(context, (ToolCallContext{"sk-1", "side/model", "thread-9", "http://127.0.0.1:8080/v1"}));
  EXPECT_EQ(tool_call_context(ToolTurnContext{}).endpoint, std::nullopt);
}

}  // namespace
}  // namespace quorvex::tools
