#include "agent/turn/rounds/tool_round_messages.h"

#include <gtest/gtest.h>

#include "support/text.h"
#include "agent/core/tool_result.h"
#include "agent/tools/shared/change_summary/change_summary.h"

namespace quorvex::turn {
namespace {

llm::ProviderToolCall round_call(std::string id, std::string name) {
  llm::ProviderToolCall call;
  call.id = std::move(id);
  call.function = {std::move(name), "{}"};
  return call;
}

// A failed result: its text is the failure text with the error.
Json failed_result(std::string key_member, std::string key, std::string error) {
  return Json{{key_member, std::move(key)}, {"error", std::move(error)}};
}

std::string summary_of(const CallsById& calls, const std::string& id) {
  return tools::render_change_summary_for_call(id, calls, {});
}

TEST(ExpandToolResults, JoinsTheTextsOfOneCall) {
  const std::vector<tools::ToolResult> output =
      tools::tool_results_from_json({failed_result("transportToolCallId", "c1", "first"),
                                     failed_result("transportToolCallId", " c1 ", "second"),
                                     failed_result("transportToolCallId", "c1", "second"),
                                     failed_result("id", "c2:p3", "part"),
                                     failed_result("id", "  ", "no key")});
  CallsById calls;
  std::vector<std::string> called;
  const auto expanded =
      expand_tool_results({round_call("c1", "terminal_run"), round_call("c2", "terminal_run")}, output, calls,
                          called, {}, false);
  EXPECT_EQ(expanded.result_texts.at("c1"), "Tool failed.\nfirst\n\nTool failed.\nsecond");
  EXPECT_EQ(expanded.result_texts.at("c2"), "Tool failed.\npart");
  EXPECT_EQ(expanded.result_records.size(), 2u);
  EXPECT_EQ(expanded.result_records.at("c2").id, "c2:p3");
}

TEST(ExpandToolResults, RejectsCallsWithoutATypedResult) {
  const std::string long_reason(200, 'r');
  const std::vector<tools::ToolResult> output = tools::tool_results_from_json(
      {{{"transportToolCallId", "c1"}, {"error", "  boom  "}},
       {{"transportToolCallId", "c2"}, {"name", "terminal.run"}, {"error", long_reason}},
       {{"transportToolCallId", "c4"}, {"wireKind", "skill"}, {"skill", "deploy"}}});
  CallsById calls = {{"c5", {tools::summary::Created{{"/a.ts"}}}}, {"c6", {tools::summary::NothingToReport{}}}};
  std::vector<std::string> called;
  const auto expanded = expand_tool_results(
      {round_call("c1", "workspace_query"), round_call("c2", "ignored"), round_call("c3", "mcp_call"),
       round_call("c4", "skill_use"), round_call("c5", "files_create_new"), round_call("c6", "workspace_query")},
      output, calls, called, {}, false);
  // A failed result is answered with its failure text; its summary has nothing to report.
  EXPECT_EQ(expanded.result_texts.at("c1"), "Tool failed.\nboom");
  EXPECT_EQ(summary_of(calls, "c1"), "");
  EXPECT_EQ(expanded.result_texts.at("c2"), "Tool failed.\n" + long_reason);
  EXPECT_EQ(summary_of(calls, "c2"), "");
  EXPECT_EQ(expanded.result_texts.at("c3"), "execute returned no tippable typed result.");
  EXPECT_EQ(summary_of(calls, "c3"), "\u2713 Rejected mcp_call: execute returned no tippable typed result.");
  // A loaded skill leaves no record; with no parsed calls from elsewhere its call is rejected.
  EXPECT_FALSE(expanded.result_records.contains("c4"));
  EXPECT_TRUE(expanded.result_texts.contains("c4"));
  // A call that already has parsed calls is only recorded, even when they have nothing to report.
  EXPECT_FALSE(expanded.result_texts.contains("c5"));
  EXPECT_EQ(summary_of(calls, "c5"), "\u2713 Created: /a.ts");
  EXPECT_FALSE(expanded.result_texts.contains("c6"));
  EXPECT_EQ(calls.at("c6"), (std::vector<tools::wire::ReceiptLine>{tools::summary::NothingToReport{}}));
  EXPECT_EQ(called, (std::vector<std::string>{"c1", "c2", "c3", "c4", "c5", "c6"}));
}

TEST(ExpandToolResults, MergesParsedCallsIntoTheTurnsRecord) {
  const std::vector<tools::ToolResult> output =
      tools::tool_results_from_json({{{"transportToolCallId", "c1"},
                                      {"wireKind", "mutation"},
                                      {"completedChanges", {{{"path", "/b.ts"}, {"kind", "edit"}}}}}});
  CallsById calls = {{"c1", {tools::summary::Created{{"/a.ts"}}}}};
  std::vector<std::string> called = {"c0"};
  expand_tool_results({round_call("c1", "files_make_edits")}, output, calls, called, {}, true);
  EXPECT_EQ(summary_of(calls, "c1"), "\u2713 Created: /a.ts\n\u2713 Edited: /b.ts");
  EXPECT_EQ(called, (std::vector<std::string>{"c0", "c1"}));
}

ToolCallExpandNote note(std::string action, std::string transport, std::string reason, std::string detail) {
  return {"id", std::move(transport), std::move(action), std::move(reason), std::move(detail)};
}

TEST(DescribeExpandFailure, NamesAtMostEightNotes) {
  EXPECT_EQ(describe_expand_failure({}),
            "EXPAND FAILURE: transport tool_call(s) discarded before execute (no typed reason).");
  std::vector<ToolCallExpandNote> notes = {
      note(" files_create_new ", "x", "create_missing_nonempty_content", "  why  "),
      note("  ", " terminal.run ", "arguments_json_parse", "   "),
      note("", "", "empty_transport_name", ""),
      note("a", "", "r", std::string(399, 'x') + "\u00e9" + std::string(100, 'y')),
      note("b", "", "r", std::string(500, 'z')),
  };
  for (int i = 0; i < 5; ++i) notes.push_back(note("n" + std::to_string(i), "", "r", ""));
  const std::string text = describe_expand_failure(notes);
  const std::vector<std::string> lines = [&] {
    std::vector<std::string> out;
    for_each_line(text, [&](std::string_view line) { out.emplace_back(line); });
    return out;
  }();
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[0], "EXPAND FAILURE: prior tool_call(s) did not expand to an executable action.");
  EXPECT_EQ(lines[1], "- files_create_new: create_missing_nonempty_content \u2014 why");
  EXPECT_EQ(lines[2], "- terminal.run: arguments_json_parse");
  EXPECT_EQ(lines[3], "- (unknown): empty_transport_name");
  EXPECT_EQ(lines[4], "- a: r \u2014 " + std::string(399, 'x') + "\u2026");  // never half a character
  EXPECT_EQ(lines[5], "- b: r \u2014 " + std::string(400, 'z') + "\u2026");
  EXPECT_EQ(lines[8], "- n2: r");
  EXPECT_EQ(lines[9], "- \u2026and 2 more");
  EXPECT_EQ(lines[10], "Re-emit a complete executable unit (valid JSON arguments). Do not repeat a truncated payload.");
}

ExpandedToolCall named(std::string name) { return {"c", std::move(name), "c", Json::object(), false}; }

TEST(OpeningLine, ChoosesByRoundTextAndCalls) {
  struct Case {
    const char* what;
    std::uint32_t round;
    const char* text;
    std::vector<ExpandedToolCall> calls;
    bool allow;
    const char* line;  // null: one of the stock lines
  };
  const std::vector<Case> cases = {
      {"own text wins", 3, "  Reading now.  ", {named("workspace_query")}, true, "Reading now."},
      {"round 2 without text", 2, " ", {named("research_web")}, true, ""},
      {"web search", 1, "", {named("research.web")}, true, "Let me do a search..."},
      {"prose search", 1, "", {named("terminal_run"), named(" prose.search ")}, true, "Let me do a search..."},
      {"a read without the stock line", 1, "", {named("workspace.read_files"), named("research_web")}, false, ""},
      {"a read", 1, "", {named("vovovedi_map")}, true, nullptr},
      {"nothing to announce", 1, "", {named("terminal_run")}, true, ""},
      {"a read after a web search", 1, "", {named("research_web"), named("workspace_query")}, true, nullptr},
      {"a web search by an alias", 1, "", {named("web_research")}, true, ""},
      {"a read by an alias", 1, "", {named("read_file")}, true, ""},
  };
  for (const Case& c : cases) {
    const std::string line = pick_opening_line_for_tool_round(c.round, c.text, c.calls, c.allow);
    if (c.line != nullptr) {
      EXPECT_EQ(line, c.line) << c.what;
    } else {
      bool stock = false;
      for (std::size_t i = 0; i < 10; ++i) stock = stock || line == stock_opening_line(i);
      EXPECT_TRUE(stock) << c.what << ": " << line;
    }
  }
}

TEST(OpeningLine, StockLineIndexMixesTheClockAndTheCounter) {
  EXPECT_EQ(stock_opening_line_index(17, 0), 7u);
  // 0x9E3779B97F4A7C15 = 11400714819323198485; 11400714819323198485 + 5 ends in 0.
  EXPECT_EQ(stock_opening_line_index(5, 1), 0u);
  // Wrapping: 2 * 0x9E3779B97F4A7C15 mod 2^64 = 4354685564936845354.
  EXPECT_EQ(stock_opening_line_index(0, 2), 4u);
  EXPECT_EQ(stock_opening_line(0), "Let me start by inspecting the relevant workspace files...");
  EXPECT_EQ(stock_opening_line(9), "Let me check relevant workspace files to see what's going on...");
}

TEST(PushUniqueTrimmed, SkipsBlanksAndRepeats) {
  std::vector<std::string> list;
  for (const char* text : {" a ", "", "a", "b", "  "}) push_unique_trimmed(list, text);
  EXPECT_EQ(list, (std::vector<std::string>{"a", "b"}));
}

}  // namespace
}  // namespace quorvex::turn
