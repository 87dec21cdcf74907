// The receipt lines chosen for tool results by their wire kind and outcome.

#include "agent/receipts/receipt_summary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agent/core/tool_result.h"
#include "agent/tools/shared/change_summary/change_summary.h"

namespace quorvex::tools::wire {
namespace {

// The alternative index of each line, to compare kinds at a glance.
std::vector<std::size_t> kinds_of(const std::vector<ReceiptLine>& lines) {
  std::vector<std::size_t> kinds;
  for (const ReceiptLine& line : lines) kinds.push_back(line.index());
  return kinds;
}

template <class T>
std::size_t kind() {
  return ReceiptLine(std::in_place_type<T>).index();
}

TEST(ReceiptSummary, LinesByKindAndOutcome) {
  const Json created = {{"kind", "create"}, {"path", "a.ts"}, {"content_bytes", 3}};
  const Json edited = {{"kind", "edit"}, {"path", "b.ts"}, {"old_content", "x"}};
  struct Case {
    std::string name;
    Json result;
    std::vector<std::size_t> kinds;
  };
  const Case cases[] = {
      {"redirect",
       {{"code", " duplicate_tool_call_redirect "}, {"executedCount", 3}, {"wireKind", "mutation"}},
       {kind<receipt::RepeatWarning>()}},
      {"settled without receipt text",
       {{"architectureSettled", true}, {"wireKind", "query"}},
       {kind<receipt::NothingToReport>()}},
      {"settled with receipt text",
       {{"architectureSettled", true}, {"receiptText", "r"}, {"wireKind", "query"}},
       {kind<receipt::QueryPaths>()}},
      {"failed mutation", {{"wireKind", "mutation"}}, {kind<receipt::NothingToReport>()}},
      {"mutation",
       {{"wireKind", "mutation"}, {"completedChanges", {created, edited}}},
       {kind<receipt::Created>(), kind<receipt::Edited>()}},
      {"mutation with checks and toolchains",
       {{"wireKind", "mutation"},
        {"completedChanges", {edited}},
        {"architectureFileChecks", {{{"path", "b.ts"}, {"kind", "node_check"}, {"status", "passed"}}}},
        {"architectureToolchains", {{{"language", "node"}}}}},
       {kind<receipt::Edited>(), kind<receipt::ArchitectureFileChecks>(),
        kind<receipt::ArchitectureToolchains>()}},
      {"failed browser",
       {{"wireKind", "browser"}, {"ok", false}, {"action", "scroll"}},
       {kind<receipt::NothingToReport>()}},
      {"browser", {{"wireKind", "browser"}, {"action", "scroll"}}, {kind<receipt::BrowserAction>()}},
      {"browser without action", {{"wireKind", "browser"}}, {}},
      {"failed terminal", {{"wireKind", " terminal "}, {"exitCode", 1}}, {kind<receipt::TerminalFailed>()}},
      {"terminal without a command", {{"wireKind", "terminal"}}, {}},
      {"failed mcp", {{"wireKind", "mcp"}, {"error", "x"}}, {kind<receipt::McpCall>()}},
      {"ask without questions", {{"wireKind", "ask"}}, {}},
      {"snippet without an operation", {{"wireKind", "snippet"}}, {}},
      {"terminal control without a verb", {{"wireKind", "terminal_control"}}, {}},
      {"failed snippet", {{"wireKind", "snippet"}, {"error", "x"}}, {kind<receipt::NothingToReport>()}},
      {"research without queries",
       {{"wireKind", "research"}, {"queries", {" ", 2}}, {"query", ""}},
       {kind<receipt::NothingToReport>()}},
      {"workspace research",
       {{"wireKind", "workspace_research"}, {"query", "q"}},
       {kind<receipt::Researched>()}},
      {"rerireda", {{"wireKind", "rerireda"}}, {kind<receipt::AnalysisSummary>()}},
      {"inspect",
       {{"wireKind", "inspect"}, {"inspectSeats", {{{"path", "a"}, {"status", "complete"}}}}},
       {kind<receipt::ReadIntoCurrentVersions>()}},
      {"skill", {{"wireKind", "skill"}}, {kind<receipt::NothingToReport>()}},
      {"reject", {{"wireKind", "reject"}}, {kind<receipt::NothingToReport>()}},
      {"repeated request",
       {{"wireKind", "repeated_request"}, {"executedCount", 2}},
       {kind<receipt::RepeatWarning>()}},
      {"unknown", {{"wireKind", "other"}}, {}},
      {"no kind", Json::object(), {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(kinds_of(build_tool_receipt_summary(tool_result_from_json(c.result))), c.kinds) << c.name;
}

// The lines of the tools that word their own are those tools' texts.
TEST(ReceiptSummary, ToolsOwnLinesCarryTheirTexts) {
  struct Case {
    std::string name;
    Json result;
    std::string text;
  };
  const Case cases[] = {
      {"ask",
       {{"wireKind", "ask"}, {"questions", {{{"prompt", " Which port? "}, {"answer", "8080"}}}}},
       "✓ Asked: Which port?\nAnswer: 8080"},
      {"mcp call",
       {{"wireKind", "mcp"}, {"server", "docs"}, {"tool", "search"}, {"content", "hits"}},
       "✓ Called MCP: docs.search\n\nhits"},
      {"failed mcp call",
       {{"wireKind", "mcp"}, {"server", "docs"}, {"tool", "search"}, {"error", "offline"}},
       "MCP failed: docs.search\n\noffline"},
      {"snippet", {{"wireKind", "snippet"}, {"snippetKind", "load"}, {"snippetId", "s1"}}, "✓ Loaded snippet: s1"},
      {"whiteboard", {{"wireKind", "whiteboard"}}, "✓ Whiteboard delivered"},
      {"terminal control", {{"wireKind", "terminal_control"}, {"terminalVerb", "read"}}, "✓ Read terminal"},
      {"terminal",
       {{"wireKind", "terminal"}, {"command", "npm test"}, {"status", "completed"}},
       "✓ Ran: `npm test`"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(render_change_summary_lines(build_tool_receipt_summary(tool_result_from_json(c.result)), {}), c.text)
        << c.name;
  }
}

// The lines of the tools whose results read files, query, research, analyse or drive the browser, as the
// conversation renders them, for a success, a failure and a stopped call of each.
TEST(ReceiptSummary, LinesOfEachToolRender) {
  struct Case {
    std::string name;
    Json result;
    std::string text;
  };
  const Json check = {{"path", "src/a.ts"}, {"kind", "imports"}, {"label", "Imports"}, {"status", "failed"}, {"detail", "bad import"}};
  const Case cases[] = {
      {"read",
       {{"wireKind", "inspect"},
        {"inspectSeats",
         {{{"path", "./src/b.ts"}, {"status", "complete"}},
          {{"path", "src/a.ts"}, {"status", " complete "}},
          {{"path", "src/c.ts"}, {"status", "missing"}}}}},
       "[4]✓ Read into CURRENT VERSIONS: /./src/b.ts, /src/a.ts"},
      {"read of nothing", {{"wireKind", "inspect"}, {"inspectSeats", {{{"path", "x"}, {"status", "missing"}}}}}, "[14]"},
      {"stopped read", {{"wireKind", "inspect"}, {"error", "Stopped by the user."}}, "[14]"},
      {"query",
       {{"wireKind", "query"}, {"paths", {"src/a.ts", "src/b.ts"}}, {"matches", {{{"path", "src/c.ts"}}}}},
       "[6] src/a.ts src/b.ts"},
      {"failed query", {{"wireKind", "query"}, {"error", "bad pattern"}}, "[14]"},
      {"edit",
       {{"wireKind", "mutation"},
        {"completedChanges",
         {{{"kind", "create"}, {"path", "src/new.ts"}},
          {{"kind", "edit"}, {"path", "src/old.ts"}},
          {{"kind", "edit"}, {"path", "src/new.ts"}}}},
        {"architectureFileChecks", {check}},
        {"architectureToolchains", {{{"language", "node"}, {"declared", "20"}}}}},
       "[1]✓ Edited: src/old.ts, src/new.ts[2]\n[check src/a.ts][3]\n[toolchain node]"},
      {"failed edit", {{"wireKind", "mutation"}, {"error", "no match"}}, "[14]"},
      {"stopped edit", {{"wireKind", "mutation"}, {"error", "Stopped by the user."}, {"completedChanges", Json::array()}}, "[14]"},
      {"browser", {{"wireKind", "browser"}, {"action", "navigate"}, {"url", "http://127.0.0.1:9/x"}}, "[11]✓ Inspected http://127.0.0.1:9/x"},
      {"browser click", {{"wireKind", "browser"}, {"action", "click"}, {"target", "#go"}}, "[11]✓ Clicked #go"},
      {"failed browser", {{"wireKind", "browser"}, {"ok", false}, {"action", "click"}}, "[14]"},
      {"web research",
       {{"wireKind", "research"}, {"queries", {" how ", "why"}}, {"content", "found it"}},
       "[7]✓ Researched: \"how\", \"why\"\n\nfound it"},
      {"web research of one query", {{"wireKind", "research"}, {"query", "how"}, {"displayResult", "shown"}}, "[7]✓ Researched: \"how\"\n\nshown"},
      {"failed web research", {{"wireKind", "research"}, {"queries", {"how"}}, {"error", "offline"}}, "[14]"},
      {"codebase research", {{"wireKind", "workspace_research"}, {"query", "where"}, {"content", "here"}}, "[7]✓ Researched: \"where\"\n\nhere"},
      {"stopped codebase research", {{"wireKind", "workspace_research"}, {"error", "Stopped."}}, "[14]"},
      {"analysis",
       {{"wireKind", "rerireda"}, {"overviewPath", "docs/OVERVIEW.md"}, {"fileCount", 12}, {"content", "map"}},
       "[8]✓ Glimmerod: docs/OVERVIEW.md · 12 files\n\nmap"},
      {"analysis without a path", {{"wireKind", "rerireda"}, {"path", "p.md"}, {"displayResult", "d"}}, "[8]✓ Glimmerod: p.md\n\nd"},
      {"failed analysis", {{"wireKind", "rerireda"}, {"error", "no files"}}, "[14]"},
  };
  for (const Case& c : cases) {
    const std::vector<ReceiptLine> lines = build_tool_receipt_summary(tool_result_from_json(c.result));
    std::string text;
    for (const ReceiptLine& line : lines) {
      text += "[" + std::to_string(line.index()) + "]" + render_change_summary(line, {});
      if (const auto* query = std::get_if<receipt::QueryPaths>(&line)) {
        for (const std::string& path : query->paths) text += " " + path;
      }
      if (const auto* checks = std::get_if<receipt::ArchitectureFileChecks>(&line)) {
        for (const auto& record : checks->checks) text += "\n[check " + record.path + "]";
      }
      if (const auto* chains = std::get_if<receipt::ArchitectureToolchains>(&line)) {
        for (const auto& record : chains->toolchains) text += "\n[toolchain " + record.language + "]";
      }
    }
    EXPECT_EQ(text, c.text) << c.name;
  }
}

TEST(ReceiptSummary, RepeatCounts) {
  struct Case {
    Json count;
    std::uint32_t expected;
  };
  const Case cases[] = {{3, 3}, {-1, 0}, {2.5, 0}, {"3", 0}, {4294967297ull, 1}};
  for (const Case& c : cases) {
    const auto lines = build_tool_receipt_summary(
        tool_result_from_json({{"code", "duplicate_tool_call_redirect"}, {"executedCount", c.count}}));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(std::get<receipt::RepeatWarning>(lines[0]).count, c.expected) << c.count.dump();
  }
}

}  // namespace
}  // namespace quorvex::tools::wire
