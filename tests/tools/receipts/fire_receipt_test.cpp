#include "tools/receipts/fire_receipt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace quorvex::tools {
namespace {

Json round_of(std::vector<Json> results) { return Json{{"ok", true}, {"results", results}}; }

FireReceipt fire(std::vector<Json> results) {
  return fire_tool_receipts(round_of(std::move(results)));
}

TEST(FireReceipt, EachKindFiresItsOwnNameAndArguments) {
  struct Case {
    const char* what;
    Json result;
    FiredToolCall entry;
  };
  const Case cases[] = {
      {"terminal with a sanitised command",
       {{"id", "c"},
        {"name", "terminal.run"},
        {"wireKind", "terminal"},
        {"sanitizedCommand", " npm run test "},
        {"command", "cd app && npm test"}},
       {"terminal.run", R"({"command":"npm run test","sought":"npm run test"})", false}},
      {"terminal without one",
       {{"id", "c"}, {"wireKind", "terminal"}, {"command", " ls "}},
       {"terminal_run", R"({"command":"ls","sought":"ls"})", false}},
      {"terminal without a command", {{"id", "c"}, {"wireKind", "terminal"}}, {"terminal_run", "{}", false}},
      {"query, one entry",
       {{"id", "c"}, {"name", "workspace_query"}, {"wireKind", "query"}, {"query", " auth "}},
       {"workspace_query", R"({"query":"auth"})", true}},
      {"query, none", {{"id", "c"}, {"wireKind", "query"}}, {"workspace_query", R"({"query":""})", true}},
      {"query listed already",
       {{"id", "c"}, {"wireKind", "query"}, {"query", "a"}, {"queries", {"b", "a"}}},
       {"workspace_query", R"({"queries":["b","a"]})", true}},
      {"query put in front",
       {{"id", "c"}, {"wireKind", "query"}, {"query", "a"}, {"queries", Json::array({"b"})}},
       {"workspace_query", R"({"queries":["a","b"]})", true}},
      {"web research",
       {{"id", "c"}, {"wireKind", "research"}, {"queries", {" x ", 3, ""}}},
       {"research_web", R"({"queries":["x"]})", false}},
      {"codebase research",
       {{"id", "c"}, {"wireKind", "workspace_research"}, {"query", "q"}},
       {"research_codebase", R"({"codebase_understanding_queries":["q"]})", false}},
      {"inspect",
       {{"id", "c"}, {"name", "read"}, {"wireKind", "inspect"}, {"inspectPaths", {" a.ts", "", 7}}},
       {"read", R"({"paths":["a.ts"]})", true}},
      {"browser", {{"id", "c"}, {"wireKind", "browser"}}, {"browser_inspect_page", "", true}},
      {"mutation",
       {{"id", "c"}, {"wireKind", "mutation"}, {"emittedArguments", {{"path", "a"}}}},
       {"files_make_edits", R"({"path":"a"})", false}},
      {"terminal send",
       {{"id", "c"}, {"wireKind", "terminal_control"}, {"terminalVerb", " send "}},
       {"terminal_send", R"({"verb":"send"})", false}},
      {"terminal control without a verb",
       {{"id", "c"}, {"wireKind", "terminal_control"}},
       {"terminal_control", "{}", false}},
      {"analysis", {{"id", "c"}, {"wireKind", "rerireda"}}, {"glimmerod_analyze", "{}", false}},
      {"reject without error", {{"id", "c"}, {"wireKind", "reject"}}, {"reject", "{}", false}},
      {"skill without a skill name", {{"id", "c"}, {"wireKind", "skill"}}, {"skill_use", "{}", false}},
      {"unknown kind", {{"id", "c"}, {"wireKind", " novel "}}, {"novel", "{}", false}},
      {"no kind", {{"id", "c"}}, {"", "{}", false}},
      {"ask without questions", {{"id", "c"}, {"wireKind", "ask"}}, {"user_ask_question", "", true}},
      {"mcp",
       {{"id", "c"}, {"name", " mcp.call "}, {"wireKind", "mcp"}, {"server", "docs"}, {"tool", "search"}},
       {"mcp_call", R"({"server":"docs","tool":"search"})", false}},
      {"whiteboard",
       {{"id", "c"}, {"wireKind", "whiteboard"}},
       {"user_explain_with_whiteboard", "{}", false}},
      {"snippet", {{"id", "c"}, {"wireKind", "snippet"}}, {"user_snippets_search", "{}", false}},
      {"failed without a name",
       {{"id", "c"}, {"wireKind", "mutation"}, {"error", "no match"}},
       {"reject", "", true}},
      {"failed with a name",
       {{"id", "c"}, {"name", "file.edit"}, {"wireKind", "mutation"}, {"error", "x"}},
       {"file.edit", "", true}},
      {"redirect with object arguments",
       {{"id", "c"},
        {"name", "terminal_run"},
        {"code", "duplicate_tool_call_redirect"},
        {"error", "again"},
        {"emittedArguments", {{"command", "ls"}}}},
       {"terminal_run", R"({"command":"ls"})", false}},
      {"redirect with list arguments",
       {{"id", "c"}, {"code", " duplicate_tool_call_redirect "}, {"emittedArguments", {1, 2}}},
       {"", "{}", false}},
  };
  for (const Case& c : cases) {
    const FireReceipt receipt = fire({c.result});
    ASSERT_EQ(receipt.size(), 1u) << c.what;
    ASSERT_TRUE(receipt.contains("c")) << c.what;
    const FiredToolCall& entry = receipt.at("c");
    EXPECT_EQ(entry.name, c.entry.name) << c.what;
    EXPECT_EQ(entry.arguments, c.entry.arguments) << c.what;
    EXPECT_EQ(entry.keep_call_arguments, c.entry.keep_call_arguments) << c.what;
  }
}

TEST(FireReceipt, CallIdsComeFromTheTransportIdElseTheIdWithoutItsPart) {
  const FireReceipt receipt = fire({
      {{"id", "a:p1"}, {"transportToolCallId", " t-1 "}, {"wireKind", "rerireda"}},
      {{"id", " b:p12 "}, {"wireKind", "rerireda"}},
      {{"id", ":p3"}, {"wireKind", "rerireda"}},
      {{"id", "d:px"}, {"wireKind", "rerireda"}},
      {{"id", " "}, {"transportToolCallId", ""}, {"wireKind", "rerireda"}},
      {{"wireKind", "rerireda"}},
      Json::array({1}),
  });
  std::vector<std::string> ids;
  for (const auto& [id, entry] : receipt) ids.push_back(id);
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<std::string>{":p3", "b", "d:px", "t-1"}));
}

