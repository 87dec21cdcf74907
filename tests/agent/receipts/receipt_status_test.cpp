// Which tool results count as failed for their receipts, and the receipt lines of browser actions.

#include "agent/receipts/receipt_status.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "agent/core/arguments/tool_input.h"
#include "agent/core/tool_result.h"

namespace quorvex::tools::wire {
namespace {

TEST(ReceiptStatus, FailedResults) {
  const Json complete_seat = Json::array({{{"status", " complete "}}});
  struct Case {
    std::string name;
    Json result;
    bool failed;
  };
  const Case cases[] = {
      {"redirect wins",
       {{"code", " duplicate_tool_call_redirect "}, {"wireKind", "reject"}, {"error", "x"}},
       false},
      {"reject", {{"wireKind", "reject"}}, true},
      {"repeated request with an error", {{"wireKind", "repeated_request"}, {"error", "x"}}, false},
      {"error", {{"wireKind", "snippet"}, {"error", " x "}}, true},
      {"blank error", {{"wireKind", "snippet"}, {"error", " "}}, false},
      {"inspect without seats", {{"wireKind", "inspect"}}, true},
      {"inspect with a partial seat",
       {{"wireKind", "inspect"}, {"inspectSeats", {{{"status", "partial"}}}}},
       true},
      {"inspect with a complete seat", {{"wireKind", "inspect"}, {"inspectSeats", complete_seat}}, false},
      {"browser ok false", {{"wireKind", "browser"}, {"ok", false}}, true},
      {"browser ok missing", {{"wireKind", "browser"}}, false},
      {"browser ok not boolean", {{"wireKind", "browser"}, {"ok", "false"}}, false},
      {"mutation without changes", {{"wireKind", "mutation"}}, true},
      {"mutation with empty changes", {{"wireKind", "mutation"}, {"completedChanges", Json::array()}}, true},
      {"mutation with changes", {{"wireKind", "mutation"}, {"completedChanges", {{{"path", "a"}}}}}, false},
      {"padded terminal, exit 2", {{"wireKind", " terminal "}, {"exitCode", 2}}, true},
      {"terminal exit 0", {{"wireKind", "terminal"}, {"exit_code", 0}}, false},
      {"terminal exit fraction", {{"wireKind", "terminal"}, {"exitCode", 1.5}}, false},
      {"terminal rejected", {{"wireKind", "terminal"}, {"rejected", true}}, true},
      {"terminal build failed", {{"wireKind", "terminal"}, {"reason", " run_app_build_failed "}}, true},
      {"terminal build status", {{"wireKind", "terminal"}, {"run_app_build_status", "failed"}}, true},
      {"terminal status failed", {{"wireKind", "terminal"}, {"terminalStatus", "failed"}}, true},
      {"terminal completed", {{"wireKind", "terminal"}, {"terminalStatus", "completed"}}, false},
      {"other kind", {{"wireKind", "whiteboard"}}, false},
      {"no kind", Json::object(), false},
  };
  for (const Case& c : cases) EXPECT_EQ(tool_receipt_status(tool_result_from_json(c.result)), c.failed) << c.name;
}

TEST(ReceiptStatus, BrowserLines) {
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
}  // namespace quorvex::tools::wire
