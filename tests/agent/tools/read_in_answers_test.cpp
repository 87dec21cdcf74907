// The tools whose readers read their own record of a result (a skill's body, a query's queries and paths, a
// read's paths) read the record a result read in from JSON came in with, and read the members alike when
// it keeps none.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "agent/core/deposit_block_json.h"
#include "agent/core/result_outcome.h"
#include "agent/current_versions/result_deposit_blocks.h"
#include "agent/core/tool_result.h"
#include "agent/core/tool_unit.h"
#include "agent/receipts/fire_receipt.h"
#include "agent/receipts/receipt_status.h"
#include "agent/receipts/tool_message_text.h"
#include "agent/tools/agent_tool_list.h"
#include "agent/tools/analysis/analysis_receipt_lines.h"
#include "agent/tools/ask/ask_answers.h"
#include "agent/tools/browser/browser_receipt_lines.h"
#include "agent/tools/edit/file_edit_wire.h"
#include "agent/tools/mcp/mcp_call_results.h"
#include "agent/tools/shared/change_summary/change_summary.h"
#include "agent/tools/terminal/terminal_receipt_texts.h"
#include "agent/tools/shared/terminal_results/terminal_result_readers.h"
#include "agent/tools/snippets/snippets_tool.h"
#include "agent/tools/terminal/result_checks.h"
#include "agent/tools/terminal/terminal_results.h"
#include "agent/tools/whiteboard/whiteboard_result_body.h"
#include "agent/tools/read_files/read_files_receipt_lines.h"
#include "agent/tools/read_files/read_files_result.h"
#include "agent/tools/skills/loaded_skills.h"
#include "agent/tools/skills/workspace_skills.h"
#include "agent/tools/workspace_query/workspace_query_receipt_lines.h"
#include "agent/tools/workspace_query/workspace_query_result.h"
#include "testing/file_text.h"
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

// What the readers of seats and write confirmations make of one result, beside what every reader reads.
Json what_seat_readers_read(const ToolResult& result) {
  Json read = what_readers_read(result);
  const ChangeSummaryFactsOf facts(result);
  Json seats = Json::array();
  for (const SummarySeat& seat : facts->inspect_seats) {
    seats.push_back({seat.seat.path, seat.seat.status, seat.seat.reason, seat.complete, seat.has_blocks,
                     seat.seat.appended_start.value_or(-1), seat.seat.total_lines.value_or(-1)});
  }
  read["summarySeats"] = std::move(seats);
  Json deferred = Json::array();
  for (const std::optional<std::string>& path : facts->deferred_deposit_blocks) deferred.push_back(path.value_or("-"));
  read["summaryDeferred"] = std::move(deferred);
  const std::span<const records::DepositBlock> deferred_blocks = result_deferred_blocks(result);
  read["deferredBlocks"] = Json(write_deposit_blocks({deferred_blocks.begin(), deferred_blocks.end()}));
  const std::span<const records::DepositBlock> file_blocks = result_file_blocks(result);
  read["fileBlocks"] = Json(write_deposit_blocks({file_blocks.begin(), file_blocks.end()}));
  read["deposit"] = wire::collect_result_deposit_blocks(result).value_or("-");
  Json receipt_seats = Json::array();
  for (const InspectReceiptSeat& seat : inspect_receipt_result(result).seats) {
    receipt_seats.push_back({seat.status, seat.path.value_or("-")});
  }
  read["receiptSeats"] = std::move(receipt_seats);
  read["terminalReceipt"] = terminal_seat_receipt_text(result, {"/a.ts"}).value_or("-");
  read["editWire"] = wire::mint_file_edit_wire(result, {}).value_or("-");
  return read;
}

