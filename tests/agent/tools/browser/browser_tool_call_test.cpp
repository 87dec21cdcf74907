// A browser tool call turned into its action request, and the action's outcome turned into the
// call's tool result and receipt parts.

#include "agent/tools/browser/browser_tool_call.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "agent/core/arguments/tool_input.h"
#include "agent/core/tool_result.h"
#include "agent/tools/browser/browser_receipt_lines.h"
#include "records/record_json.h"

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

// Arguments of the wrong shape are read as far as they go and never refused.
TEST(BrowserToolCall, ArgumentsOfTheWrongShapeReadAsFarAsTheyGo) {
  struct Case {
    std::string name;
    Json arguments;
    std::string action;
    std::optional<std::string> url;
    std::optional<std::string> target;
    std::optional<std::string> scroll_selector;
    std::optional<std::string> webmcp_arguments;
    std::int64_t amount;
    double seconds;
    std::uint64_t delay;
    bool full_page;
  };
  const std::vector<Case> cases = {
      {"browser_view", Json::array({1, 2}), "view", std::nullopt, std::nullopt, std::nullopt, std::nullopt, 600, 1.0,
       0, false},
      {"browser_nav", "go_back", "nav", std::nullopt, std::nullopt, std::nullopt, std::nullopt, 600, 1.0, 0, false},
      {"browser_inspect_page", {{"url", 7}, {"full_page", 1}, {"delay_seconds", true}}, "inspect_page", std::nullopt,
       std::nullopt, std::nullopt, std::nullopt, 600, 1.0, 2000, false},
      {"browser_inspect_page", {{"url", "  http://127.0.0.1:1/a  "}, {"delay_seconds", 3.25}}, "inspect_page",
       "http://127.0.0.1:1/a", std::nullopt, std::nullopt, std::nullopt, 600, 1.0, 3250, false},
      {"browser_inspect_page", {{"delay_seconds", " +0.5 "}, {"delay_ms", nullptr}}, "inspect_page", std::nullopt,
       std::nullopt, std::nullopt, std::nullopt, 600, 1.0, 500, false},
      {"browser_inspect_page", {{"delay_seconds", 99}, {"delay_ms", 3.9}}, "inspect_page", std::nullopt, std::nullopt,
       std::nullopt, std::nullopt, 600, 1.0, 3, false},
      {"browser_inspect_page", {{"delay_seconds", "nan"}}, "inspect_page", std::nullopt, std::nullopt, std::nullopt,
       std::nullopt, 600, 1.0, 0, false},
      {"browser_inspect_page", {{"delay_seconds", -4}}, "inspect_page", std::nullopt, std::nullopt, std::nullopt,
       std::nullopt, 600, 1.0, 0, false},
      {"browser_interact", {{"action", " click "}, {"target", Json::array({"e1"})}, {"selector", " #b "}}, " click ", std::nullopt,
       "#b", std::nullopt, std::nullopt, 600, 1.0, 0, false},
      {"browser_interact", {{"action", ""}, {"target", "  "}}, "interact", std::nullopt, std::nullopt, std::nullopt,
       std::nullopt, 600, 1.0, 0, false},
      {"browser_view", {{"action", "scroll"}, {"target", " e9 "}, {"amount_px", 18446744073709551615ull}}, "scroll",
       std::nullopt, "e9", "e9", std::nullopt, 9223372036854775807, 1.0, 0, false},
      {"browser_view", {{"action", "scroll"}, {"amount_px", true}, {"seconds", "1e400"}}, "scroll", std::nullopt,
       std::nullopt, std::nullopt, std::nullopt, 600, 1.0, 0, false},
      {"browser_view", {{"action", "wait"}, {"seconds", -2.5}, {"full_page", "true"}}, "wait", std::nullopt,
       std::nullopt, std::nullopt, std::nullopt, 600, -2.5, 0, false},
      {"browser_view", {{"action", "wait"}, {"seconds", "+"}, {"full_page", true}}, "wait", std::nullopt, std::nullopt,
       std::nullopt, std::nullopt, 600, 1.0, 0, true},
      {"browser_webmcp", {{"tool", " add "}, {"arguments", Json::object()}}, "webmcp", std::nullopt, "add",
       std::nullopt, "{}", 600, 1.0, 0, false},
      {"browser_webmcp", {{"tool", 3}, {"arguments", Json::array()}, {"selector", "#x"}}, "webmcp", std::nullopt,
       std::nullopt, std::nullopt, std::nullopt, 600, 1.0, 0, false},
      {"browser_webmcp", {{"arguments", {{"b", {{"d", 1}, {"c", nullptr}}}, {"a", "x"}}}}, "webmcp", std::nullopt,
       std::nullopt, std::nullopt, R"({"a":"x","b":{"c":null,"d":1}})", 600, 1.0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " " + c.arguments.dump());
    const auto request = browser_action_request(browser_call(c.name, c.arguments), "chat-1");
    EXPECT_EQ(request.action, c.action);
    EXPECT_EQ(request.chat_key, "chat-1");
    EXPECT_EQ(request.url, c.url);
    EXPECT_EQ(request.target, c.target);
    EXPECT_EQ(request.scroll_selector, c.scroll_selector);
    EXPECT_EQ(request.webmcp_arguments, c.webmcp_arguments);
    EXPECT_EQ(request.amount, c.amount);
    EXPECT_DOUBLE_EQ(request.seconds, c.seconds);
    EXPECT_EQ(request.delay_ms, c.delay);
    EXPECT_EQ(request.full_page, c.full_page);
    EXPECT_FALSE(request.text);
    EXPECT_FALSE(request.submit);
  }
}

