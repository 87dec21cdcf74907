#include "agent/receipts/tool_result_checks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "agent/core/tool_result.h"
#include "records/json_text_lists.h"

namespace quorvex::tools {
namespace {

TEST(ToolResultChecks, RejectedResults) {
  struct Case {
    Json result;
    bool rejected;
  };
  const Case cases[] = {
      {{{"rejected", true}}, true},
      {{{"rejected", "true"}}, false},
      {{{"rejected", false}, {"terminalStatus", "completed"}}, false},
      {{{"terminalStatus", " failed "}}, true},
      {{{"terminalStatus", "Failed"}}, false},
      {{{"terminalReason", ""}, {"reason", "run_app_build_failed"}}, true},
      {{{"terminalReason", "timeout"}, {"reason", "run_app_build_failed"}}, false},
      {{{"terminalReason", " run_app_build_failed "}}, true},
      {{{"runAppBuildStatus", ""}, {"run_app_build_status", "failed"}}, true},
      {{{"runAppBuildStatus", "passed"}, {"run_app_build_status", "failed"}}, false},
      {{{"runAppBuildStatus", 3}, {"run_app_build_status", "failed"}}, true},
      {{{"exitCode", nullptr}, {"exit_code", 2}}, false},
      {{{"exit_code", -1}}, true},
      {{{"exitCode", 0}}, false},
      {{{"exitCode", 1}}, true},
      {{{"exitCode", 1.0}}, false},
      {{{"exitCode", "1"}}, false},
      {{{"exitCode", std::numeric_limits<std::uint64_t>::max()}}, false},
      {{{"exitCode", static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())}}, true},
      {{{"exitCode", std::numeric_limits<std::int64_t>::min()}}, true},
      {Json::object(), false},
      {Json::array({1}), false},
      {Json(), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tool_result_rejected(tool_result_from_json(c.result)), c.rejected) << c.result.dump();
  }
}

TEST(ToolResultChecks, LiveTerminalsInARound) {
  const Json failed = {{"wireKind", "terminal"}, {"exitCode", 1}};
  const Json running = {{"wireKind", " terminal "}, {"terminalStatus", "running"}};
  const Json query = {{"wireKind", "query"}};
  struct Case {
    std::vector<Json> results;
    bool live;
  };
  const Case cases[] = {
      {{failed}, false},
      {{failed, running}, true},
      {{query}, false},
      {{}, false},
      {{Json::array({running})}, false},
      {{Json()}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(results_have_live_terminal(tool_results_from_json(c.results)), c.live) << Json(c.results).dump();
  }
}

TEST(ToolResultChecks, QueryReceiptPathsAreTheTrimmedTexts) {
  EXPECT_EQ(query_receipt_paths(tool_result_from_json({{"paths", {" src/a.ts ", 3, "", "src/b.ts", Json::object()}}})),
            (std::vector<std::string>{"src/a.ts", "src/b.ts"}));
  EXPECT_TRUE(query_receipt_paths(tool_result_from_json({{"paths", "src/a.ts"}})).empty());
  EXPECT_TRUE(query_receipt_paths(tool_result_from_json(Json::object())).empty());
  EXPECT_TRUE(records::collect_trimmed_json_strings(Json("a")).empty());
}

TEST(ToolResultChecks, RoduzazedDrivenTurnsAreDropped) {
  std::vector<Json> turns = {
      {{"n", 1}, {"metadata", {{"roduzazedDriven", false}}}},
      {{"n", 2}, {"userMessage", {{"metadata", {{"roduzazedDriven", true}}}}}},
      {{"n", 3}, {"metadata", {{"roduzazedDriven", true}}}},
      {{"n", 4}, {"metadata", {{"roduzazedDriven", "true"}}}},
      {{"n", 5}, {"metadata", {{"roduzazedDriven", 1}}}},
      {{"n", 6}, {"metadata", Json::array({true})}},
      {{"n", 7}, {"userMessage", "text"}},
      Json::array({1}),
      Json(),
  };
  drop_orchestrator_driven_entries(turns);
  std::vector<Json> kept_numbers;
  for (const Json& turn : turns) kept_numbers.push_back(turn.is_object() ? turn["n"] : turn);
  EXPECT_EQ(kept_numbers, (std::vector<Json>{1, 4, 5, 6, 7, Json::array({1}), Json()}));
}

TEST(ToolResultChecks, EntriesOffTheListedPathsAreRemoved) {
  std::vector<Json> edits = {
      {{"path", "src/a.ts"}, {"n", 1}},  {{"path", " /src/b.ts "}, {"n", 2}},
      {{"path", "src\\c.ts"}, {"n", 3}}, {{"n", 4}},
      {{"path", 5}, {"n", 6}},           {{"path", "src/other.ts"}, {"n", 7}},
      {{"path", ""}, {"n", 8}},
  };
  retain_entries_on_listed_paths(edits, {"/src/a.ts", "src/b.ts", "src/c.ts"});
  std::vector<int> kept;
  for (const Json& edit : edits) kept.push_back(edit["n"].get<int>());
  EXPECT_EQ(kept, (std::vector<int>{1, 2, 3}));

  std::vector<Json> none = {{{"n", 1}}, {{"path", "a"}}};
  retain_entries_on_listed_paths(none, {});
  EXPECT_TRUE(none.empty());
}

}  // namespace
}  // namespace quorvex::tools
