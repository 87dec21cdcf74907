// What every reader after a tool's arm asks of a result (result_outcome.h): each builder of a result keeps
// it as a view of its typed answer, and the readers that decide the receipt's status and lines, the text the
// model reads, the failure text, whether it has an error and the call it is restated as read the same of the
// result as of its JSON object read back in (with the answer its tool reads of the members, when it reads
// one).

#include "agent/core/result_outcome.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "agent/core/round/tool_receipts.h"
#include "agent/core/round/tool_round_output.h"
#include "agent/core/round/unrun_tool_calls.h"
#include "agent/core/tool_result.h"
#include "agent/current_versions/round_file_seats.h"
#include "agent/current_versions/seat_expiry.h"
#include "agent/receipts/fire_receipt.h"
#include "agent/receipts/receipt_status.h"
#include "agent/receipts/receipt_summary.h"
#include "agent/receipts/tool_failure_text.h"
#include "agent/receipts/tool_message_text.h"
#include "agent/tools/agent_tool_list.h"
#include "agent/tools/analysis/analysis_result.h"
#include "agent/tools/ask/ask_answers.h"
#include "agent/tools/browser/browser_tool_call.h"
#include "agent/tools/edit/edit_restated_call.h"
#include "agent/tools/edit/edit_result.h"
#include "agent/tools/edit/edit_tools.h"
#include "agent/tools/mcp/mcp_call_results.h"
#include "agent/tools/shared/research_result/research_result.h"
#include "agent/tools/skills/loaded_skills.h"
#include "agent/tools/skills/workspace_skills.h"
#include "agent/tools/snippets/snippets_tool.h"
#include "agent/tools/terminal/terminal_control_result.h"
#include "agent/tools/terminal/terminal_results.h"
#include "agent/tools/terminal/terminal_tool_result.h"
#include "agent/tools/whiteboard/whiteboard_scenes.h"
#include "agent/tools/workspace_query/workspace_query_result.h"

