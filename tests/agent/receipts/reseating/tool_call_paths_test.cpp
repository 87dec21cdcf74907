// The paths of earlier tool calls rewritten for re-seating.

#include "agent/receipts/reseating/tool_call_paths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvex::tools::wire {
namespace {

TEST(ToolCallPaths, SetsExistingPathMembers) {
  const std::vector<std::string> kept = {"a.ts"};
  struct Case {
    std::string name, arguments, rewritten;
  };
  const Case cases[] = {
      {"outer only", R"({"paths":["a.ts","b.ts"],"arguments":{"mode":"x"}})",
       R"({"arguments":{"mode":"x"},"paths":["a.ts"]})"},
      {"inner too", R"({"paths":[],"arguments":{"paths":"b"}})",
       R"({"arguments":{"paths":["a.ts"]},"paths":["a.ts"]})"},
      {"actions",
       R"({"actions":[{"paths":["b"]},{"arguments":{"paths":["c"]}},{"actions":[{"paths":[]}]},3]})",
       R"({"actions":[{"paths":["a.ts"]},{"arguments":{"paths":["a.ts"]}},{"actions":[{"paths":["a.ts"]}]},3]})"},
      {"no paths member, compacted", "{\n  \"b\": 1,\n  \"a\": [ 1 ]\n}", R"({"a":[1],"b":1})"},
      {"not json", "{not json", "{not json"},
      {"not an object", " [1, 2] ", "[1,2]"},
  };
  for (const Case& c : cases) EXPECT_EQ(set_tool_call_paths(c.arguments, kept), c.rewritten) << c.name;
  EXPECT_EQ(set_tool_call_paths(R"({"paths":["a"]})", {}), R"({"paths":[]})");
}

}  // namespace
}  // namespace quorvex::tools::wire
