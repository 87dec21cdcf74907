// The tool result a codebase research call answers with.

#include "agent/tools/codebase_research/codebase_research_arm.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agent/core/tool_result.h"

namespace quorvex::tools {
namespace {

TEST(CodebaseResearchArgs, TheToolResultNamesTheQueriesAndTheFirst) {
  const tools::ToolCall call{"c1", "research.codebase", "t1", {{"question", "Q"}}};
  EXPECT_EQ(tool_result_json(codebase_research_tool_result(call, {"a", "b"}, "answer", std::nullopt)),
            (Json{{"id", "c1"},
                  {"name", "research.codebase"},
                  {"transportToolCallId", "t1"},
                  {"emittedArguments", {{"question", "Q"}}},
                  {"wireKind", "workspace_research"},
                  {"queries", {"a", "b"}},
                  {"query", "a"},
                  {"content", "answer"}}));
  const Json failed = tool_result_json(codebase_research_tool_result(call, {}, "", std::string("")));
  EXPECT_EQ(failed["queries"], Json::array());
  EXPECT_EQ(failed["error"], "");
  EXPECT_FALSE(failed.contains("query") || failed.contains("content"));
}

}  // namespace
}  // namespace quorvex::tools
