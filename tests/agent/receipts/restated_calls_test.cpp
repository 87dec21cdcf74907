// How the conversation restates a call that ran, for the tools whose restatement reads the call's
// arguments and the tool's answer: the exact arguments written, the same for a result the round built
// (its typed answer) and for the same result read back in from JSON (its members).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agent/core/fired_tool_call.h"
#include "agent/core/tool_result.h"
#include "agent/tools/ask/ask_answers.h"
#include "agent/tools/ask/ask_tool.h"
#include "agent/tools/codebase_research/codebase_research_tool.h"
#include "agent/tools/edit/edit_restated_call.h"
#include "agent/tools/edit/edit_tools.h"
#include "agent/tools/shared/research_result/research_result.h"
#include "agent/tools/web_research/web_research_tool.h"
#include "agent/tools/whiteboard/whiteboard_scenes.h"
#include "agent/tools/whiteboard/whiteboard_tool.h"
#include "agent/tools/workspace_query/workspace_query_result.h"
#include "agent/tools/workspace_query/workspace_query_tool.h"

namespace quorvex::tools {
namespace {

Json result_json(std::string name, std::string wire_kind, Json emitted, Json members = Json::object()) {
  Json result = std::move(members);
  result["id"] = "c1";
  result["name"] = std::move(name);
  result["wireKind"] = std::move(wire_kind);
  result["emittedArguments"] = std::move(emitted);
  return result;
}

TEST(RestatedCalls, AFileEditRestatesTheArgumentsAsGivenAndThePathsItsChangesWrote) {
  const std::string edits(edit::kEditsToolName);
  const std::string insert(edit::kInsertToolName);
  const std::string create(edit::kCreateToolName);
  const struct {
    const char* what;
    Json result;
    Json restated;
  } cases[] = {
      {"one edit: its texts as given, a null quote kept, a null occurrence left out, the reads listed",
       result_json(edits, "mutation",
                   {{"path", " a.ts "},
                    {"exact_text_to_replace", nullptr},
                    {"replacement_text", "y"},
                    {"occurrence", nullptr},
                    {"previous_file_reads_no_longer_needed", Json::array({" r.ts ", "", 3})}}),
       {{"path", "a.ts"},
        {"exact_text_to_replace", nullptr},
        {"replacement_text", "y"},
        {"previous_file_reads_no_longer_needed", Json::array({"r.ts"})}}},
      {"edits given as the text of a list",
       result_json(edits, "mutation",
                   {{"edits", R"([{"path":"b.ts","exact_text_to_replace":"1"}])"}, {"exact_text_to_replace", "x"}}),
       {{"edits", Json::array({Json{{"path", "b.ts"}, {"exact_text_to_replace", "1"}}})}}},
      {"one edit given as an object",
       result_json(edits, "mutation", {{"edits", {{"path", "c.ts"}, {"replacement_text", "z"}}}}),
       {{"edits", Json::array({Json{{"path", "c.ts"}, {"replacement_text", "z"}}})}}},
      {"an insert naming no path takes its change's, and its side from a list",
       result_json(insert, "mutation",
                   {{"exact_text", "anchor"},
                    {"text", "new\n"},
                    {"prepend_or_append", Json::array({" nope ", " APPEND "})},
                    {"occurrence", "2"}},
                   {{"completedChanges", Json::array({3, Json{{"path", " "}}, Json{{"path", " d.ts "}}})}}),
       {{"path", "d.ts"}, {"exact_text", "anchor"}, {"text", "new\n"}, {"prepend_or_append", "append"},
        {"occurrence", "2"}}},
      {"another tool's name with a path and a quote",
       result_json("edit_file", "mutation", {{"path", " e.ts "}, {"exact_text", "q"}, {"text", "t"}}),
       {{"path", "e.ts"}}},
      {"another tool's name with a path and blank content",
       result_json("write_file", "mutation", {{"path", "f.md"}, {"content", "  "}}), {{"path", "f.md"}}},
      {"another tool's name with a null edits list",
       result_json("patch", "mutation", {{"edits", nullptr}, {"path", "i.ts"}}), {{"path", "i.ts"}}},
      {"a create given as a text keeps its content's line ends",
       result_json(create, "mutation", R"({"path":"g.md","content":"# G\r\n"})"),
       {{"path", "g.md"}, {"content", "# G\r\n"}}},
      {"a create naming nothing takes the first change that names a path and a content",
       result_json(create, "mutation", Json::object(),
                   {{"completedChanges", Json::array({3, Json{{"path", " "}, {"new_content", " "}},
                                                      Json{{"path", " h.md "}, {"new_content", "x\n"}}})}}),
       {{"path", "h.md"}, {"content", "x\n"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ToolResult result = tool_result_from_json(c.result);
    EXPECT_EQ(file_edit_receipt_details(result.name, result), c.restated);
  }
}

TEST(RestatedCalls, AQuestionIsRestatedAsAskedElseAsItsAnswerHoldsIt) {
  const FiredToolCall no_questions{"user_ask_question", "", true};
  const struct {
    const char* what;
    ToolResult result;
    FiredToolCall restated;
  } cases[] = {
      {"the call's questions: blank prompts give way to the question, options kept as given",
       tool_result_from_json(result_json(
           "ask_question", "ask",
           {{"questions", Json::array({Json{{"id", " q1 "}, {"prompt", " "}, {"question", " Color? "},
                                            {"options", Json::array({"red", "blue"})}},
                                       "text", Json{{"options", Json::array({1})}},
                                       Json{{"id", "q3"}, {"prompt", "Size?"}, {"options", Json::array()}}})}})),
       {"user_ask_question", R"({"questions":[{"id":"q1","options":["red","blue"],"prompt":"Color?"},{"id":"q3","prompt":"Size?"}]})",
        false}},
      {"an empty list of questions",
       tool_result_from_json(result_json("ask_question", "ask", {{"questions", Json::array()}})), no_questions},
      {"no list in the call: the questions the result holds",
       tool_result_from_json(result_json(
           "ask_question", "ask", {{"questions", "text"}},
           {{"questions", Json::array({Json{{"id", " a "}, {"prompt", ""}, {"question", " Which? "}, {"answer", "x"}}})}})),
       {"user_ask_question", R"({"questions":[{"id":"a","prompt":"Which?"}]})", false}},
      {"no list in the call: the questions its typed answer holds",
       build_ask_result(ToolCall{"c1", "ask_question", "t1", Json::object()},
                        {{AskedQuestion{" q ", " Which? ", "", " red "}, AskedQuestion{" ", " ", "", "x"}}, " red ",
                         std::nullopt}),
       {"user_ask_question", R"({"questions":[{"id":"q","prompt":"Which?"}]})", false}},
  };
  const ToolFamily& family = ask_tool_family();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(family.restated_call(c.result, c.result.name), c.restated);
    const ToolResult back = tool_result_from_json(tool_result_json(c.result));
    EXPECT_EQ(family.restated_call(back, back.name), c.restated);
  }
}

TEST(RestatedCalls, ResearchAndQueriesAreRestatedWithTheQueriesTheyRanTrimmedAndBlankOnesLeftOut) {
  const ToolCall call{"c1", "call_name", "t1", Json::object()};
  const auto research = [&](const char* kind, std::vector<std::string> queries) {
    return research_tool_result(call, ResearchResult{kind, std::move(queries), "brief", std::nullopt});
  };
  const auto query = [&](std::vector<std::string> queries) {
    return workspace_query_tool_result(call, "query", WorkspaceQueryResult{std::move(queries), {"a.ts"}, {}, {}, "text"});
  };
  const struct {
    const char* what;
    const ToolFamily& family;
    ToolResult result;
    FiredToolCall restated;
  } cases[] = {
      {"a web search of three, one blank", web_research_tool_family(), research("research", {" a ", " ", "b"}),
       {"call_name", R"({"queries":["a","b"]})", false}},
      {"a web search whose first is listed again", web_research_tool_family(), research("research", {"a", "a "}),
       {"call_name", R"({"queries":["a","a"]})", false}},
      {"a codebase research of one", codebase_research_tool_family(), research("workspace_research", {" how? "}),
       {"call_name", R"({"codebase_understanding_queries":["how?"]})", false}},
      {"a codebase research of none", codebase_research_tool_family(), research("workspace_research", {}),
       {"call_name", R"({"codebase_understanding_queries":[]})", false}},
      {"a workspace query of one", workspace_query_tool_family(), query({" q1 "}), {"call_name", R"({"query":"q1"})", true}},
      {"a workspace query of two", workspace_query_tool_family(), query({"q1", "", "q2"}),
       {"call_name", R"({"queries":["q1","q2"]})", true}},
      {"a workspace query of none", workspace_query_tool_family(), query({}), {"call_name", R"({"query":""})", true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.family.restated_call(c.result, c.result.name), c.restated);
    const ToolResult back = tool_result_from_json(tool_result_json(c.result));
    EXPECT_EQ(c.family.restated_call(back, back.name), c.restated);
  }
}

TEST(RestatedCalls, AWhiteboardIsRestatedWithItsTitleAndSceneCount) {
  WhiteboardOutcome drawn;
  drawn.title = " Flow ";
  drawn.scene_count = 4;
  drawn.content = "Drew it.";
  const struct {
    const char* what;
    ToolResult result;
    std::string arguments;
  } cases[] = {
      {"drawn by the round", whiteboard_tool_result(ToolCall{"c1", "user.explain_with_whiteboard", "t1", {}}, drawn),
       R"({"sceneCount":4,"title":"Flow"})"},
      {"no count: the scenes it summarises",
       tool_result_from_json(result_json("user.explain_with_whiteboard", "whiteboard", Json::object(),
                                         {{"title", " Flow "}, {"sceneCount", 0},
                                          {"scenes", Json::array({Json{{"a", 1}}, Json{{"b", 2}}})}})),
       R"({"sceneCount":2,"title":"Flow"})"},
      {"a count and no scenes",
       tool_result_from_json(result_json("user.explain_with_whiteboard", "whiteboard", Json::object(),
                                         {{"sceneCount", 3}, {"scenes", Json::array()}})),
       R"({"sceneCount":3})"},
      {"a title that is no text",
       tool_result_from_json(result_json("user.explain_with_whiteboard", "whiteboard", Json::object(), {{"title", 5}})),
       "{}"},
  };
  const ToolFamily& family = whiteboard_tool_family();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const FiredToolCall expected{"user_explain_with_whiteboard", c.arguments, false};
    EXPECT_EQ(family.restated_call(c.result, c.result.name), expected);
    const ToolResult back = tool_result_from_json(tool_result_json(c.result));
    EXPECT_EQ(family.restated_call(back, back.name), expected);
  }
}

}  // namespace
}  // namespace quorvex::tools