TEST(FireReceipt, PartsOfOneCallMergeWhileTheyNameTheSameTool) {
  const Json part1 = {
      {"id", "call:p1"}, {"name", "files_make_edits"}, {"wireKind", "mutation"}, {"emittedArguments", {{"path", "a.ts"}}}};
  const Json part2 = {
      {"id", "call:p2"}, {"name", "files.make_edits"}, {"wireKind", "mutation"}, {"emittedArguments", {{"path", "b.ts"}}}};
  const Json query = {{"id", "call"}, {"name", "workspace_query"}, {"wireKind", "query"}, {"query", "q"}};
  const Json unnamed_redirect = {
      {"id", "call"}, {"code", "duplicate_tool_call_redirect"}, {"emittedArguments", {{"path", "a"}}}};
  const Json failed = {{"id", "call:p4"}, {"name", "files_make_edits"}, {"error", "x"}};

  struct Case {
    const char* what;
    std::vector<Json> results;
    FiredToolCall entry;
  };
  const std::string first = R"({"path":"a.ts"})";
  const std::string second = R"({"path":"b.ts"})";
  const Case cases[] = {
      {"two parts", {part1, part2}, {"files_make_edits", R"({"path":["a.ts","b.ts"]})", false}},
      {"another tool is dropped", {part1, query}, {"files_make_edits", first, false}},
      {"a nameless entry takes the later name",
       {unnamed_redirect, part2},
       {"files.make_edits", R"({"path":["a","b.ts"]})", false}},
      {"a failed part keeps nothing of its own", {part1, failed}, {"files_make_edits", first, false}},
      {"a name-only entry gives way to arguments",
       {{{"id", "call"}, {"name", "files_make_edits"}, {"error", "x"}}, part2},
       {"files_make_edits", second, false}},
      {"a query keeps its first entry",
       {query, {{"id", "call:p1"}, {"name", "workspace.query"}, {"wireKind", "query"}, {"query", "other"}}},
       {"workspace_query", R"({"query":"q"})", true}},
  };
  for (const Case& c : cases) {
    const FireReceipt receipt = fire(c.results);
    ASSERT_EQ(receipt.size(), 1u) << c.what;
    EXPECT_EQ(receipt.at("call"), c.entry)
        << c.what << ": " << receipt.at("call").name << " " << receipt.at("call").arguments;
  }
}