// A result read in holds the seats and write confirmation it came with as the round holds them, whatever
// their shape (a list of either member, each alone and either empty, each entry as written or as it came):
// it is written back byte for byte, and every reader reads of it what the readers read of the same members
// before they were held as records (fixtures/seat_readers_kept.json).
TEST(ReadInAnswers, SeatsAndConfirmationsReadInAreWrittenBackAsTheyCameAndReadAlike) {
  const Json complete = {{"path", "/a.ts"}, {"status", "complete"}, {"hasBlocks", true}, {"appendedStart", 1},
                         {"appendedEnd", 3}, {"totalLines", 3}, {"coveredEnd", 3}, {"contentFingerprint", "f1"}};
  const Json failed = {{"path", "/b.ts"}, {"status", "failed"}, {"hasBlocks", false}, {"reason", "denied"}};
  const Json unknown = {{"path", "/c.ts"}, {"status", "partial"}, {"hasBlocks", false}, {"appendedStart", nullptr},
                        {"appendedEnd", nullptr}, {"totalLines", nullptr}, {"coveredEnd", nullptr}};
  const Json block = {{"path", "a.ts"}, {"content", "A\nB\nC"}, {"start", 1}, {"totalLines", 3}};
  const auto with = [](Json seat, const char* key, Json value) {
    seat[key] = std::move(value);
    return seat;
  };
  const Json fact = {{"path", "/a.ts"}, {"totalLines", 2}};
  const Json created = {{"kind", "create"}, {"path", "/a.ts"}, {"new_content", "x\ny\nz"}};
  struct Case {
    const char* what;
    std::string members;  // as the JSON text comes in
    bool holds_seats;
    bool holds_confirmation;
  };
  const auto text = [](const Json& members) { return members.dump(); };
  const std::vector<Case> cases = {
      {"none", "{}", false, false},
      {"empty seats", text({{"inspectSeats", Json::array()}}), true, false},
      {"a lone seat", text({{"inspectSeats", {complete}}}), true, false},
      {"seats and blocks", text({{"inspectSeats", {complete, failed, unknown}}, {"deferredDepositBlocks", {block}}}),
       true, false},
      {"blocks alone", text({{"deferredDepositBlocks", {block}}}), true, false},
      {"an empty list of blocks alone", text({{"deferredDepositBlocks", Json::array()}}), true, false},
      {"seats with an empty list of blocks", text({{"inspectSeats", {complete}}, {"deferredDepositBlocks", Json::array()}}),
       true, false},
      {"seats and blocks that are no list", text({{"inspectSeats", {complete}}, {"deferredDepositBlocks", "x"}}), true, false},
      {"a run's list of paths", text({{"inspectSeats", {"/a.ts", "/b.ts"}}}), true, false},
      {"paths and seats", text({{"inspectSeats", {complete, "/b.ts"}}}), true, false},
      {"seats that are no list", text({{"inspectSeats", "/a.ts"}}), false, false},
      {"a seat with a member of its own", text({{"inspectSeats", {with(complete, "extra", 1)}}}), true, false},
      {"a seat with some of the numbers", text({{"inspectSeats", {with(failed, "totalLines", 3)}}}), true, false},
      {"a seat with an empty fingerprint", text({{"inspectSeats", {with(complete, "contentFingerprint", "")}}}), true, false},
      {"a seat whose flag is no flag", text({{"inspectSeats", {with(complete, "hasBlocks", "true")}}}), true, false},
      {"a seat whose path is no text", text({{"inspectSeats", {with(complete, "path", 3)}}}), true, false},
      {"a seat without a status", R"({"inspectSeats":[{"hasBlocks":false,"path":"/a.ts"}]})", true, false},
      {"a seat's count written as a fraction", R"({"inspectSeats":[{"appendedEnd":3,"appendedStart":1,"coveredEnd":3,)"
                                               R"("hasBlocks":true,"path":"/a.ts","status":"complete","totalLines":3.0}]})",
       true, false},
      {"a seat's count past the signed range",
       R"({"inspectSeats":[{"appendedEnd":3,"appendedStart":1,"coveredEnd":3,"hasBlocks":true,"path":"/a.ts",)"
       R"("status":"complete","totalLines":18446744073709551615}]})",
       true, false},
      {"a seat's negative count", text({{"inspectSeats", {with(complete, "totalLines", -2)}}}), true, false},
      {"facts and blocks", text({{"completedChanges", {created}}, {"confirmationWriteFacts", {fact}}, {"resultFileBlocks", {block}}}),
       false, true},
      {"no facts", text({{"completedChanges", {created}}, {"confirmationWriteFacts", Json::array()}}), false, true},
      {"file blocks alone", text({{"completedChanges", {created}}, {"resultFileBlocks", {block}}}), false, true},
      {"facts with an empty list of blocks",
       text({{"confirmationWriteFacts", {fact}}, {"resultFileBlocks", Json::array()}}), false, true},
      {"a fact's count as a fraction", R"({"completedChanges":[{"kind":"create","new_content":"x","path":"/a.ts"}],)"
                                       R"("confirmationWriteFacts":[{"path":"/a.ts","totalLines":2.0}]})",
       false, true},
      {"a fact without a path", text({{"confirmationWriteFacts", {{{"totalLines", 2}}}}}), false, true},
      {"a fact with a member of its own", text({{"confirmationWriteFacts", {with(fact, "kind", "create")}}}), false, true},
      {"facts that are no list", text({{"confirmationWriteFacts", fact}}), false, false},
      {"seats, facts and both blocks",
       text({{"completedChanges", {created}}, {"inspectPaths", {"/a.ts"}}, {"inspectSeats", {complete}},
             {"deferredDepositBlocks", {block}}, {"confirmationWriteFacts", {fact}}, {"resultFileBlocks", {block}}}),
       true, true},
      {"a run's list of paths and blocks", text({{"inspectSeats", {" /a.ts ", ""}}, {"deferredDepositBlocks", {block}}}),
       true, false},
      {"an empty seat list and blocks", text({{"inspectSeats", Json::array()}, {"deferredDepositBlocks", {block}}}), true, false},
      {"an empty seat list and an empty list of blocks",
       text({{"inspectSeats", Json::array()}, {"deferredDepositBlocks", Json::array()}}), true, false},
      {"blocks that are no list alone", text({{"deferredDepositBlocks", 7}}), false, false},
      {"a seat and a null", R"({"inspectSeats":[{"hasBlocks":true,"path":"/a.ts","status":"complete"},null]})", true, false},
      {"a seat's counts as halves", R"({"inspectSeats":[{"appendedEnd":3.5,"appendedStart":0.5,"coveredEnd":3,)"
                                    R"("hasBlocks":true,"path":"/a.ts","status":"partial","totalLines":4}]})",
       true, false},
      {"a seat's counts under the other spelling", R"({"inspectSeats":[{"appended_end":3,"appended_start":1,)"
                                                   R"("hasBlocks":true,"path":" /a.ts ","status":" complete ","total_lines":3}]})",
       true, false},
      {"a seat whose count is a text", text({{"inspectSeats", {with(complete, "totalLines", "3")}}}), true, false},
      {"a failed seat whose reason is no text", text({{"inspectSeats", {with(failed, "reason", 4)}}}), true, false},
      {"a fact's count as a half", R"({"completedChanges":[{"kind":"create","new_content":"x","path":"/a.ts"}],)"
                                   R"("confirmationWriteFacts":[{"path":"/a.ts","totalLines":2.5}]})",
       false, true},
      {"a fact's count past the signed range", R"({"completedChanges":[{"kind":"create","new_content":"x","path":"/a.ts"}],)"
                                               R"("confirmationWriteFacts":[{"path":"/a.ts","totalLines":18446744073709551615}]})",
       false, true},
      {"a fact that is no object", text({{"completedChanges", {created}}, {"confirmationWriteFacts", {"/a.ts", fact}}}),
       false, true},
      {"an empty list of file blocks alone", text({{"completedChanges", {created}}, {"resultFileBlocks", Json::array()}}),
       false, true},
      {"no facts and an empty list of file blocks",
       text({{"confirmationWriteFacts", Json::array()}, {"resultFileBlocks", Json::array()}}), false, true},
      {"facts and file blocks that are no list", text({{"confirmationWriteFacts", {fact}}, {"resultFileBlocks", "x"}}),
       false, true},
  };
  const struct {
    const char* name;
    const char* wire_kind;
    Json members;
  } tools[] = {
      {"workspace_read_files", "inspect", Json{{"inspectPaths", {"/a.ts"}}}},
      {"terminal_run", "terminal", Json{{"command", " make "}, {"terminalStatus", "exited"}, {"exitCode", 0}}},
      {"files_create_new", "mutation", Json::object()},
  };
  // What the readers read of each case, kept in fixtures/seat_readers_kept.json.
  Json reads = Json::object();
  for (const Case& each : cases) {
    for (const auto& tool : tools) {
      const std::string what = std::string(each.what) + " (" + tool.wire_kind + ")";
      Json members = tool.members;
      members.update(Json::parse(each.members));
      Json object = members;
      object.update(Json{{"id", "c1"}, {"name", tool.name}, {"transportToolCallId", "t1"}, {"wireKind", tool.wire_kind},
                          {"emittedArguments", Json::object()}});
      const std::string bytes = object.dump();
      const ToolResult read = tool_result_from_json(Json::parse(bytes));
      EXPECT_EQ(tool_result_json(read).dump(), bytes) << what;
      EXPECT_EQ(read.seats.has_value(), each.holds_seats) << what;
      EXPECT_EQ(read.confirmation.has_value(), each.holds_confirmation) << what;
      // Held, the members are no longer among its own.
      if (each.holds_seats) EXPECT_EQ(read.member("inspectSeats"), nullptr) << what;
      if (each.holds_confirmation) EXPECT_EQ(read.member("confirmationWriteFacts"), nullptr) << what;
      const ToolResultRoads roads = tool_result_roads(tool.name, tool.wire_kind, members);
      EXPECT_EQ(what_seat_readers_read(roads.read_in), what_seat_readers_read(roads.members_only)) << what;
      reads[what] = what_seat_readers_read(read);
      // Read in again from what it wrote, it is the same result.
      EXPECT_EQ(tool_result_from_json(tool_result_json(read)), read) << what;
    }
  }
  const std::string actual = to_pretty_json_text(reads).value() + "\n";
  const auto kept = std::filesystem::path(QUORVEX_SOURCE_DIR) / "tests/agent/tools/fixtures/seat_readers_kept.json";
  if (std::filesystem::exists(kept) && quorvex::testing::read_text(kept) == actual) return;
  const auto written = std::filesystem::path(QUORVEX_BUILD_DIR) / "seat-readers-kept.json";
  quorvex::testing::write_text(written, actual);
  ADD_FAILURE() << "what the readers read of the seats and confirmations differs from " << kept
                << "; it is written to " << written;
}

