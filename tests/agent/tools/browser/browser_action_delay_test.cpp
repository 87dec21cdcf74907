// The settle delay of the agent browser's actions and the integer reading of tool arguments.

#include "agent/tools/browser/browser_action_delay.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvex::tools {
namespace {

TEST(BrowserActionDelay, ArgumentsWinOverTheActionsDefault) {
  struct Case {
    std::string action;
    Json arguments;
    std::int64_t delay;
  };
  const std::vector<Case> cases = {
      {"scroll", Json::object(), 0},
      {"navigate", Json::object(), 2000},
      {"inspect", Json::object(), 2000},
      {"browse_page", Json(nullptr), 2000},
      {"inspect_page", Json::object(), 2000},
      {"page_text", Json::object(), 400},
      {"deepen_page", Json::object(), 400},
      {"read_page_text", Json::object(), 400},
      {"Navigate", Json::object(), 0},
      {"navigate", Json{{"delay_ms", 25000}}, 10000},
      {"navigate", Json{{"delay_ms", -5}}, 0},
      {"scroll", Json{{"delay_ms", " 250 "}}, 250},
      {"scroll", Json{{"delay_ms", 99.9}}, 99},
      {"scroll", Json{{"delay_ms", "1.5"}, {"delay_seconds", 2}}, 2000},
      {"scroll", Json{{"delay_seconds", "1.5"}}, 1500},
      {"scroll", Json{{"delay_seconds", " +0.25 "}}, 250},
      {"scroll", Json{{"delay_seconds", 30}}, 10000},
      {"scroll", Json{{"delay_seconds", -3}}, 0},
      {"scroll", Json{{"delay_seconds", "NaN"}}, 0},
      {"navigate", Json{{"delay_seconds", "soon"}}, 2000},
      {"navigate", Json{{"delay_seconds", true}}, 2000},
      {"navigate", Json{{"delay_seconds", "1.5s"}}, 2000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(browser_action_delay_ms(c.action, read_browser_input(c.arguments)), c.delay) << c.action << " " << c.arguments.dump();
  }
}

}  // namespace
}  // namespace quorvex::tools
