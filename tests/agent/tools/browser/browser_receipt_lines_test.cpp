// The receipt lines of browser actions.

#include "agent/tools/browser/browser_receipt_lines.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "agent/core/arguments/tool_input.h"

namespace quorvex::tools {
namespace {

TEST(BrowserReceiptLines, BrowserLines) {
  const std::string long_target(60, 't');
  const std::string long_url = "https://example.com/" + std::string(100, 'p');
  struct Case {
    Json result;
    std::optional<std::string> line;
  };
  const Case cases[] = {
      {{{"action", "type"}, {"target", long_target}}, "\u2713 Typed into " + std::string(39, 't') + "\u2026"},
      {{{"action", "type"}}, "\u2713 Browser typed"},
      {{{"action", "click"}, {"target", " Save "}}, "\u2713 Clicked Save"},
      {{{"action", "click"}, {"target", " "}}, "\u2713 Browser click"},
      {{{"action", "webmcp"}, {"target", "tool"}}, "\u2713 WebMCP tool"},
      {{{"action", "webmcp"}}, "\u2713 WebMCP"},
      {{{"action", " scroll "}}, "\u2713 Browser scroll"},
      {{{"action", "wait"}}, "\u2713 Browser wait"},
      {{{"action", "go_back"}}, "\u2713 Browser back"},
      {{{"action", "go_forward"}}, "\u2713 Browser forward"},
      {{{"action", "screenshot"}}, "\u2713 Browser screenshot"},
      {{{"action", "snapshot"}}, "\u2713 Browser controls reminted."},
      {{{"action", "page_text"}}, "\u2713 Read browser page"},
      {{{"action", "release_working_tab"}}, "\u2713 Released browser tab"},
      {{{"action", "navigate"}, {"requestedUrl", "http://a"}, {"url", "http://a"}},
       "\u2713 Inspected http://a"},
      {{{"action", "navigate"}, {"requestedUrl", "http://a"}, {"url", "http://b"}},
       "\u2713 Inspected http://a \u2192 http://b"},
      {{{"action", "inspect"}, {"requestedUrl", long_url}},
       "\u2713 Inspected " + long_url.substr(0, 79) + "\u2026"},
      {{{"action", "browse_page"}, {"url", "http://c"}}, "\u2713 Inspected http://c"},
      {{{"action", "inspect_page"}}, "\u2713 Inspected page"},
      {{{"action", "hover"}, {"target", "x"}}, "\u2713 Browser hover"},
      {{{"action", " "}}, std::nullopt},
      {Json::object(), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(browser_receipt_line(read_tool_input_or_empty<BrowserReceiptResult>(c.result)), c.line) << c.result.dump();
}

}  // namespace
}  // namespace quorvex::tools
