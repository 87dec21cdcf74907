// The workspace query arm: the queries of a run of calls merged into one lookup of a real bound
// folder's index, and every call of the run answered from that one outcome.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "agent/core/tool_result.h"
#include "agent/dispatch/arms/workspace_query_arm.h"
#include "agent/dispatch/dispatch_round_fixture.h"

namespace quorvex::dispatch {
namespace {

using testing::call;
using testing::put;

TEST(MergeQueryArguments, TheRunsQueriesGoIntoTheFirstCallsArguments) {
  struct Case {
    const char* name;
    std::vector<Json> arguments;  // one per call
    Json merged;
  };
  const Case cases[] = {
      {"one call is passed unchanged", {{{"query", " a "}, {"queries", {"a", "b"}}, {"x", 1}}},
       {{"query", " a "}, {"queries", {"a", "b"}}, {"x", 1}}},
      {"[a], [b, a] and none", {{{"query", "a"}}, {{"queries", {"b", "a"}}}, Json::object()},
       {{"query", "a"}, {"queries", {"a", "b"}}}},
      {"letter case is kept apart", {{{"query", "Cart"}}, {{"query", "cart"}}},
       {{"query", "Cart"}, {"queries", {"Cart", "cart"}}}},
      {"one merged entry leaves the first call's queries", {{{"queries", {"a", 7}}}, {{"query", "a"}}},
       {{"query", "a"}, {"queries", {"a", 7}}}},
      {"first arguments not an object", {Json::array({"a"}), {{"query", "b"}}}, Json::array({"a"})},
      {"no queries at all", {{{"path", "x"}}, Json::object()}, {{"path", "x"}}},
  };
  for (const Case& c : cases) {
    std::vector<tools::ToolCall> calls;
    for (const Json& arguments : c.arguments) calls.push_back(call("q", "workspace_query", arguments));
    EXPECT_EQ(merge_query_arguments(calls), c.merged) << c.name;
  }
}

class WorkspaceQueryArmTest : public testing::DispatchRoundTest {
 protected:
  void SetUp() override {
    folder_ = bind_chat("chat-1");
    put(folder_ / "src/cart.ts", "export function checkoutCart(items) {\n  return items.length;\n}\n");
    put(folder_ / "src/login.ts", "export function loginUser(name, password) {\n  return name;\n}\n");
    put(folder_ / "src/logout.ts", "export function logoutUser(name) {\n  return name;\n}\n");
  }
  std::filesystem::path folder_;
};

TEST_F(WorkspaceQueryArmTest, ARunOfQueriesIsAnsweredByOneLookup) {
  const auto out = run_round({call("q1", "workspace_query", {{"query", "login"}}),
                              call("q2", "workspace.query", {{"queries", {"logout", "login"}}}),
                              call("q3", "query", Json::object())});
  ASSERT_EQ(out.results.size(), 3u);
  ASSERT_EQ(out.receipts.size(), 3u);
  const std::vector<Json> queries{Json::array({"login"}), Json::array({"logout", "login"}),
                                  Json::array({"login"})};
  const std::string content = out.results[0].body["content"].get<std::string>();
  EXPECT_NE(content.find("/src/login.ts"), std::string::npos) << content;
  EXPECT_NE(content.find("src/logout.ts"), std::string::npos) << content;  // the second call's query too
  for (std::size_t i = 0; i < 3; ++i) {
    const Json result = tools::tool_result_json(out.results[i]);
    EXPECT_EQ(result["id"], "q" + std::to_string(i + 1));
    EXPECT_EQ(result["wireKind"], "query");
    EXPECT_EQ(result["queries"], queries[i]) << i;
    EXPECT_EQ(result["content"], content) << i;
    EXPECT_EQ(result["paths"], out.results[0].body["paths"]) << i;
    EXPECT_FALSE(result.contains("error"));
    EXPECT_FALSE(result.contains("queryFold"));

    const Json receipt = tools::tool_receipt_json(out.receipts[i]);
    EXPECT_EQ(receipt["status"], "done");
    EXPECT_EQ(receipt["label"], "Searched");
    EXPECT_EQ(receipt["result"], content);
    EXPECT_EQ(receipt["wireKind"], "query");
    EXPECT_EQ(receipt["metadata"], (Json{{"workspaceRuntime", true}, {"wireKind", "query"}}));
    EXPECT_EQ(receipt["observation"].contains("batchedInto"), i > 0) << i;
    if (i > 0) {
      EXPECT_EQ(receipt["observation"]["batchedInto"], "q1");
      EXPECT_EQ(receipt["observation"]["internalOnly"], true);
    }
  }
  EXPECT_EQ(out.results[0].body["paths"], out.receipts[0].observation["paths"]);
  EXPECT_GE(out.results[0].body["paths"].size(), 2u);
}

TEST_F(WorkspaceQueryArmTest, ASingleMatchIsAnsweredAsAnInspection) {
  const auto out = run_round({call("q1", "workspace_query", {{"query", "checkoutCart"}})});
  ASSERT_EQ(out.results.size(), 1u);
  const Json result = tools::tool_result_json(out.results[0]);
  EXPECT_EQ(result["wireKind"], "inspect") << result.dump();
  EXPECT_EQ(result["inspectPaths"], Json::array({"/src/cart.ts"}));
  EXPECT_EQ(result["paths"], Json::array({"/src/cart.ts"}));
  EXPECT_EQ(result["queries"], Json::array({"checkoutCart"}));
  EXPECT_EQ(result["queryFold"], true);
  EXPECT_FALSE(result.contains("content"));
  const Json receipt = tools::tool_receipt_json(out.receipts[0]);
  EXPECT_EQ(receipt["wireKind"], "inspect");
  EXPECT_EQ(receipt["label"], "Searched");
  EXPECT_NE(receipt["result"].get<std::string>().find("checkoutCart"), std::string::npos);
  EXPECT_EQ(receipt["observation"]["singleMatchInspected"], true);
  EXPECT_FALSE(receipt["observation"].contains("batchedInto"));
}

TEST_F(WorkspaceQueryArmTest, AFailedLookupFailsEveryCallOfTheRun) {
  std::filesystem::remove_all(folder_);
  const auto out = run_round({call("q1", "workspace_query", {{"query", "a"}}),
                              call("q2", "workspace_query", {{"queries", {"b"}}}),
                              call("q3", "workspace_query", Json::object())});
  const std::string error = "Bound folder is not a directory: " + folder_.string();
  ASSERT_EQ(out.results.size(), 3u);
  const std::vector<Json> queries{Json::array({"a"}), Json::array({"b"}), Json::array()};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(tools::tool_result_json(out.results[i]),
              (Json{{"id", "q" + std::to_string(i + 1)},
                    {"name", "workspace_query"},
                    {"transportToolCallId", "transport-q" + std::to_string(i + 1)},
                    {"emittedArguments", out.receipts[i].args},
                    {"wireKind", "query"},
                    {"queries", queries[i]},
                    {"error", error}}));
    EXPECT_EQ(out.receipts[i].status, "error");
    EXPECT_EQ(out.receipts[i].label, "Search failed");
    EXPECT_EQ(out.receipts[i].error, error);
  }
}

TEST_F(WorkspaceQueryArmTest, AQueryWithoutKeywordsIsAnAnswer) {
  const auto out = run_round({call("q1", "workspace_query", {{"query", "  "}})});
  EXPECT_EQ(out.results[0].body["content"], "workspace.query received no query.");
  EXPECT_EQ(out.results[0].body["queries"], Json::array());
  EXPECT_EQ(out.receipts[0].status, "done");
}

}  // namespace
}  // namespace quorvex::dispatch
