// The tools whose readers read their own record of a result (a skill's body, a query's queries and paths, a
// read's paths) read the record a result read in from JSON came in with, and read the members alike when
// it keeps none.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "agent/core/result_outcome.h"
#include "agent/core/tool_result.h"
#include "agent/core/tool_unit.h"
#include "agent/receipts/fire_receipt.h"
#include "agent/receipts/receipt_status.h"
#include "agent/receipts/tool_message_text.h"
#include "agent/tools/agent_tool_list.h"
#include "agent/tools/analysis/analysis_receipt_lines.h"
#include "agent/tools/ask/ask_answers.h"
#include "agent/tools/browser/browser_receipt_lines.h"
#include "agent/tools/mcp/mcp_call_results.h"
#include "agent/tools/shared/change_summary/change_summary.h"
#include "agent/tools/shared/result_texts/tool_result_texts.h"
#include "agent/tools/shared/terminal_results/terminal_result_readers.h"
#include "agent/tools/snippets/snippets_tool.h"
#include "agent/tools/terminal/result_checks.h"
#include "agent/tools/whiteboard/whiteboard_result_body.h"
#include "agent/tools/read_files/read_files_result.h"
#include "agent/tools/skills/loaded_skills.h"
#include "agent/tools/skills/workspace_skills.h"
#include "agent/tools/workspace_query/workspace_query_receipt_lines.h"
#include "agent/tools/workspace_query/workspace_query_result.h"
#include "testing/tool_result_roads.h"