TEST(FireReceipt, TerminalRunsNameWhatTheirCommandSought) {
  struct Case {
    const char* command;
    const char* sought;
  };
  const Case cases[] = {
      {"cd web && npm run dev", "npm run dev"},
      {"cd web && cd app && pnpm build", "pnpm build"},
      {"CD web && ls -la", "ls -la"},
      {"cd web", "cd web"},
      {"cat log.txt | grep error", "cat log.txt"},
      {"npm run build 2>&1 | tail -5", "npm run build"},
      {"make 2>&1 | tee out", "make 2>&1"},
      {"test -f a || touch a", "test -f a || touch a"},
      {"echo x >| out.txt", "echo x >| out.txt"},
      {"npx tsc --noEmit -p tsconfig.app.json", "tsc --noEmit"},
      {"tsc -b", "tsc --noEmit"},
      {"npx vite build", "vite build"},
      {"deno task dev", "deno run dev"},
      {"NODE_ENV=production npm start", "npm start"},
      {"corepack pnpm run lint", "pnpm run lint"},
      {"npm run build $(cat args)", "npm run build $(cat args)"},
  };
  for (const Case& c : cases) {
    const FireReceipt receipt = fire({{{"id", "c"}, {"wireKind", "terminal"}, {"command", c.command}}});
    const Json expected = {{"command", c.command}, {"sought", c.sought}};
    EXPECT_EQ(receipt.at("c").arguments, expected.dump()) << c.command;
  }
}

TEST(FireReceipt, SuccessfulSkillLoadsAndRoundsWithoutResultsGiveNoEntries) {
  EXPECT_TRUE(fire({{{"id", "s"}, {"wireKind", "skill"}, {"skill", " review "}}}).empty());
  EXPECT_EQ(fire({{{"id", "s"}, {"wireKind", "skill"}, {"skill", "review"}, {"error", "missing"}}}).size(),
            1u);
  for (const Json& round : {Json(), Json::array(), Json{{"results", Json::object()}}, Json{{"ok", true}}}) {
    EXPECT_TRUE(fire_tool_receipts(round).empty()) << round.dump();
  }
}

TEST(FireReceipt, ResolvingAnEntry) {
  struct Case {
    const char* what;
    FiredToolCall entry;
    const char* call_name;
    FiredToolCall resolved;
  };
  const Case cases[] = {
      {"kept arguments",
       {"workspace_query", " {\"q\":1} ", true},
       "query",
       {"workspace_query", " {\"q\":1} ", true}},
      {"canonical name of the entry",
       {"terminal.run", R"({"sought":"x","command":"ls"})", false},
       "x",
       {"terminal_run", R"({"command":"ls","sought":"x"})", false}},
      {"the call's name when the entry's is unknown",
       {"reject", R"({"a":1})", false},
       "file.edit",
       {"files_make_edits", R"({"a":1})", false}},
      {"arguments that are no object", {"mcp.call", "[1,2]", false}, "", {"mcp_call", "{}", false}},
      {"arguments that do not parse", {"mcp.call", "{oops", false}, "", {"mcp_call", "{}", false}},
      {"neither name known", {"novel", " {oops ", false}, "other", {"novel", " {oops ", false}},
      {"blank names", {"", "", false}, " ", {"", "", false}},
  };
  for (const Case& c : cases) EXPECT_EQ(resolve_fired_tool_call(c.entry, c.call_name), c.resolved) << c.what;
}

TEST(FireReceipt, FiredCallsForNames) {
  EXPECT_EQ(fired_call_for_name(" workspace.read_files ", Json{{"paths", Json::array({"a"})}}),
            (FiredToolCall{"workspace_read_files", R"({"paths":["a"]})", false}));
  EXPECT_EQ(fired_call_for_name("", Json::object()), std::nullopt);
  EXPECT_EQ(fired_call_for_name("TERMINAL.RUN", Json::object()), std::nullopt);
}

}  // namespace
}  // namespace quorvex::tools
