#include "agent/receipts/fire_receipt.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agent/receipts/fired_call_list.h"
#include "agent/core/tool_result.h"

namespace quorvex::tools {
namespace {

FireReceipt receipt_of(std::vector<Json> results) { return fire_tool_receipts(tool_results_from_json(std::move(results))); }

llm::ProviderToolCall model_call(const std::string& id, const std::string& name, const std::string& arguments) {
  llm::ProviderToolCall call;
  call.id = id;
  call.function = {name, arguments};
  return call;
}

TEST(FireReceipt, EachKindFiresItsOwnNameAndArguments) {
  const struct {
    const char* what;
    Json result;
    FiredToolCall fired;  // after resolving against the call's name "x"
  } cases[] = {
      {"a terminal run without its cd step",
       {{"id", "c"}, {"name", "terminal.run"}, {"wireKind", "terminal"}, {"sanitizedCommand", "npm test"},
        {"command", "cd web && npm test"}},
       {"terminal_run", R"({"command":"npm test"})", false}},
      {"a terminal run named by its command alone",
       {{"id", "c"}, {"name", "terminal.run"}, {"wireKind", "terminal"}, {"command", " ls "}},
       {"terminal_run", R"({"command":"ls"})", false}},
      {"a query keeps the call's arguments",
       {{"id", "c"}, {"name", "workspace.query"}, {"wireKind", "query"}, {"query", "a"}, {"queries", {"b"}}},
       {"workspace_query", R"({"queries":["a","b"]})", true}},
      {"a read keeps the call's arguments",
       {{"id", "c"}, {"name", "read"}, {"wireKind", "inspect"}, {"inspectPaths", {" src/a.ts ", ""}}},
       {"workspace_read_files", R"({"paths":["src/a.ts"]})", true}},
      {"web research lists its queries",
       {{"id", "c"}, {"name", "web.research"}, {"wireKind", "research"}, {"query", "a"}, {"queries", {"b", "a"}}},
       {"research_web", R"({"queries":["b","a"]})", false}},
      {"questions as asked",
       {{"id", "c"},
        {"name", "ask_question"},
        {"wireKind", "ask"},
        {"emittedArguments",
         {{"questions", Json::array({Json{{"question", " Which? "}, {"options", Json::array()}}, Json{{"id", " "}}})},
          {"tone", "kind"}}}},
       {"user_ask_question", R"({"questions":[{"prompt":"Which?"}]})", false}},
      {"an ask without questions keeps the call's",
       {{"id", "c"}, {"name", "ask_question"}, {"wireKind", "ask"}},
       {"user_ask_question", "", true}},
      {"a created file",
       {{"id", "c"},
        {"name", "create_file"},
        {"wireKind", "mutation"},
        {"emittedArguments", {{"path", "a.md"}, {"mood", "glad"}}},
        {"completedChanges", Json::array({Json{{"path", "a.md"}, {"new_content", "# A\n"}}})}},
       {"files_create_new", R"({"content":"# A\n","path":"a.md"})", false}},
      {"an MCP call",
       {{"id", "c"}, {"name", "mcp.use"}, {"wireKind", "mcp"}, {"server", " git "}, {"tool", "log"}},
       {"mcp_call", R"({"server":"git","tool":"log"})", false}},
      {"a failed call with no name",
       {{"id", "c"}, {"wireKind", "terminal"}, {"error", "boom"}},
       {"reject", "", true}},
      {"a repeat whose emitted arguments are a list",
       {{"id", "c"}, {"name", "terminal_run"}, {"code", "duplicate_tool_call_redirect"},
        {"wireKind", "repeated_request"}, {"emittedArguments", Json::array({1})}},
       {"terminal_run", "{}", false}},
      {"a stop",
       {{"id", "c"}, {"wireKind", "terminal_control"}, {"terminalVerb", "stop"}},
       {"terminal_stop", "", true}},
  };
  for (const auto& c : cases) {
    const FireReceipt receipt = receipt_of({c.result});
    ASSERT_EQ(receipt.size(), 1u) << c.what;
    EXPECT_EQ(resolve_fired_tool_call(receipt.at("c"), "x"), c.fired) << c.what;
  }
}

TEST(FireReceipt, PartsOfOneCallMergeAndAnotherToolUnderItsIdIsDropped) {
  const Json part1 = {{"id", "e:p1"}, {"name", "files_make_edits"}, {"wireKind", "mutation"},
                      {"emittedArguments", {{"path", "a.ts"}, {"exact_text_to_replace", "1"}}}};
  const Json part2 = {{"id", "e:p2"}, {"name", "files.make_edits"}, {"wireKind", "mutation"},
                      {"emittedArguments", {{"path", "a.ts"}, {"exact_text_to_replace", "2"}}}};
  const Json other = {{"id", "e"}, {"name", "workspace_query"}, {"wireKind", "terminal"}, {"command", "ls"}};
  const FireReceipt receipt = receipt_of({part1, part2, other});
  ASSERT_EQ(receipt.size(), 1u);
  EXPECT_EQ(receipt.at("e").name, "files_make_edits");
  EXPECT_EQ(receipt.at("e").arguments, R"({"exact_text_to_replace":["1","2"],"path":"a.ts"})");
}

TEST(FireReceipt, TheCallListDropsSuccessfulSkillLoadsAndRestatesTheRest) {
  const std::vector<Json> results = {
      {{"id", "s"}, {"name", "skill_use"}, {"wireKind", "skill"}, {"skill", "release"}, {"content", "# R"}},
      {{"id", "f"}, {"name", "skill_use"}, {"wireKind", "skill"}, {"skill", "gone"}, {"error", "not found"}},
      {{"id", "t"}, {"name", "terminal.run"}, {"wireKind", "terminal"}, {"command", "ls"}},
  };
  const std::vector<llm::ProviderToolCall> calls = {model_call("t", "terminal.run", R"({"command":"cd a && ls"})"),
                                                    model_call("s", "skill_use", R"({"skill":"release"})"),
                                                    model_call("f", "skill_use", R"({"skill":"gone"})"),
                                                    model_call("u", "mystery", R"({"k":1})")};
  const std::vector<llm::ProviderToolCall> kept =
      tool_round_call_list(calls, {"s"}, fire_tool_receipts(tool_results_from_json(results)));
  ASSERT_EQ(kept.size(), 3u);
  EXPECT_EQ(kept[0].id, "t");
  EXPECT_EQ(kept[0].function.name, "terminal_run");
  EXPECT_EQ(kept[0].function.arguments, R"({"command":"ls"})");
  EXPECT_EQ(kept[1].id, "f");  // a failed load stays, with the model's arguments
  EXPECT_EQ(kept[1].function.name, "skill_use");
  EXPECT_EQ(kept[1].function.arguments, R"({"skill":"gone"})");
  EXPECT_EQ(kept[2].id, "u");  // no result at all: as the model sent it
  EXPECT_EQ(kept[2].function.name, "mystery");
  // Without result ids every call stays.
  EXPECT_EQ(tool_round_call_list(calls, {}, fire_tool_receipts(tool_results_from_json(results))).size(), 4u);
}

}  // namespace
}  // namespace quorvex::tools
