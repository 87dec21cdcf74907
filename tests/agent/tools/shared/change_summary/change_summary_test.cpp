// The one-line change summaries of a tool round, their builders from tool results, the inspect texts and
// the seat notes.

#include "agent/tools/shared/change_summary/change_summary.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "agent/core/arguments/tool_input.h"
#include "agent/core/round/file_seat.h"

namespace quorvex::tools {
namespace {

ChangeSummaryFacts facts(const Json& result) { return read_tool_input_or_empty<ChangeSummaryFacts>(result); }

std::vector<RoundSummaryItem> summarize_terminal(const Json& result) {
  return summarize_terminal_result(facts(result), read_tool_input_or_empty<TerminalResultFacts>(result));
}

using wire::InspectSeat;
using wire::inspect_seat_status_line;
using wire::read_inspect_seat;


TEST(ChangeSummary, RendersEachKind) {
  const std::string long_query(120, 'q');
  struct Case {
    std::string name;
    RoundSummaryItem item;
    std::string line;
  };
  const std::vector<Case> cases = {
      {"created", summary::Created{{"a.ts", "b.ts"}}, "✓ Created: a.ts, b.ts"},
      {"edited", summary::Edited{{"src/app.ts"}}, "✓ Edited: src/app.ts"},
      {"read", summary::ReadIntoCurrentVersions{{"x"}}, "✓ Read into CURRENT VERSIONS: x"},
      {"empty lists render nothing", summary::Edited{}, ""},
      {"empty inspected list", summary::TerminalSeatedPaths{}, ""},
      {"inspected against CURRENT VERSIONS", summary::TerminalSeatedPaths{{"src\\a.ts", "src/c.ts", " "}},
       "src\\a.ts (In CURRENT VERSIONS above), src/c.ts,  "},
      {"researched", summary::Researched{.queries = {"how are routes registered"}},
       "✓ Researched: \"how are routes registered\""},
      {"researched, long query cut, body shown",
       summary::Researched{.queries = {long_query, " b "}, .detail = "  brief \n", .detail_level = 4},
       "✓ Researched: \"" + std::string(89, 'q') + "…\", \"b\"\n\nbrief"},
      {"researched without queries", summary::Researched{.detail = "x", .detail_level = 4}, ""},
      {"glimmerod with count",
       summary::AnalysisSummary{.file_count = 12, .summary = "_glimmerod_blueprints/OVERVIEW.md"},
       "✓ Glimmerod: _glimmerod_blueprints/OVERVIEW.md · 12 files"},
      {"glimmerod body hidden", summary::AnalysisSummary{.summary = "o.md", .detail = "b"}, "✓ Glimmerod: o.md"},
      {"glimmerod blank body", summary::AnalysisSummary{.summary = "o.md", .detail = " ", .detail_level = 4},
       "✓ Glimmerod: o.md"},
      {"labelled", summary::McpCall{.text = "MCP: search"}, "✓ MCP: search"},
      {"labelled plain", summary::McpCall{.text = "  MCP failed  ", .failed = true}, "MCP failed"},
      {"plain blank label with body", summary::McpCall{.text = " ", .detail = " out ", .failed = true, .detail_level = 4},
       "\n\nout"},
      {"ran", summary::Ran{.command = " npm test "}, "✓ Ran: ` npm test `"},
      {"ran with url and body",
       summary::Ran{.command = "npm run dev", .result = " http://localhost:5173/ ", .detail = "ok\n", .detail_level = 4},
       "✓ Ran: `npm run dev` | http://localhost:5173/\n\nok"},
      {"ran, blank url", summary::Ran{.command = "ls", .result = "  "}, "✓ Ran: `ls`"},
      {"background", summary::Ran{.command = " npm run dev ", .detail = "b", .background = true, .detail_level = 4},
       "background: `npm run dev`"},
      {"background, blank command", summary::Ran{.command = "  ", .background = true}, "background"},
      {"browser line", summary::BrowserAction{" ✓ Navigated "}, "✓ Navigated"},
      {"tool line", summary::PlainText{"✓ Asked"}, "✓ Asked"},
      {"repeated", summary::RepeatWarning{3},
       "you called this 3x already with the same request. Nothing will change. Find another path."},
      {"silent", summary::NothingToReport{}, ""},
      {"failed run", summary::TerminalFailed{}, ""},
      {"query paths", summary::QueryPaths{{"a"}}, ""},
  };
  const std::vector<std::string> current_versions = {"src/a.ts", "src/b.ts"};
  for (const Case& c : cases) EXPECT_EQ(render_change_summary(c.item, current_versions), c.line) << c.name;
}

TEST(ChangeSummary, JoinsTheLinesOfACall) {
  const std::vector<RoundSummaryItem> items = {summary::Created{{"a"}}, summary::NothingToReport{},
                                               summary::Edited{{"b"}}};
  EXPECT_EQ(render_change_summary_lines(items, {}), "✓ Created: a\n✓ Edited: b");
  const std::map<std::string, std::vector<RoundSummaryItem>> by_call = {{"call-1", items}};
  EXPECT_EQ(render_change_summary_for_call("call-1", by_call, {}), "✓ Created: a\n✓ Edited: b");
  EXPECT_EQ(render_change_summary_for_call("call-2", by_call, {}), "");
}

TEST(ChangeSummary, InspectWithoutACompleteSeat) {
  const Json result = {{"inspectSeats", {Json{{"path", "src/z.ts"}, {"status", " complete "}}}}};
  const Json partial_only = {{"inspectSeats", {Json{{"path", "a"}, {"status", "partial"}}}}};
  EXPECT_TRUE(inspect_has_no_complete_seat(facts(partial_only)));
  EXPECT_TRUE(inspect_has_no_complete_seat(facts(Json::object())));
  EXPECT_FALSE(inspect_has_no_complete_seat(facts(result)));
}

TEST(ChangeSummary, SummarisesTerminalResults) {
  struct Case {
    std::string name;
    Json result;
    std::vector<RoundSummaryItem> items;
  };
  const std::vector<Case> cases = {
      {"no command", Json{{"command", "  "}, {"status", "completed"}}, {}},
      {"sanitized command wins, finished run with an address",
       Json{{"sanitizedCommand", " npm test "}, {"command", "cd x && npm test"}, {"status", "completed"},
            {"detectedUrls", {"http://a/"}}},
       {summary::Ran{.command = "npm test", .result = "http://a/"}}},
      {"detached counts as live",
       Json{{"command", "npm run dev"}, {"terminalStatus", " "}, {"status", "detached"}},
       {summary::Ran{.command = "npm run dev", .background = true}}},
      {"inspected paths from complete seats, sorted",
       Json{{"command", "cat b a"}, {"inspectSeats",
                                     {Json{{"path", "b"}, {"status", "complete"}}, Json{{"path", "a"}, {"status", "complete"}},
                                      Json{{"path", "c"}, {"status", "partial"}}}},
            {"inspectPaths", {"ignored"}}},
       {summary::Ran{.command = "cat b a"}, summary::TerminalSeatedPaths{{"/a", "/b"}}}},
      {"inspect paths when no seat is complete",
       Json{{"command", "cat"}, {"deferredDepositBlocks", {Json::object()}},
            {"inspectPaths", {" z ", "y", "z", 4, " "}}},
       {summary::Ran{.command = "cat"}, summary::TerminalSeatedPaths{{"y", "z"}}}},
      {"inspect paths alone do not count",
       Json{{"command", "cat"}, {"inspectPaths", {"y"}}},
       {summary::Ran{.command = "cat"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(summarize_terminal(c.result), c.items) << c.name;
}

TEST(ChangeSummary, TerminalControlVerbs) {
  const std::string sixty(60, 'c');
  struct Case {
    Json result;
    std::optional<std::string> line;
  };
  const std::vector<Case> cases = {
      {Json{{"terminalVerb", " send "}}, "✓ Sent terminal input"},
      {Json{{"terminalVerb", "read"}}, "✓ Read terminal"},
      {Json{{"terminalVerb", "stop"}, {"command", " npm run dev "}}, "✓ Stopped `npm run dev`"},
      {Json{{"terminalVerb", "stop"}, {"command", sixty}}, "✓ Stopped `" + std::string(47, 'c') + "…`"},
      {Json{{"terminalVerb", "stop"}, {"command", std::string(48, 'd')}}, "✓ Stopped `" + std::string(48, 'd') + "`"},
      {Json{{"terminalVerb", "stop"}}, "✓ Stopped terminal"},
      {Json{{"terminalVerb", "Stop"}}, std::nullopt},
      {Json{{"terminalVerb", "list"}}, std::nullopt},
      {Json::object(), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(terminal_control_verb_line(facts(c.result)), c.line) << c.result.dump();
}

TEST(ChangeSummary, QueryFoldLine) {
  EXPECT_EQ(render_query_fold_line(facts(Json{{"queryFold", true}, {"queries", {" a \"b\" ", 3, " ", "c"}}})),
            "Result: 1 match for \"a \\\"b\\\"\", \"c\".");
  EXPECT_EQ(render_query_fold_line(facts(Json{{"queryFold", "true"}, {"queries", {"a"}}})), std::nullopt);
  EXPECT_EQ(render_query_fold_line(facts(Json{{"queryFold", true}, {"queries", {" "}}})), std::nullopt);
  EXPECT_EQ(render_query_fold_line(facts(Json{{"queryFold", true}})), std::nullopt);
}

TEST(InspectTexts, InlineAndCurrentVersionsForms) {
  EXPECT_EQ(inline_inspect_text(facts(Json::object()), std::nullopt), "Inspect produced no file body.");
  EXPECT_EQ(current_versions_inspect_text(facts(Json::object())), "Inspect failed: no typed seat outcomes.");

  const Json result = {
      {"queryFold", true},
      {"queries", {"needle"}},
      {"inspectSeats",
       {Json{{"path", "src/b.ts"}, {"status", "complete"}, {"hasBlocks", true}},
        Json{{"path", "src/a.ts"}, {"status", "complete"}, {"hasBlocks", true}},
        Json{{"path", "empty.ts"}, {"status", "complete"}},
        Json{{"path", "big.ts"}, {"status", "partial"}, {"appendedStart", 1}, {"appendedEnd", 200}, {"totalLines", 900}},
        Json{{"path", " "}, {"status", "missing"}}}}};
  EXPECT_EQ(inline_inspect_text(facts(result), std::string("###### FILE\nsourceFile: src/a.ts\n###### END FILE")),
            "Result: 1 match for \"needle\".\n\n"
            "###### FILE\nsourceFile: src/a.ts\n###### END FILE\n\n"
            "/empty.ts: inspect produced no file body.\n\n"
            "/big.ts: appended lines 1-200 of 900 — PARTIAL. CALL inspect_file again for next page.");
  EXPECT_EQ(current_versions_inspect_text(facts(result)),
            "Result: 1 match for \"needle\".\n\n"
            "✓ Read into CURRENT VERSIONS: /src/a.ts, /src/b.ts\n\n"
            "/empty.ts: already complete in CURRENT VERSIONS.\n\n"
            "/big.ts: appended lines 1-200 of 900 — PARTIAL. CALL inspect_file again for next page.\n\n"
            "(unknown path): no such file.");

  // Without deposited seats the paths come from the deposit blocks.
  const Json from_blocks = {{"inspectSeats", {Json{{"path", "p.ts"}, {"status", "partial"}}}},
                            {"deferredDepositBlocks", Json::array()},
                            {"depositBlocks",
                             {Json{{"sourceFile", " z.ts "}}, Json{{"path", 5}, {"sourceFile", "skipped.ts"}},
                              Json{{"sourceFilePath", "y.ts"}}, Json{{"path", "z.ts"}}}}};
  EXPECT_EQ(current_versions_inspect_text(facts(from_blocks)),
            "✓ Read into CURRENT VERSIONS: y.ts, z.ts\n\n/p.ts: partial.");
  EXPECT_EQ(inline_inspect_text(facts(from_blocks), std::string("  ")), "/p.ts: partial.");
  // A result read in with those blocks holds them as a hand-off's; its facts read the same, whether its
  // tool keeps a record of them or not.
  for (const char* wire_kind : {"inspect", "terminal_control", "reject"}) {
    Json object = from_blocks;
    object["wireKind"] = wire_kind;
    const ToolResult read = tool_result_from_json(object);
    ASSERT_TRUE(read.handoff.has_value()) << wire_kind;
    EXPECT_EQ(*ChangeSummaryFactsOf(read), facts(from_blocks)) << wire_kind;
  }
}

TEST(InspectTexts, LooseEntriesKeepTheirPlace) {
  // An entry that is no object is a seat of no path and no status; a deferred list with any element
  // stands, even when none of its elements names a path.
  const Json loose = {{"inspectSeats", {5}},
                      {"deferredDepositBlocks", {7}},
                      {"depositBlocks", {Json{{"path", "d.ts"}}}}};
  EXPECT_EQ(current_versions_inspect_text(facts(loose)), "(unknown path): .");
  EXPECT_EQ(inline_inspect_text(facts(loose), std::nullopt), "Inspect produced no file body.");
  EXPECT_TRUE(inspect_has_no_complete_seat(facts(loose)));

  // The first path key present decides, whatever it holds.
  const Json keys = {{"depositBlocks",
                      {Json{{"path", nullptr}, {"sourceFile", "s.ts"}}, Json{{"sourceFile", " q.ts "}}, 7,
                       Json{{"sourceFile", Json::array({"r.ts"})}, {"sourceFilePath", "r.ts"}}, Json{{"path", "q.ts"}}}}};
  EXPECT_EQ(current_versions_inspect_text(facts(keys)), "✓ Read into CURRENT VERSIONS: q.ts");

  const Json terminal = {{"sanitizedCommand", "  "},
                         {"command", " cat p "},
                         {"inspectSeats", {5, Json{{"path", "x"}, {"status", "partial"}}}},
                         {"inspectPaths", {" p ", "p", "o"}}};
  EXPECT_EQ(summarize_terminal(terminal),
            (std::vector<RoundSummaryItem>{summary::Ran{.command = "cat p"}, summary::TerminalSeatedPaths{{"o", "p"}}}));
  EXPECT_EQ(summarize_terminal(Json::array({Json{{"command", "x"}}})), std::vector<RoundSummaryItem>{});
}

TEST(InspectSeats, ReadsSeatsAndWordsTheirNotes) {
  using wire::InspectSeat;
  const InspectSeat seat = read_inspect_seat(Json{{"path", " \\src\\a.ts"},
                                                  {"status", "complete"},
                                                  {"appendedStart", 3},
                                                  {"appended_start", 9},
                                                  {"appended_end", 7},
                                                  {"totalLines", 2.5},
                                                  {"covered_end", 18446744073709551615u}});
  EXPECT_EQ(seat, (InspectSeat{3, 7, std::nullopt, std::nullopt, "/src/a.ts", "complete", {}}));

  struct Case {
    std::string path;
    std::string status;
    std::optional<std::int64_t> start, end, total;
    std::string line;
  };
  const std::vector<Case> cases = {
      {"a", "empty", {}, {}, {}, "a: file exists but has no sealable body."},
      {"a", "failed", {}, {}, {}, "a: inspect failed."},
      {"a", "partial", 1, 50, {}, "a: appended lines 1-50 — PARTIAL. CALL inspect_file again for next page."},
      {"a", "partial", 1, {}, {}, "a: partial."},
      {"a", "missing", {}, {}, {}, "a: no such file."},
      {"a", "complete", 10, 20, 20, "a: appended lines 10-20 of 20 — complete."},
      {"a", "complete", {}, {}, {}, "a: already complete in CURRENT VERSIONS."},
      {"a", "directory", {}, {}, {}, "a: directory, not a file."},
      {"", "Complete", {}, {}, {}, "(unknown path): Complete."},
  };
  for (const Case& c : cases) {
    InspectSeat seat;
    seat.path = c.path;
    seat.status = c.status;
    seat.appended_start = c.start;
    seat.appended_end = c.end;
    seat.total_lines = c.total;
    EXPECT_EQ(inspect_seat_status_line(seat), c.line) << c.status;
  }
}

}  // namespace
}  // namespace quorvex::tools