namespace quorvex::tools {
namespace {

ToolCall call_of(const std::string& name, Json arguments) {
  return ToolCall{.id = "c1", .name = name, .transport_tool_call_id = "t1", .arguments = std::move(arguments)};
}

ToolResult repeated(std::optional<std::string> last_command, std::uint32_t count) {
  ToolRoundOutput output;
  answer_repeated_tool_call(call_of("terminal_run", Json{{"command", "ls"}}), {std::move(last_command), count}, output);
  return output.results.front();
}

ToolResult browser(bool ok, std::optional<std::string> error) {
  browser::BrowserActionOutcome outcome;
  outcome.ok = ok;
  outcome.error = std::move(error);
  outcome.summary = " Clicked. ";
  return browser_tool_answer(call_of("browser_interact", Json{{"target", "e3"}}), "click", outcome).result;
}

edit::CompletedChange change(std::string kind, std::string path, std::string content) {
  edit::CompletedChange made;
  made.kind = std::move(kind);
  made.path = std::move(path);
  made.new_content = std::move(content);
  made.bytes_written = made.new_content.size();
  return made;
}

ToolResult terminal_run(std::string error, std::string receipt_text, bool settled) {
  TerminalToolResult record;
  record.wire_kind = "terminal";
  record.command = "npm test";
  record.error = std::move(error);
  record.receipt_text = std::move(receipt_text);
  record.architecture_settled = settled;
  return terminal_run_result(call_of("terminal_run", Json{{"command", "npm test"}}), record);
}

ToolResult whiteboard(std::string content, std::optional<std::string> error) {
  WhiteboardOutcome outcome;
  outcome.content = std::move(content);
  outcome.error = std::move(error);
  return whiteboard_tool_result(call_of("whiteboard", Json::object()), outcome);
}

ToolResult terminal_control(TerminalControlResult record) {
  ToolResult result = tool_result_head(call_of("terminal_send", Json{{"input", "y"}}), "terminal_control");
  put_terminal_control_result(result, record);
  return result;
}

ToolResult skill(SkillUseBody body) {
  ToolResult result = tool_result_head(call_of("skill_use", Json{{"skill", body.skill}}), "skill");
  keep_skill_use_body(result, std::move(body));
  return result;
}

ToolResult query(std::string wire_kind, WorkspaceQueryResult answer) {
  return workspace_query_tool_result(call_of("workspace_query", Json{{"query", "main"}}), std::move(wire_kind),
                                     std::move(answer));
}

struct Case {
  std::string name;
  std::function<ToolResult()> build;
};

std::vector<Case> cases() {
  const ToolCall create = call_of(std::string(edit::kCreateToolName), Json{{"path", " "}, {"content", " \n"}});
  const ToolCall edits = call_of(std::string(edit::kEditsToolName), Json{{"exact_text_to_replace", "a"}});
  return {
      {"rejected", [] { return build_rejected_tool_result(call_of("nope", Json::object()), " Not offered. "); }},
      {"stopped", [] { return build_stopped_tool_result(call_of("terminal_run", Json::object()), "Stopped."); }},
      {"repeated with a command", [] { return repeated(" npm test ", 3); }},
      {"repeated without one", [] { return repeated(std::nullopt, 2); }},
      {"query failure", [] { return build_query_failure_result(call_of("q", Json::object()), {"a"}, " no index "); }},
      {"read failure",
       [] { return build_read_files_failure_result(call_of("workspace_read_files", Json{{"paths", {"a"}}}), "gone"); }},
      {"analysis done", [] { return build_analysis_result(call_of("rerireda", Json::object()), "o", "", 3, " c ", {}); }},
      {"analysis failed",
       [] { return build_analysis_result(call_of("rerireda", Json::object()), "", "", 0, "", std::string_view("x")); }},
      {"analysis failed blank",
       [] { return build_analysis_result(call_of("rerireda", Json::object()), "", "", 0, "", std::string_view("")); }},
      {"browser done", [] { return browser(true, std::nullopt); }},
      {"browser failed", [] { return browser(false, std::string(" The tab closed. ")); }},
      {"research done",
       [] { return research_tool_result(call_of("web_research", Json::object()), {"research", {" q "}, " found ", {}}); }},
      {"research failed",
       [] { return research_tool_result(call_of("web_research", Json::object()), {"research", {}, "", " down "}); }},
      {"create",
       [create] {
         return edit::build_edit_result({}, create, {change("create", " src/a.ts ", "export {};\n")}, {}).outcome();
       }},
      {"edits partly failed",
       [edits] {
         return edit::build_edit_result({}, edits, {change("edit", "b.ts", "b")}, {{"no_match", "c.ts", "not found"}})
             .outcome();
       }},
      {"edits all failed",
       [edits] { return edit::build_edit_result({}, edits, {}, {{"no_match", "c.ts", "not found"}}).outcome(); }},
      {"edits failed on two files",
       [edits] {
         return edit::build_edit_result({}, edits, {}, {{"no_match", " c.ts ", "x"}, {"no_match", "d.ts", "y"}}).outcome();
       }},
      {"write failed", [edits] { return edit::edit_write_failed_result(edits, "d.ts", " disk full ").outcome(); }},
      {"edit stopped", [edits] { return edit::edit_stopped_result(edits, "The user stopped the turn.").outcome(); }},
      {"ask answered",
       [] {
         AskResultBody body;
         body.content = " yes ";
         return build_ask_result(call_of("ask_user", Json::object()), body);
       }},
      {"ask failed",
       [] {
         AskResultBody body;
         body.error = " The user closed it. ";
         return build_ask_result(call_of("ask_user", Json::object()), body);
       }},
      {"snippet found",
       [] { return snippet_call_observation(call_of("snippets_search", Json::object()), "search", "", "q", 1, " hit ", {}); }},
      {"snippet failed",
       [] { return snippet_call_observation(call_of("snippets_load", Json::object()), "load", "s1", "", 0, "", " none "); }},
      {"mcp done", [] { return mcp_call_observation(call_of("mcp_call", Json::object()), "call", "s", "S", "t", " ok ", {}); }},
      {"mcp failed",
       [] { return mcp_call_observation(call_of("mcp_call", Json::object()), "call", "s", "S", "t", "", std::string("")); }},
      {"whiteboard drawn", [] { return whiteboard(" Drew it. ", std::nullopt); }},
      {"whiteboard failed", [] { return whiteboard("", std::string(" IMAGE_SAFETY ")); }},
      {"terminal ran", [] { return terminal_run("", " Ran npm test. ", false); }},
      {"terminal failed", [] { return terminal_run(" exit 1 ", "", false); }},
      {"terminal settled", [] { return terminal_run("", "", true); }},
      {"snippet stashed",
       [] { return snippet_call_observation(call_of("snippets_stash", Json::object()), "stash", " s2 ", "", 0, "", {}); }},
      {"terminal refused",
       [] { return build_terminal_failure_result(call_of("terminal_run", Json{{"command", " rm x "}}), " Refused. "); }},
      {"terminal sent", [] { return terminal_control({"send", "s1", " running ", " npm run dev ", " Sent y. "}); }},
      {"terminal sent quietly", [] { return terminal_control({"send", "s1", "", "", ""}); }},
      {"terminal stopped", [] { return terminal_control({"stop", "s1", "exited", "npm run dev", ""}); }},
      {"terminal control failed",
       [] {
         return build_terminal_control_failure_result(call_of("terminal_stop", Json::object()), "stop", " No session. ");
       }},
      {"skill loaded", [] { return skill({" review ", " # Review\nRead it all. ", std::nullopt}); }},
      {"skill missing", [] { return skill({"nope", "", std::string("Workspace skill file not found: nope")}); }},
      {"query answered", [] { return query("query", {{"main"}, {"src/a.ts"}, std::nullopt, std::nullopt, " 1 match "}); }},
      {"query inspected",
       [] { return query("inspect", {{"main"}, {"src/a.ts"}, std::vector<std::string>{" src/a.ts "}, true, {}}); }},
  };
}

TEST(ResultOutcome, EveryBuilderKeepsItAndTheReadersReadItAsTheMembersReadBack) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    const ToolResult result = c.build();
    const ResultOutcome* kept = result.answer_as<ResultOutcome>();
    ASSERT_NE(kept, nullptr);
    const ToolResult back = tool_result_from_json(tool_result_json(result));
    // Read in, it is given the answer its tool reads of its members (none when its tool reads none), and
    // what that answer keeps of its outcome is its members read back.
    const ToolFamily* family = find_tool_family_of_wire_kind(result.wire_kind);
    if (family != nullptr && family->read_in_answer != nullptr) {
      const ResultOutcome* read_in = back.answer_as<ResultOutcome>();
      ASSERT_NE(read_in, nullptr);
      EXPECT_EQ(*read_in, read_result_outcome(back.body));
    } else {
      ASSERT_EQ(back.answer, nullptr);
    }
    EXPECT_EQ(*kept, read_result_outcome(back.body));
    EXPECT_EQ(*kept, result_outcome(back));
    EXPECT_EQ(result.has_error(), back.has_error());
    EXPECT_EQ(wire::tool_receipt_status(result), wire::tool_receipt_status(back));
    EXPECT_EQ(wire::build_tool_receipt_summary(result), wire::build_tool_receipt_summary(back));
    EXPECT_EQ(wire::build_tool_failure_result(result), wire::build_tool_failure_result(back));
    for (bool inline_bodies : {false, true}) {
      EXPECT_EQ(render_tool_message_text(result, {}, inline_bodies), render_tool_message_text(back, {}, inline_bodies));
    }
    EXPECT_EQ(file_edit_receipt_details(result.name, result), file_edit_receipt_details(back.name, back));
    // The paths it asks the round to seat, and those the round counts as touched or mutated.
    EXPECT_EQ(wire::inspect_path_texts(result), wire::inspect_path_texts(back));
    EXPECT_EQ(wire::result_wants_inspect_seats(result), wire::result_wants_inspect_seats(back));
    EXPECT_EQ(wire::collect_touched_paths(std::span(&result, 1)), wire::collect_touched_paths(std::span(&back, 1)));
    EXPECT_EQ(wire::collect_mutated_result_paths(std::span(&result, 1)),
              wire::collect_mutated_result_paths(std::span(&back, 1)));
    // Its receipt lines, as its tool's family words them.
    if (family != nullptr && family->receipt_lines != nullptr) {
      for (bool failed : {false, true}) {
        EXPECT_EQ(family->receipt_lines(result, failed), family->receipt_lines(back, failed));
      }
    }
    // The skills a turn holds loaded after it.
    EXPECT_EQ(is_skill_load_entry(result), is_skill_load_entry(back));
    std::vector<LoadedSkill> loaded;
    std::vector<LoadedSkill> loaded_back;
    collect_loaded_skills(std::span(&result, 1), loaded);
    collect_loaded_skills(std::span(&back, 1), loaded_back);
    EXPECT_EQ(loaded, loaded_back);
    // The call as the conversation restates it.
    EXPECT_EQ(fire_tool_receipts(std::span(&result, 1)), fire_tool_receipts(std::span(&back, 1)));
  }
}

// A create whose arguments name no path nor content is restated with the path and content it wrote.
TEST(ResultOutcome, AnEditIsRestatedFromTheChangesItsAnswerKeeps) {
  const ToolCall create = call_of(std::string(edit::kCreateToolName), Json{{"path", " "}});
  const ToolResult result = edit::build_edit_result({}, create, {change("create", " src/a.ts ", "x\n")}, {}).outcome();
  ASSERT_NE(result.answer_as<edit::EditAnswer>(), nullptr);
  EXPECT_EQ(file_edit_receipt_details(result.name, result), (Json{{"path", "src/a.ts"}, {"content", "x\n"}}));
}

}  // namespace
}  // namespace quorvex::tools
