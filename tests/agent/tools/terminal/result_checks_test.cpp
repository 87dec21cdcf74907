#include "agent/tools/terminal/result_checks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "agent/core/tool_result.h"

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

}  // namespace
}  // namespace quorvex::tools