// The result names what the arguments asked for, read as the request reads them.
TEST(BrowserToolCall, TheResultNamesTheArgumentsAsRead) {
  browser::BrowserActionOutcome outcome;
  outcome.ok = true;
  outcome.summary = "Done.";
  const auto typed = browser_tool_answer(
      browser_call("browser_interact", {{"url", " http://127.0.0.1:1/b "}, {"target", 4}, {"selector", " #s "},
                                        {"text", "  hi  "}}),
      "type", outcome);
  EXPECT_EQ(typed.result.body.dump(),
            R"({"action":"type","content":"Done.","ok":true,"requestedUrl":"http://127.0.0.1:1/b","target":"#s",)"
            R"("text":"hi","url":"http://127.0.0.1:1/b"})");
  const auto webmcp =
      browser_tool_answer(browser_call("browser_webmcp", {{"tool", 1}, {"selector", "#s"}}), "webmcp", outcome);
  EXPECT_FALSE(webmcp.result.body.contains("target"));
  const auto odd = browser_tool_answer(browser_call("browser_view", Json::array({"x"})), "view", outcome);
  EXPECT_EQ(odd.result.body.dump(),
            R"({"action":"view","content":"Done.","ok":true})");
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
  EXPECT_EQ(records::to_json_value(*answer.observation),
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
      EXPECT_FALSE(answer.observation.has_value());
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
  const Json observed = records::to_json_value(*shot.observation);
  EXPECT_EQ(observed["handedToUser"], true);
  EXPECT_EQ(observed["url"], "");
}

// The result keeps what its receipt reads as its answer: the same as read from its members, so its
// receipt lines and whether it failed are the same read either way.
TEST(BrowserToolCall, TheResultsAnswerIsWhatItsReceiptReadsOfIt) {
  struct Case {
    std::string name;
    std::string action;
    Json arguments;
    bool ok;
    std::optional<std::string> url;
    std::optional<std::string> error;
  };
  const std::vector<Case> cases = {
      {"browser_interact", "click", {{"target", " e3 "}}, true, std::nullopt, std::nullopt},
      {"browser_interact", "type", {{"selector", "#q"}, {"text", "hi"}}, false, std::nullopt, "The tab closed."},
      {"browser_view", "navigate", {{"url", " http://127.0.0.1:1/a "}}, true, " http://127.0.0.1:1/b ", std::nullopt},
      {"browser_view", "inspect_page", {{"url", "http://127.0.0.1:1/a"}}, true, "", std::nullopt},
      {"browser_webmcp", "webmcp", {{"tool", "add"}}, true, std::nullopt, std::nullopt},
      {"browser_view", "screenshot", Json::array({"x"}), false, std::nullopt, std::nullopt},
      {"browser_view", "  ", Json::object(), true, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    browser::BrowserActionOutcome outcome;
    outcome.ok = c.ok;
    outcome.url = c.url;
    outcome.error = c.error;
    outcome.summary = "Done.";
    const ToolResult result = browser_tool_answer(browser_call(c.name, c.arguments), c.action, outcome).result;
    const BrowserReceiptResult* kept = result.answer_as<BrowserReceiptResult>();
    ASSERT_NE(kept, nullptr) << c.action;
    const ToolResult read = tool_result_from_json(tool_result_json(result));
    EXPECT_EQ(*kept, read_tool_input_or_empty<BrowserReceiptResult>(read.body)) << c.action;
    EXPECT_EQ(browser_result_failed(result), browser_result_failed(read)) << c.action;
    for (bool failed : {false, true}) {
      EXPECT_EQ(browser_receipt_lines(result, failed), browser_receipt_lines(read, failed)) << c.action;
    }
  }
}

}  // namespace
}  // namespace quorvex::tools
