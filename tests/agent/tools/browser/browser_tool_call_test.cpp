// A browser tool call turned into its action request, and the action's outcome turned into the
// call's tool result and receipt parts.

#include "agent/tools/browser/browser_tool_call.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "agent/core/tool_result.h"

namespace quorvex::tools {
namespace {

ToolCall browser_call(std::string name, Json arguments = Json::object()) {
  ToolCall call;
  call.id = "c1";
  call.name = std::move(name);
  call.transport_tool_call_id = "t-c1";
  call.arguments = std::move(arguments);
  return call;
}

TEST(BrowserToolCall, ResolvesTheActionFromTheToolAndItsArguments) {
  struct Case {
    std::string name;
    Json arguments;
    std::string action;
    std::uint64_t delay;
  };
  const std::vector<Case> cases = {
      {"browser_inspect_page", {{"action", "click"}}, "inspect_page", 2000},
      {"navigate", Json::object(), "inspect_page", 2000},
      {" browser.inspect_page ", Json::object(), "inspect_page", 2000},
      {"browser_webmcp", {{"action", "scroll"}}, "webmcp", 0},
      {"browser_view", Json::object(), "view", 0},
      {"browser_click", Json::object(), "interact", 0},
      {"browser_nav", {{"action", "click"}}, "click", 0},
      {"browser_nav", {{"action", "NAVIGATE"}}, "NAVIGATE", 0},
      {"browser_nav", {{"action", "navigate"}}, "navigate", 2000},
      {"browser_view", {{"action", 7}}, "view", 0},
      {"browser_nav", {{"action", "page_text"}}, "page_text", 400},
      {"browser_", Json::object(), "", 0},
      {"browser_zoom", Json::object(), "zoom", 0},
  };
  for (const Case& c : cases) {
    const auto request = browser_action_request(browser_call(c.name, c.arguments), "chat-1");
    EXPECT_EQ(request.action, c.action) << c.name << " " << c.arguments.dump();
    EXPECT_EQ(request.delay_ms, c.delay) << c.name << " " << c.arguments.dump();
    EXPECT_EQ(request.chat_key, "chat-1");
  }
}

TEST(BrowserToolCall, ReadsTheArgumentsWithTheirDefaults) {
  struct Case {
    Json arguments;
    std::int64_t amount;
    double seconds;
    std::uint64_t delay;
    bool submit;
  };
  const std::vector<Case> cases = {
      {Json::object(), 600, 1.0, 0, false},
      {{{"amount_px", "-300"}}, -300, 1.0, 0, false},
      {{{"amount_px", 12.9}}, 12, 1.0, 0, false},
      {{{"amount_px", "+"}}, 600, 1.0, 0, false},
      {{{"seconds", "soon"}}, 600, 1.0, 0, false},
      {{{"seconds", "  3.5 "}}, 600, 3.5, 0, false},
      {{{"seconds", 2}}, 600, 2.0, 0, false},
      {{{"submit", "true"}}, 600, 1.0, 0, false},
      {{{"submit", true}}, 600, 1.0, 0, true},
      {{{"delay_ms", 25000}}, 600, 1.0, 10000, false},
      {{{"delay_ms", -5}}, 600, 1.0, 0, false},
      {{{"delay_ms", "later"}, {"delay_seconds", "2.5"}}, 600, 1.0, 2500, false},
  };
  for (const Case& c : cases) {
    Json arguments = c.arguments;
    arguments["action"] = "wait";
    const auto request = browser_action_request(browser_call("browser_view", arguments), "chat-1");
    EXPECT_EQ(request.amount, c.amount) << c.arguments.dump();
    EXPECT_DOUBLE_EQ(request.seconds, c.seconds) << c.arguments.dump();
    EXPECT_EQ(request.delay_ms, c.delay) << c.arguments.dump();
    EXPECT_EQ(request.submit, c.submit) << c.arguments.dump();
    EXPECT_FALSE(request.full_page);
  }
}

TEST(BrowserToolCall, ChoosesTheTargetScrollSelectorAndWebMcpArguments) {
  auto scroll = browser_action_request(
      browser_call("browser_view", {{"action", "SCROLL"}, {"selector", "#list"}, {"target", "e4"}}), "c");
  EXPECT_EQ(scroll.target, "e4");
  EXPECT_EQ(scroll.scroll_selector, "#list");
  EXPECT_FALSE(scroll.webmcp_arguments);

  auto click = browser_action_request(browser_call("browser_interact", {{"action", "click"}, {"selector", "#go"}}), "c");
  EXPECT_EQ(click.target, "#go");
  EXPECT_FALSE(click.scroll_selector);

  auto typed = browser_action_request(
      browser_call("browser_interact", {{"action", "type"}, {"target", "e3"}, {"text", "hi"}, {"url", ""}}), "c");
  EXPECT_EQ(typed.text, "hi");
  EXPECT_FALSE(typed.url);

  auto webmcp = browser_action_request(
      browser_call("browser_webmcp", {{"tool", "add_item"}, {"target", "e2"}, {"arguments", {{"name", "pen"}, {"n", 2}}}}),
      "c");
  EXPECT_EQ(webmcp.target, "add_item");
  EXPECT_EQ(webmcp.webmcp_arguments, R"({"n":2,"name":"pen"})");

  auto as_text = browser_action_request(
      browser_call("browser_webmcp", {{"tool", "add_item"}, {"arguments", R"({"name":"pen"})"}}), "c");
  EXPECT_FALSE(as_text.webmcp_arguments);

  auto without_tool = browser_action_request(browser_call("browser_webmcp", {{"target", "e2"}}), "c");
  EXPECT_FALSE(without_tool.target);

  auto other = browser_action_request(
      browser_call("browser_view", {{"action", "screenshot"}, {"arguments", {{"a", 1}}}, {"full_page", true}}), "c");
  EXPECT_FALSE(other.webmcp_arguments);
  EXPECT_TRUE(other.full_page);
}

TEST(BrowserToolCall, ASuccessfulOutcomeGivesTheResultAndTheObservation) {
  browser::BrowserActionOutcome outcome;
  outcome.ok = true;
  outcome.summary = "Took a screenshot.";
  outcome.title = "Shop";
  outcome.screenshot_path = "/data/agent-browsers/captures/capture_1.jpg";
  outcome.screenshot_workspace_path = "shots/capture_1.jpg";
  outcome.screenshot_bytes = 0;
  outcome.screenshot_expires_at_ms = 1700000000000;
  // The window's copy of the capture goes into the observation only, never into what the model reads.
  outcome.screenshot_preview = "data:image/jpeg;base64,/9j/2w==";
  outcome.has_loaded_tab = true;
  outcome.page_text = "";
  const ToolCall call = browser_call("browser_view", {{"action", "screenshot"}, {"url", "http://127.0.0.1:1/a"}});
  const BrowserToolAnswer answer = browser_tool_answer(call, "screenshot", outcome);

  ASSERT_TRUE(answer.ok);
  EXPECT_EQ(answer.content, "Took a screenshot.");
  EXPECT_EQ(tool_result_json(answer.result),
            (Json{{"id", "c1"},
                  {"name", "browser_view"},
                  {"transportToolCallId", "t-c1"},
                  {"emittedArguments", call.arguments},
                  {"wireKind", "browser"},
                  {"action", "screenshot"},
                  {"ok", true},
                  {"requestedUrl", "http://127.0.0.1:1/a"},
                  {"url", "http://127.0.0.1:1/a"},
                  {"title", "Shop"},
                  {"hasLoadedTab", true},
                  {"screenshotPath", "shots/capture_1.jpg"},
                  {"screenshotExpiresAtMs", 1700000000000},
                  {"content", "Took a screenshot."}}));
  EXPECT_EQ(answer.observation,
            (Json{{"kind", "browser_view"},
                  {"action", "screenshot"},
                  {"ok", true},
                  {"url", nullptr},
                  {"title", "Shop"},
                  {"hasLoadedTab", true},
                  {"handedToUser", nullptr},
                  {"screenshotPath", "/data/agent-browsers/captures/capture_1.jpg"},
                  {"screenshotWorkspacePath", "shots/capture_1.jpg"},
                  {"screenshotExpiresAtMs", 1700000000000},
                  {"screenshotBytes", 0},
                  {"screenshotPreview", "data:image/jpeg;base64,/9j/2w=="},
                  {"snapshot", nullptr},
                  {"pageText", ""},
                  {"summary", "Took a screenshot."}}));
}

TEST(BrowserToolCall, OutcomesDecideSuccessContentAndError) {
  struct Case {
    bool ok;
    std::string summary;
    std::optional<std::string> error;
    bool succeeded;
    std::optional<std::string> content;  // none: no "content" key
    std::string error_text;
  };
  const std::vector<Case> cases = {
      {true, "", std::nullopt, true, std::nullopt, ""},
      {true, "  ", std::nullopt, true, std::nullopt, ""},
      {false, "Could not click.", std::nullopt, false, "Could not click.", "Could not click."},
      {true, "Clicked e3", "The tab closed.", false, "Clicked e3", "The tab closed."},
      {false, "", "Unknown browser action: view", false, "Unknown browser action: view",
       "Unknown browser action: view"},
      {false, "", std::nullopt, false, std::nullopt, ""},
  };
  for (const Case& c : cases) {
    browser::BrowserActionOutcome outcome;
    outcome.ok = c.ok;
    outcome.summary = c.summary;
    outcome.error = c.error;
    const BrowserToolAnswer answer = browser_tool_answer(browser_call("browser_interact"), "click", outcome);
    EXPECT_EQ(answer.ok, c.succeeded) << c.summary;
    EXPECT_EQ(answer.result.body["ok"], c.succeeded);
    if (c.content) {
      EXPECT_EQ(answer.result.body.value("content", "<none>"), *c.content) << c.summary;
    } else {
      EXPECT_FALSE(answer.result.body.contains("content")) << answer.result.body.dump();
    }
    if (c.succeeded) {
      EXPECT_FALSE(answer.result.body.contains("error"));
      EXPECT_EQ(answer.content, c.content.value_or(""));
    } else {
      EXPECT_EQ(answer.result.body["error"], c.error_text);
      EXPECT_EQ(answer.error, c.error_text);
      EXPECT_TRUE(answer.observation.is_null());
    }
  }
}

TEST(BrowserToolCall, TheResultTargetFollowsTheAction) {
  browser::BrowserActionOutcome outcome;
  outcome.ok = true;
  outcome.url = "";
  const auto webmcp = browser_tool_answer(browser_call("browser_webmcp", {{"tool", "add"}, {"target", "e1"}}), "webmcp", outcome);
  EXPECT_EQ(webmcp.result.body["target"], "add");
  const auto click = browser_tool_answer(browser_call("browser_interact", {{"selector", "#b"}}), "click", outcome);
  EXPECT_EQ(click.result.body["target"], "#b");
  EXPECT_FALSE(click.result.body.contains("url"));
  outcome.screenshot_path = "/c/capture_2.jpg";
  outcome.screenshot_bytes = 512;
  outcome.handed_to_user = true;
  const auto shot = browser_tool_answer(browser_call("browser_view"), "screenshot", outcome);
  EXPECT_EQ(shot.result.body["screenshotPath"], "/c/capture_2.jpg");
  EXPECT_EQ(shot.result.body["screenshotBytes"], 512);
  EXPECT_EQ(shot.result.body["handedToUser"], true);
  EXPECT_EQ(shot.observation["handedToUser"], true);
  EXPECT_EQ(shot.observation["url"], "");
}

}  // namespace
}  // namespace quorvex::tools