namespace quorvex::tools {
namespace {

using testing::tool_result_roads;
using testing::ToolResultRoads;

TEST(ReadInAnswers, EachToolReadsItsRecordOfTheMembersOnBothRoads) {
  const ToolResultRoads skill =
      tool_result_roads("skill_use", "skill", Json{{"skill", " review "}, {"content", 3}, {"skillBody", " # Review "}});
  ASSERT_NE(skill.read_in.answer_as<SkillUseBody>(), nullptr);
  const ToolResultRoads older = tool_result_roads("skill_use", "skill", Json{{"skill", " review "}, {"skillBody", " # Review\n "}});
  for (const ToolResultRoads* roads : {&skill, &older}) {
    for (const ToolResult* result : {&roads->read_in, &roads->members_only}) {
      std::vector<LoadedSkill> loaded;
      collect_loaded_skills({result, 1}, loaded);
      const std::vector<LoadedSkill> expected =
          roads == &skill ? std::vector<LoadedSkill>{} : std::vector<LoadedSkill>{{"review", "# Review"}};
      EXPECT_EQ(loaded, expected);
      EXPECT_TRUE(is_skill_load_entry(*result));
    }
  }

  const ToolResultRoads query = tool_result_roads(
      "workspace_query", "query",
      Json{{"queries", Json::array({" b ", "", 4})}, {"query", " a "}, {"paths", Json::array({" x.ts ", " ", 1})}});
  ASSERT_NE(query.read_in.answer_as<WorkspaceQueryResult>(), nullptr);
  for (const ToolResult* result : {&query.read_in, &query.members_only}) {
    EXPECT_EQ(query_receipt_paths(*result), std::vector<std::string>{"x.ts"});
    const FireReceipt fired = fire_tool_receipts({result, 1});
    ASSERT_EQ(fired.count("c1"), 1u);
    EXPECT_EQ(fired.at("c1").arguments, R"({"queries":["a","b"]})");
  }

  const ToolResultRoads read = tool_result_roads("workspace_read_files", "inspect", Json{{"inspectPaths", Json::array({" a.ts ", "", 2})}});
  ASSERT_NE(read.read_in.answer_as<ReadFilesResult>(), nullptr);
  for (const ToolResult* result : {&read.read_in, &read.members_only}) {
    const FireReceipt fired = fire_tool_receipts({result, 1});
    ASSERT_EQ(fired.count("c1"), 1u);
    EXPECT_EQ(fired.at("c1").arguments, R"({"paths":["a.ts"]})");
  }
}


// What every reader after the arm makes of one result: the call it restates, its receipt lines (as passed
// and as failed), whether its receipt counts it failed, and the message the model reads.
Json what_readers_read(const ToolResult& result) {
  Json read = Json::object();
  const FireReceipt fired = fire_tool_receipts({&result, 1});
  if (auto found = fired.find(result.id); found != fired.end()) {
    read["fired"] = Json{{"name", found->second.name}, {"arguments", found->second.arguments}};
  }
  const bool failed = wire::tool_receipt_status(result);
  read["failed"] = failed;
  if (const ToolFamily* family = find_tool_family_of_wire_kind(result.wire_kind); family && family->receipt_lines) {
    read["lines"] = render_change_summary_lines(family->receipt_lines(result, false), {});
    read["linesFailed"] = render_change_summary_lines(family->receipt_lines(result, true), {});
  }
  read["message"] = render_tool_message_text(result, {"src/a.ts"}, false);
  read["messageInline"] = render_tool_message_text(result, {"src/a.ts"}, true);
  return read;
}

// The tools whose readers took their record by key at each read (a terminal run and its control, the
// whiteboard, the browser, a question, the snippets, the analysis, an MCP call): read in, each result keeps
// its tool's record, and every reader reads the same of it as of the same members kept without one.
TEST(ReadInAnswers, TheRestOfTheToolsKeepTheirRecordReadInAndTheirReadersReadTheSame) {
  struct Case {
    const char* name;
    const char* wire_kind;
    Json members;
    std::function<bool(const ToolResult&)> keeps;  // the read-in result keeps its tool's record
    Json expected;  // a part of what the readers read
  };
  const std::vector<Case> cases = {
      {"terminal_run", "terminal",
       {{"command", " npm run dev "}, {"terminalStatus", "running"}, {"detectedUrls", {" http://127.0.0.1:5173/ ", ""}},
        {"inspectSeats", {"src/a.ts"}}, {"receiptText", " started "}},
       [](const ToolResult& r) {
         return r.answer_as<TerminalResultFacts>() != nullptr && r.answer_as<ChangeSummaryFacts>() != nullptr;
       },
       {{"failed", false}, {"lines", "background: `npm run dev`"}}},
      {"terminal_run", "terminal", {{"command", "make"}, {"terminalStatus", "failed"}, {"exitCode", 2}, {"stderr", "boom"}},
       [](const ToolResult& r) { return r.answer_as<TerminalResultFacts>() != nullptr; }, {{"failed", true}}},
      {"terminal_run", "terminal", {{"command", "ls"}, {"rejected", true}, {"receipt_text", " refused "}},
       [](const ToolResult& r) { return tool_result_rejected(r); }, {{"failed", true}}},
      {"terminal_stop", "terminal_control",
       {{"terminalVerb", " stop "}, {"sessionId", "s1"}, {"terminalStatus", "stopped"}, {"command", "npm run dev"}},
       [](const ToolResult& r) {
         return r.answer_as<TerminalControlTexts>() != nullptr && r.answer_as<ChangeSummaryFacts>() != nullptr;
       },
       {{"message", "Stopped\nstatus: stopped\ncommand: npm run dev"}}},
      {"terminal_send", "terminal_control", {{"terminalVerb", "send"}, {"status", " waiting "}, {"receipt_text", " sent y "}},
       [](const ToolResult& r) { return r.answer_as<TerminalControlTexts>() != nullptr; }, {{"message", "sent y"}}},
      {"user_explain_with_whiteboard", "whiteboard",
       {{"title", " Flow "}, {"scenes", Json::array({Json::object(), Json::object()})}, {"content", "drawn"}},
       [](const ToolResult& r) { return r.answer_as<WhiteboardResultBody>() != nullptr; },
       {{"fired", {{"name", "user_explain_with_whiteboard"}, {"arguments", R"({"sceneCount":2,"title":"Flow"})"}}}}},
      {"browser_nav", "browser", {{"action", " navigate "}, {"url", " http://127.0.0.1:3000/ "}, {"ok", false}},
       [](const ToolResult& r) { return r.answer_as<BrowserReceiptResult>() != nullptr; }, {{"failed", true}}},
      {"browser_view", "browser", {{"action", "view"}, {"url", "http://127.0.0.1:3000/"}, {"ok", true}, {"content", "page"}},
       [](const ToolResult& r) { return r.answer_as<BrowserReceiptResult>() != nullptr; }, {{"failed", false}}},
      {"user_ask_question", "ask",
       {{"questions", Json::array({Json{{"id", " q1 "}, {"prompt", " Which? "}, {"answer", " A "}}, 7})}},
       [](const ToolResult& r) { return r.answer_as<AskResultBody>() != nullptr; }, Json::object()},
      {"user_snippets_search", "snippet", {{"snippetKind", " search "}, {"query", " loops "}, {"hitCount", 2}},
       [](const ToolResult& r) { return r.answer_as<SnippetResultBody>() != nullptr; }, Json::object()},
      {"glimmerod_analyze", "rerireda",
       {{"overviewPath", " docs/overview.md "}, {"fileCount", 12}, {"content", " the overview "}},
       [](const ToolResult& r) { return r.answer_as<AnalysisReceiptResult>() != nullptr; },
       {{"message", "the overview"}}},
      {"mcp_call", "mcp", {{"server", " github "}, {"tool", " search "}, {"error", " down "}},
       [](const ToolResult& r) { return r.answer_as<McpCallBody>() != nullptr && !result_outcome(r).error.empty(); },
       {{"failed", true}, {"lines", "MCP failed: github.search\n\ndown"}}},
      {"mcp_call", "mcp", {{"server", " github "}, {"tool", " search "}, {"content", " 3 hits "}},
       [](const ToolResult& r) { return r.answer_as<McpCallBody>() != nullptr; },
       {{"failed", false}, {"fired", {{"name", "mcp_call"}, {"arguments", R"({"server":"github","tool":"search"})"}}}}},
  };
  for (const Case& each : cases) {
    const std::string what = std::string(each.name) + " " + each.members.dump();
    const ToolResultRoads roads = tool_result_roads(each.name, each.wire_kind, each.members);
    ASSERT_NE(roads.read_in.answer, nullptr) << what;
    EXPECT_TRUE(each.keeps(roads.read_in)) << what;
    EXPECT_EQ(roads.members_only.answer, nullptr) << what;
    EXPECT_EQ(tool_result_json(roads.read_in), tool_result_json(roads.members_only)) << what;
    const Json read_in = what_readers_read(roads.read_in);
    EXPECT_EQ(read_in, what_readers_read(roads.members_only)) << what;
    for (const auto& [key, value] : each.expected.items()) {
      EXPECT_EQ(read_in.value(key, Json()), value) << what << " " << key << ": " << read_in.dump();
    }
  }
}

}  // namespace
}  // namespace quorvex::tools
