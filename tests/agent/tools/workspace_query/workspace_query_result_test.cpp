// The workspace query result's writer: the members of a query call's tool result and the marks of a
// batched call's observation, byte for byte as the query arm has always written them.

#include "agent/tools/workspace_query/workspace_query_result.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvex::tools {
namespace {

TEST(WorkspaceQueryResult, BodyIsWrittenByteForByte) {
  struct Case {
    const char* label;
    WorkspaceQueryResult result;
    std::string body;
  };
  const Case cases[] = {
      {"a lookup's text", {{"auth", "token"}, Json::array({"src/a.cpp", "src/b.cpp"}), std::nullopt, "Ranked files:\n- src/a.cpp"},
       R"({"content":"Ranked files:\n- src/a.cpp","paths":["src/a.cpp","src/b.cpp"],"queries":["auth","token"]})"},
      {"no queries, no paths, no text", {{}, Json::array(), std::nullopt, ""}, R"({"content":"","paths":[],"queries":[]})"},
      {"an inspected single match", {{"main"}, Json::array({"src/main.cpp"}), std::vector<std::string>{"src/main.cpp"}, "unused"},
       R"({"inspectPaths":["src/main.cpp"],"paths":["src/main.cpp"],"queries":["main"],"queryFold":true})"},
      {"an inspection with paths the lookup did not list", {{"x"}, Json::array(), std::vector<std::string>{"a", "b"}, ""},
       R"({"inspectPaths":["a","b"],"paths":[],"queries":["x"],"queryFold":true})"},
  };
  for (const Case& each : cases) {
    EXPECT_EQ(workspace_query_result_body(each.result).dump(), each.body) << each.label;
  }
}

TEST(WorkspaceQueryResult, BatchedObservationIsMarkedOnlyWhenAnObject) {
  EXPECT_EQ(batched_query_observation(Json{{"kind", "workspace_query"}, {"paths", Json::array()}}, "call-1").dump(),
            R"({"batchedInto":"call-1","internalOnly":true,"kind":"workspace_query","paths":[]})");
  EXPECT_EQ(batched_query_observation(Json{{"internalOnly", false}}, "c").dump(), R"({"batchedInto":"c","internalOnly":true})");
  EXPECT_EQ(batched_query_observation(Json("text"), "c").dump(), R"("text")");
  EXPECT_EQ(batched_query_observation(Json(), "c").dump(), "null");
}

}  // namespace
}  // namespace quorvex::tools