// A terminal run's and a terminal control's failure keep the records their results are read in with, and
// every reader reads the same of the failure as built, as read back and as its members held by none.
TEST(ReadInAnswers, TerminalFailuresKeepTheRecordsTheirResultsAreReadInWith) {
  const ToolResult failures[] = {
      build_terminal_failure_result({"c1", "terminal_run", "t1", Json{{"command", "  ls -la  "}}}, " No core. "),
      build_terminal_failure_result({"c1", "terminal_run", "t1", Json::object()}, "needs a command"),
      build_terminal_control_failure_result({"c1", "terminal_stop", "t1", Json::object()}, "stop", " No session. "),
      build_terminal_control_failure_result({"c1", "terminal_send", "t1", Json::object()}, "send", "gone"),
  };
  for (const ToolResult& built : failures) {
    const Json object = tool_result_json(built);
    const std::string what = object.dump();
    ASSERT_NE(built.answer_as<ChangeSummaryFacts>(), nullptr) << what;
    if (built.wire_kind == "terminal") {
      EXPECT_NE(built.answer_as<TerminalResultFacts>(), nullptr) << what;
    } else {
      EXPECT_NE(built.answer_as<TerminalControlTexts>(), nullptr) << what;
    }
    EXPECT_TRUE(built.has_error()) << what;
    EXPECT_EQ(result_outcome(built), result_outcome(tool_result_from_json(object))) << what;
    const ToolResult read_in = tool_result_from_json(object);
    EXPECT_EQ(tool_result_json(read_in), object) << what;
    ToolResult members_only = built;
    members_only.answer = nullptr;
    const Json read = what_seat_readers_read(built);
    EXPECT_EQ(read, what_seat_readers_read(read_in)) << what;
    EXPECT_EQ(read, what_seat_readers_read(members_only)) << what;
    EXPECT_EQ(read.value("failed", false), true) << what;
  }
}

}  // namespace
}  // namespace quorvex::tools
