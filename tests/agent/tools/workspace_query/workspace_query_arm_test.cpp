// The workspace query arm: the queries of a run of calls merged into one lookup of a real bound
// folder's index, and every call of the run answered from that one outcome.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "agent/core/tool_result.h"
#include "agent/tools/workspace_query/workspace_query_arm.h"
#include "agent/tools/workspace_query/workspace_query_receipt_lines.h"
#include "agent/tools/workspace_query/workspace_query_result.h"
#include "agent/dispatch/dispatch_round_fixture.h"
#include "records/record_json.h"

namespace quorvex::dispatch {
namespace {

using testing::call;
using testing::put;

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

// Each call's result keeps the lookup's answer it was written from, and its receipt lines read the same
// from it as from its members: for a run of queries and for one answered as an inspection.
TEST_F(WorkspaceQueryArmTest, EachResultKeepsItsAnswerAndItsReceiptReadsTheSame) {
  put(folder_ / "src/ a b.ts", "export const spacedName = 1;\n");
  for (const std::vector<tools::ToolCall>& calls :
       {std::vector<tools::ToolCall>{call("q1", "workspace_query", {{"query", "login"}}),
                                     call("q2", "workspace.query", {{"queries", {"logout", "spaced"}}})},
        std::vector<tools::ToolCall>{call("q1", "workspace_query", {{"query", "checkoutCart"}})}}) {
    const auto out = run_round(calls);
    ASSERT_EQ(out.results.size(), calls.size());
    for (const tools::ToolResult& result : out.results) {
      const tools::WorkspaceQueryResult* kept = result.answer_as<tools::WorkspaceQueryResult>();
      ASSERT_NE(kept, nullptr) << result.id;
      EXPECT_EQ(records::to_json_value(*kept), result.body) << result.id;
      const tools::ToolResult read = tools::tool_result_from_json(tools::tool_result_json(result));
      EXPECT_FALSE(tools::query_receipt_paths(result).empty()) << result.id;
      EXPECT_EQ(tools::query_receipt_paths(result), tools::query_receipt_paths(read)) << result.id;
      for (bool failed : {false, true}) {
        EXPECT_EQ(tools::workspace_query_receipt_lines(result, failed), tools::workspace_query_receipt_lines(read, failed))
            << result.id;
      }
    }
  }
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

// Loose arguments are never refused: each is answered as the plain query it amounts to, and the
// result names only the queries the model wrote as texts.
TEST_F(WorkspaceQueryArmTest, LooseArgumentsAreAnsweredAsThePlainQueryTheyAmountTo) {
  struct Case {
    const char* name;
    Json arguments;
    Json plain;    // the arguments whose answer they get; none: "no query"
    Json queries;  // what the result names
  };
  const Json none;
  const Case cases[] = {
      {"no arguments", Json::object(), none, Json::array()},
      {"arguments not an object", Json::array({"login"}), none, Json::array()},
      {"arguments a text", "login", none, Json::array()},
      {"query null", {{"query", nullptr}}, none, Json::array()},
      {"query a list", {{"query", Json::array({"login"})}}, none, Json::array()},
      {"query an object", {{"query", {{"q", "login"}}}}, none, Json::array()},
      {"query blank", {{"query", " \t "}}, none, Json::array()},
      {"query padded", {{"query", "  logout  "}}, {{"query", "logout"}}, Json::array({"logout"})},
      {"query a number", {{"query", 42}}, {{"query", "42"}}, Json::array()},
      {"query a flag", {{"query", true}}, {{"query", "true"}}, Json::array()},
      {"queries a text", {{"queries", " logout "}}, {{"query", "logout"}}, Json::array()},
      {"queries a list written as text", {{"queries", "[\"login\", 7]"}}, {{"query", "login 7"}}, Json::array()},
      {"queries a text starting like a list", {{"queries", "[logout"}}, {{"query", "[logout"}}, Json::array()},
      {"queries with items of every kind",
       {{"queries", Json::array({" ", 7, nullptr, Json::object(), "logout", "logout", false})}},
       {{"query", "7 logout logout false"}},
       Json::array({"logout"})},
      {"queries empty, query kept", {{"query", "logout"}, {"queries", Json::array()}}, {{"query", "logout"}},
       Json::array({"logout"})},
      {"queries null, query kept", {{"query", "logout"}, {"queries", nullptr}}, {{"query", "logout"}},
       Json::array({"logout"})},
      {"queries blank texts only, query kept", {{"query", "logout"}, {"queries", Json::array({" ", ""})}},
       {{"query", "logout"}}, Json::array({"logout"})},
      {"queries win over query", {{"query", "cart"}, {"queries", Json::array({"logout"})}},
       {{"query", "logout"}}, Json::array({"cart", "logout"})},
      {"more than eight queries", {{"queries", Json::array({"a", "b", "c", "d", "e", "f", "g", "h", "logout"})}},
       {{"query", "a b c d e f g h logout"}}, Json::array({"a", "b", "c", "d", "e", "f", "g", "h", "logout"})},
  };
  for (const Case& c : cases) {
    const auto out = run_round({call("q1", "workspace_query", c.arguments)});
    ASSERT_EQ(out.results.size(), 1u) << c.name;
    const Json result = tools::tool_result_json(out.results[0]);
    const Json receipt = tools::tool_receipt_json(out.receipts[0]);
    EXPECT_EQ(result["queries"], c.queries) << c.name;
    EXPECT_EQ(receipt["status"], "done") << c.name;
    if (c.plain.is_null()) {
      EXPECT_EQ(result["content"], "workspace.query received no query.") << c.name;
      EXPECT_EQ(receipt["result"], "workspace.query received no query.") << c.name;
      EXPECT_EQ(receipt["observation"],
                (Json{{"kind", "workspace.query"}, {"source", "concern_bm25"},
                      {"summary", "workspace.query received no query."}}))
          << c.name;
      continue;
    }
    const auto plain = run_round({call("q1", "workspace_query", c.plain)});
    // Beside the arguments and the named queries, the call is answered as the plain one.
    Json answer = result;
    Json plain_answer = tools::tool_result_json(plain.results[0]);
    for (Json* each : {&answer, &plain_answer}) {
      each->erase("emittedArguments");
      each->erase("queries");
    }
    EXPECT_EQ(answer, plain_answer) << c.name;
    Json receipt_answer = receipt;
    Json plain_receipt = tools::tool_receipt_json(plain.receipts[0]);
    for (Json* each : {&receipt_answer, &plain_receipt}) each->erase("args");
    EXPECT_EQ(receipt_answer, plain_receipt) << c.name;
  }
}

}  // namespace
}  // namespace quorvex::dispatch
