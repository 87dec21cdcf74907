// The workspace query result's writer: the members of a query call's tool result and the marks of a
// batched call's observation, byte for byte as the query arm has always written them.

#include "agent/tools/workspace_query/workspace_query_result.h"

#include <gtest/gtest.h>

#include <string>

#include "records/record_json.h"

namespace quorvex::tools {
namespace {

TEST(WorkspaceQueryResult, BodyIsWrittenByteForByte) {
  struct Case {
    const char* label;
    WorkspaceQueryResult result;
    std::string body;
  };
  const Case cases[] = {
      {"a lookup's text", {{"auth", "token"}, {"src/a.cpp", "src/b.cpp"}, std::nullopt, std::nullopt, "Ranked files:\n- src/a.cpp"},
       R"({"content":"Ranked files:\n- src/a.cpp","paths":["src/a.cpp","src/b.cpp"],"queries":["auth","token"]})"},
      {"no queries, no paths, no text", {{}, {}, std::nullopt, std::nullopt, ""}, R"({"content":"","paths":[],"queries":[]})"},
      {"an inspected single match", {{"main"}, {"src/main.cpp"}, std::vector<std::string>{"src/main.cpp"}, true, std::nullopt},
       R"({"inspectPaths":["src/main.cpp"],"paths":["src/main.cpp"],"queries":["main"],"queryFold":true})"},
      {"an inspection with paths the lookup did not list", {{"x"}, {}, std::vector<std::string>{"a", "b"}, true, std::nullopt},
       R"({"inspectPaths":["a","b"],"paths":[],"queries":["x"],"queryFold":true})"},
  };
  for (const Case& each : cases) {
    EXPECT_EQ(records::to_json_value(each.result).dump(), each.body) << each.label;
  }
}

TEST(WorkspaceQueryResult, BatchedMarksAreWrittenOverTheObservation) {
  Json observation{{"kind", "workspace_query"}, {"paths", Json::array()}, {"internalOnly", false}};
  observation.update(records::to_json_value(BatchedQueryMarks{true, "call-1"}));
  EXPECT_EQ(observation.dump(), R"({"batchedInto":"call-1","internalOnly":true,"kind":"workspace_query","paths":[]})");
}

}  // namespace
}  // namespace quorvex::tools
