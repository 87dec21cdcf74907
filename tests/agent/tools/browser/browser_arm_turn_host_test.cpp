// Whole window turns whose model drives the agent browser, through the test host against the
// scripted provider, on a real headless Chromium: the model opens a page served on 127.0.0.1, reads
// it in the live browser section, types into a field and clicks a button by their element refs,
// and takes a screenshot; the section follows the page from request to request, and the chat's tab
// is closed after the second finished turn in a row without browser use. A page's WebMCP tools, on
// the browser's own `document.modelContext`, are listed to the model and run with its arguments; one
// that throws comes back as a tool error naming what it threw.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/base64.h"
#include "testing/host_turn_fixture.h"
#include "testing/local_http_server.h"

namespace quorvex::host_turn::browser_turn {
namespace {

namespace fs = std::filesystem;
using testing::HttpResponseWriter;
using testing::ProviderRequest;
using testing::RecordedRequest;
using testing::tool_message;
using testing::live_browser_section;
constexpr const char* kNone = testing::kNoToolMessage;

constexpr const char* kShopPage = R"(<!DOCTYPE html>
<html><head><title>Fixture shop</title></head>
<body>
<h1>Fixture shop</h1>
<label for="item">Item name</label> <input id="item" type="text">
<button id="add" onclick="document.getElementById('status').textContent = 'Added: ' + document.getElementById('item').value; document.title = 'Fixture shop - added';">Add to basket</button>
<p id="status">Basket empty</p>
<a href="/about">About the shop</a>
</body></html>)";


// A page that registers two tools on the browser's own WebMCP interface, one of which always throws.
constexpr const char* kTodoPage = R"(<!DOCTYPE html>
<html><head><title>Todo list</title></head>
<body><h1>Todo list</h1><ul id="items"></ul>
<script>
  document.modelContext.registerTool({
    name: 'add_todo',
    description: 'Adds an item to the todo list',
    inputSchema: {type: 'object', properties: {text: {type: 'string'}}, required: ['text']},
    execute: async ({text}) => {
      const item = document.createElement('li');
      item.textContent = text;
      document.getElementById('items').append(item);
      return {added: text, count: document.getElementById('items').children.length};
    },
  });
  document.modelContext.registerTool({
    name: 'clear_todos',
    description: 'Removes every item',
    execute: () => { throw new Error('The list is locked'); },
  });
</script></body></html>)";

// The element ref ("e7") on the first line of the section that names the text; empty when none.
std::string ref_on_line_with(const std::string& section, const std::string& text) {
  std::istringstream lines(section);
  static const std::regex kRef(R"(\[(e\d+)\])");
  for (std::string line; std::getline(lines, line);) {
    if (line.find(text) == std::string::npos) continue;
    std::smatch match;
    if (std::regex_search(line, match, kRef)) return match[1];
  }
  return "";
}

// Whether the request offered the model the tool.
bool offers_tool(const ProviderRequest& request, const std::string& name) {
  for (const Json& tool : request.body.value("tools", Json::array()))
    if (tool["function"].value("name", "") == name) return true;
  return false;
}

// The receipts of the turn's tool calls, in order.
std::vector<Json> tool_receipts(const testing::TurnEvents& events) {
  std::vector<Json> receipts;
  for (const Json& result : events.feed("tool_results"))
    for (const Json& receipt : result["delta"]["events"]) receipts.push_back(receipt);
  return receipts;
}

class BrowserTurn : public testing::HostTurnTest {
 protected:
  BrowserTurn() {
    pages_.route("GET", "/shop", [](const RecordedRequest&, HttpResponseWriter& out) {
      out.respond(200, kShopPage, "text/html; charset=utf-8");
    });
    pages_.route("GET", "/about", [](const RecordedRequest&, HttpResponseWriter& out) {
      out.respond(200, "<html><head><title>About</title></head><body><p>A fixture.</p></body></html>",
                  "text/html; charset=utf-8");
    });
  }

  testing::TestHostOptions host_options() const override {
    testing::TestHostOptions options = HostTurnTest::host_options();
    options.env["QUORVEX_AGENT_BROWSER_HEADLESS"] = "1";
    // A bound on each wait for the host's lines, not an expectation: the browser starts during the turn.
    options.wait = std::chrono::seconds(90);
    return options;
  }

  testing::LocalHttpServer pages_;
};

TEST_F(BrowserTurn, TheModelOpensReadsTypesClicksAndTakesAScreenshot) {
  const std::string shop = pages_.url("/shop");
  // What each request showed the model, kept for the checks after the turn.
  provider_.set_chooser([shop](const ProviderRequest& request) {
    const std::string live = live_browser_section(request.body);
    if (tool_message(request.body, "call_open") == kNone) {
      return testing::tool_reply("call_open", "browser_inspect_page", {{"url", shop}});
    }
    if (tool_message(request.body, "call_type") == kNone) {
      const std::string field = ref_on_line_with(live, "Item name");
      return testing::tool_reply("call_type", "browser_interact",
                                 {{"action", "type"}, {"target", field.empty() ? "e0" : field}, {"text", "blue pen"}});
    }
    if (tool_message(request.body, "call_click") == kNone) {
      const std::string button = ref_on_line_with(live, "Add to basket");
      return testing::tool_reply("call_click", "browser_interact",
                                 {{"action", "click"}, {"target", button.empty() ? "e0" : button}});
    }
    if (tool_message(request.body, "call_shot") == kNone) {
      return testing::tool_reply("call_shot", "browser_view", {{"action", "screenshot"}});
    }
    const bool added = live.find("Added: blue pen") != std::string::npos;
    return testing::text_reply(added ? "The pen is in the basket." : "The basket did not change.");
  });

  start("chat-browser", "Put a blue pen in the fixture shop's basket.");
  const testing::TurnEvents events = until_seal();
  EXPECT_EQ(events.seal["status"], "turn_complete") << events.seal.dump();
  EXPECT_EQ(events.seal["assistantText"], "The pen is in the basket.");

  const std::vector<ProviderRequest> requests = turn_requests();
  ASSERT_EQ(requests.size(), 5u);
  EXPECT_EQ(live_browser_section(requests[0].body), "") << "no section before the chat has a tab";
  const std::string opened = live_browser_section(requests[1].body);
  EXPECT_NE(opened.find("Fixture shop"), std::string::npos) << opened;
  EXPECT_NE(opened.find(shop), std::string::npos) << opened;
  EXPECT_FALSE(ref_on_line_with(opened, "Add to basket").empty()) << opened;
  EXPECT_FALSE(ref_on_line_with(opened, "Item name").empty()) << opened;
  // The steps the tools recorded head the section of the later requests; the click changed the page.
  const std::string after_click = live_browser_section(requests[3].body);
  EXPECT_NE(after_click.find("Last steps:"), std::string::npos) << after_click;
  EXPECT_NE(after_click.find("Added: blue pen"), std::string::npos) << after_click;
  // The browser tools past the first are offered once the chat has a tab.
  auto offered = [](const ProviderRequest& request, const std::string& name) {
    for (const Json& tool : request.body.value("tools", Json::array()))
      if (tool["function"].value("name", "") == name) return true;
    return false;
  };
  EXPECT_TRUE(offered(requests[0], "browser_inspect_page"));
  EXPECT_FALSE(offered(requests[0], "browser_interact"));
  EXPECT_TRUE(offered(requests[1], "browser_interact"));

  // Every browser call ended as a done receipt; the screenshot was written as a capture file.
  const std::vector<Json> results = events.feed("tool_results");
  std::vector<Json> receipts;
  for (const Json& result : results)
    for (const Json& receipt : result["delta"]["events"]) receipts.push_back(receipt);
  ASSERT_EQ(receipts.size(), 4u);
  for (const Json& receipt : receipts) {
    EXPECT_EQ(receipt["status"], "done") << receipt.dump();
    EXPECT_EQ(receipt["wireKind"], "browser") << receipt.dump();
  }
  const Json& shot = receipts[3]["observation"];
  ASSERT_TRUE(shot["screenshotPath"].is_string()) << receipts[3].dump();
  const fs::path capture = shot["screenshotPath"].get<std::string>();
  EXPECT_TRUE(fs::is_regular_file(capture)) << capture;
  EXPECT_TRUE(capture.filename().string().starts_with("capture_")) << capture;
  EXPECT_EQ(capture.extension(), ".jpg");
  EXPECT_GT(shot["screenshotBytes"].get<std::uint64_t>(), 0u);
  EXPECT_EQ(fs::file_size(capture), shot["screenshotBytes"].get<std::uint64_t>());
  // The window gets a small JPEG copy of the capture (it may not read the captures folder); the
  // model gets none of it.
  ASSERT_TRUE(shot["screenshotPreview"].is_string()) << receipts[3].dump().substr(0, 2000);
  const std::string preview = shot["screenshotPreview"].get<std::string>();
  const std::string head = "data:image/jpeg;base64,";
  ASSERT_TRUE(preview.starts_with(head)) << preview.substr(0, 64);
  EXPECT_LE(preview.size(), head.size() + 200u * 1024u);
  const std::optional<std::string> jpeg = base64_decode(std::string_view(preview).substr(head.size()));
  ASSERT_TRUE(jpeg.has_value());
  ASSERT_GT(jpeg->size(), 3u);
  EXPECT_EQ(jpeg->substr(0, 3), std::string("\xFF\xD8\xFF"));
  for (const ProviderRequest& request : requests) EXPECT_EQ(request.body.dump().find(head), std::string::npos);
}

TEST_F(BrowserTurn, ATabStaysThroughOneIdleTurnAndIsReleasedAfterTheSecond) {
  const std::string shop = pages_.url("/shop");
  provider_.enqueue(testing::tool_reply("call_open", "browser_inspect_page", {{"url", shop}}));
  provider_.enqueue(testing::text_reply("The shop is open."));
  provider_.enqueue(testing::text_reply("Still here."));
  provider_.enqueue(testing::text_reply("Still here too."));
  provider_.enqueue(testing::text_reply("And now?"));
  auto offers_interact = [](const ProviderRequest& request) {
    for (const Json& tool : request.body.value("tools", Json::array()))
      if (tool["function"].value("name", "") == "browser_interact") return true;
    return false;
  };
  for (const char* text : {"Open the shop.", "Say hello.", "Say hello again.", "And once more."}) {
    start("chat-idle", text);
    const testing::TurnEvents events = until_seal();
    ASSERT_EQ(events.seal["status"], "turn_complete") << events.seal.dump();
  }
  const std::vector<ProviderRequest> requests = turn_requests();
  ASSERT_EQ(requests.size(), 5u);
  // The first idle turn and the second still see the tab; after the second the tab is closed.
  for (std::size_t at : {2u, 3u}) {
    EXPECT_NE(live_browser_section(requests[at].body).find("Fixture shop"), std::string::npos) << at;
    EXPECT_TRUE(offers_interact(requests[at])) << at;
  }
  EXPECT_EQ(live_browser_section(requests[4].body), "");
  EXPECT_FALSE(offers_interact(requests[4]));
}

TEST_F(BrowserTurn, ACallToABrowserToolTheRequestDidNotOfferIsAnsweredWithARefusal) {
  provider_.set_chooser([](const ProviderRequest& request) {
    if (tool_message(request.body, "call_view") == kNone) {
      return testing::tool_reply("call_view", "browser_view", {{"action", "screenshot"}});
    }
    return testing::text_reply("I will open the page first.");
  });
  start("chat-unoffered", "Take a screenshot of the page.");
  const testing::TurnEvents events = until_seal();
  EXPECT_EQ(events.seal["status"], "turn_complete") << events.seal.dump();
  EXPECT_EQ(events.seal["assistantText"], "I will open the page first.");
  const std::vector<ProviderRequest> requests = turn_requests();
  ASSERT_EQ(requests.size(), 2u) << "the refused call is answered, not dropped and retried";
  const std::string answer = tool_message(requests[1].body, "call_view");
  EXPECT_NE(answer.find("Tool not offered in this request: browser_view."), std::string::npos) << answer;
  EXPECT_NE(answer.find("open a page with browser_inspect_page first"), std::string::npos) << answer;
  std::vector<Json> receipts;
  for (const Json& result : events.feed("tool_results"))
    for (const Json& receipt : result["delta"]["events"]) receipts.push_back(receipt);
  ASSERT_EQ(receipts.size(), 1u);
  EXPECT_EQ(receipts[0]["status"], "error") << receipts[0].dump();
}

TEST_F(BrowserTurn, TheModelRunsAPagesWebMcpToolAndHearsOfOneThatThrows) {
  pages_.route("GET", "/todo", [](const RecordedRequest&, HttpResponseWriter& out) {
    out.respond(200, kTodoPage, "text/html; charset=utf-8");
  });
  const std::string todo = pages_.url("/todo");
  provider_.set_chooser([todo](const ProviderRequest& request) {
    if (tool_message(request.body, "call_open") == kNone) {
      return testing::tool_reply("call_open", "browser_inspect_page", {{"url", todo}});
    }
    if (tool_message(request.body, "call_add") == kNone) {
      return testing::tool_reply("call_add", "browser_webmcp",
                                 {{"tool", "add_todo"}, {"arguments", Json{{"text", "buy milk"}}}});
    }
    if (tool_message(request.body, "call_clear") == kNone) {
      return testing::tool_reply("call_clear", "browser_webmcp", {{"tool", "clear_todos"}, {"arguments", Json::object()}});
    }
    return testing::text_reply("Milk is on the list; the list could not be cleared.");
  });

  start("chat-webmcp", "Put milk on my todo list, then clear it.");
  const testing::TurnEvents events = until_seal();
  EXPECT_EQ(events.seal["status"], "turn_complete") << events.seal.dump();

  const std::vector<ProviderRequest> requests = turn_requests();
  ASSERT_EQ(requests.size(), 4u);
  const std::string opened = live_browser_section(requests[1].body);
  EXPECT_NE(opened.find("WEBMCP tools (2) — call browser_webmcp with the exact name:"), std::string::npos) << opened;
  EXPECT_NE(opened.find("- add_todo: Adds an item to the todo list"), std::string::npos) << opened;
  EXPECT_NE(opened.find("- clear_todos: Removes every item"), std::string::npos) << opened;
  EXPECT_FALSE(offers_tool(requests[0], "browser_webmcp"));
  EXPECT_TRUE(offers_tool(requests[1], "browser_webmcp"));

  const std::string added = tool_message(requests[2].body, "call_add");
  EXPECT_NE(added.find(R"(WebMCP tool add_todo returned: {"added":"buy milk","count":1})"), std::string::npos)
      << added;
  EXPECT_NE(live_browser_section(requests[2].body).find("buy milk"), std::string::npos)
      << live_browser_section(requests[2].body);
  const std::string cleared = tool_message(requests[3].body, "call_clear");
  EXPECT_NE(cleared.find("WebMCP execute failed. The list is locked"), std::string::npos) << cleared;

  const std::vector<Json> receipts = tool_receipts(events);
  ASSERT_EQ(receipts.size(), 3u);
  EXPECT_EQ(receipts[1]["status"], "done") << receipts[1].dump();
  EXPECT_EQ(receipts[2]["status"], "error") << receipts[2].dump();
}

// What a page writes to its console reaches the model with the result of the action during which
// it was written, each message once: those logged while the page loads (before any action could
// read the page) with the opening, a later one with the click that logged it.
TEST_F(BrowserTurn, WhatThePageLogsToItsConsoleReachesTheModelWithTheActionsResults) {
  pages_.route("GET", "/console", [](const RecordedRequest&, HttpResponseWriter& out) {
    out.respond(200, R"HTML(<!DOCTYPE html><html><head><title>Console page</title>
<script>console.log('first message', 1); console.info('second message'); console.warn('third message');</script>
</head><body><button onclick="console.log('sixth message, after a click')">Log once more</button>
<script>console.error('fourth message'); addEventListener('load', () => console.debug('fifth message, at load'));</script>
<script>throw new Error('uncaught while loading');</script>
</body></html>)HTML", "text/html; charset=utf-8");
  });
  const std::string page = pages_.url("/console");
  provider_.set_chooser([page](const ProviderRequest& request) {
    if (tool_message(request.body, "call_open") == kNone) {
      return testing::tool_reply("call_open", "browser_inspect_page", {{"url", page}});
    }
    if (tool_message(request.body, "call_click") == kNone) {
      const std::string button = ref_on_line_with(live_browser_section(request.body), "Log once more");
      return testing::tool_reply("call_click", "browser_interact",
                                 {{"action", "click"}, {"target", button.empty() ? "e0" : button}});
    }
    return testing::text_reply("I read the console.");
  });
  start("chat-console", "What does the console page log?");
  const testing::TurnEvents events = until_seal();
  EXPECT_EQ(events.seal["status"], "turn_complete") << events.seal.dump();
  const std::vector<ProviderRequest> requests = turn_requests();
  ASSERT_EQ(requests.size(), 3u);
  const std::string opened = tool_message(requests[1].body, "call_open");
  for (const std::string& logged : std::vector<std::string>{"[log] first message 1 (" + page + ":2)", "[info] second message", "[warning] third message",
        "[error] fourth message", "[debug] fifth message, at load", "[uncaught] Error: uncaught while loading"}) {
    EXPECT_NE(opened.find(logged), std::string::npos) << logged << "\n" << opened;
  }
  EXPECT_NE(opened.find("Console of the page (6 new):"), std::string::npos) << opened;
  const std::string clicked = tool_message(requests[2].body, "call_click");
  EXPECT_NE(clicked.find("Console of the page (1 new):\n[log] sixth message, after a click"), std::string::npos)
      << clicked;
  EXPECT_EQ(clicked.find("first message"), std::string::npos) << clicked;
}

}  // namespace
}  // namespace quorvex::host_turn::browser_turn

// What a page holds beyond its own document: frames of the same site and of another site (which the
// browser runs in a process of their own) are read into the live browser section with refs of their
// own and take clicks through them; a click that lands on something else than its target is told as
// failed; a tab the page closes is told as closed and the next page opens in a fresh one; a popup the
// page opens while it loads is told as one a click opens.
namespace quorvex::host_turn::browser_frames {
namespace {

using testing::HttpResponseWriter;
using testing::ProviderRequest;
using testing::RecordedRequest;
using testing::tool_message;
using testing::live_browser_section;
constexpr const char* kNone = testing::kNoToolMessage;

// The element ref ("e7") on the first line of the section that names the text; "e0" (a ref no
// snapshot gives) when none.
std::string ref_on_line_with(const std::string& section, const std::string& text) {
  std::istringstream lines(section);
  static const std::regex kRef(R"(\[(e\d+)\])");
  for (std::string line; std::getline(lines, line);) {
    if (line.find(text) == std::string::npos) continue;
    std::smatch match;
    if (std::regex_search(line, match, kRef)) return match[1];
  }
  return "e0";
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A frame's document: a line of text and a button that changes it.
std::string frame_page(const std::string& name) {
  return "<!doctype html><html><head><title>" + name + " frame</title></head><body><p id=said>" + name +
         "-FRAME-TEXT</p><button onclick=\"document.getElementById('said').textContent = '" + name +
         "-CLICKED'\">" + name + " button</button></body></html>";
}

// One browser call of the scripted model: made while the request has no answer to `id`; `arguments`
// may read the section the request carries.
struct Step {
  std::string id;
  std::string tool;
  std::function<Json(const std::string& section)> arguments;
};

testing::ReplyChooser steps_in_order(std::vector<Step> steps) {
  return [steps = std::move(steps)](const ProviderRequest& request) {
    for (const Step& step : steps) {
      if (tool_message(request.body, step.id) == kNone) {
        return testing::tool_reply(step.id, step.tool, step.arguments(live_browser_section(request.body)));
      }
    }
    return testing::text_reply("Done.");
  };
}

Step open(const std::string& id, const std::string& url) {
  return {id, "browser_inspect_page", [url](const std::string&) { return Json{{"url", url}}; }};
}

Step click_on(const std::string& id, const std::string& label) {
  return {id, "browser_interact", [label](const std::string& section) {
            return Json{{"action", "click"}, {"target", ref_on_line_with(section, label)}};
          }};
}

Step click_target(const std::string& id, const std::string& target) {
  return {id, "browser_interact", [target](const std::string&) { return Json{{"action", "click"}, {"target", target}}; }};
}

class BrowserFrames : public testing::HostTurnTest {
 protected:
  BrowserFrames() {
    // The cross-site frame comes from "localhost", another site than the page's 127.0.0.1.
    const std::string cross = "http://localhost:" + std::to_string(pages_.port()) + "/cross";
    pages_.route("GET", "/framed", [cross](const RecordedRequest&, HttpResponseWriter& out) {
      out.respond(200,
                  "<!doctype html><html><head><title>Framed page</title></head><body><p>TOP-TEXT</p>"
                  "<iframe src=\"/same\" title=\"Same frame\"></iframe>"
                  "<iframe src=\"" + cross + "\" title=\"Cross frame\"></iframe></body></html>",
                  "text/html; charset=utf-8");
    });
    pages_.route("GET", "/same", [](const RecordedRequest&, HttpResponseWriter& out) {
      out.respond(200, frame_page("SAME"), "text/html; charset=utf-8");
    });
    pages_.route("GET", "/cross", [](const RecordedRequest&, HttpResponseWriter& out) {
      out.respond(200, frame_page("CROSS"), "text/html; charset=utf-8");
    });
  }

  testing::TestHostOptions host_options() const override {
    testing::TestHostOptions options = HostTurnTest::host_options();
    options.env["QUORVEX_AGENT_BROWSER_HEADLESS"] = "1";
    // A bound on each wait for the host's lines, not an expectation: the browser starts during the turn.
    options.wait = std::chrono::seconds(90);
    return options;
  }

  // Runs one turn of the scripted model; the requests of every turn so far.
  std::vector<ProviderRequest> run_turn(const std::string& chat, std::vector<Step> steps) {
    provider_.set_chooser(steps_in_order(std::move(steps)));
    start(chat, "Work with the page.");
    const testing::TurnEvents events = until_seal();
    EXPECT_EQ(events.seal["status"], "turn_complete") << events.seal.dump();
    return turn_requests();
  }

  testing::LocalHttpServer pages_;
};

TEST_F(BrowserFrames, TheFramesOfAPageAreReadWithRefsAndTakeClicksThroughThem) {
  const std::vector<ProviderRequest> requests =
      run_turn("chat-frames", {open("open", pages_.url("/framed")), click_on("same", "SAME button"),
                               click_on("cross", "CROSS button")});
  ASSERT_EQ(requests.size(), 4u);
  const std::string opened = live_browser_section(requests[1].body);
  for (const char* text : {"TOP-TEXT", "SAME-FRAME-TEXT", "CROSS-FRAME-TEXT"}) EXPECT_TRUE(has(opened, text)) << text << "\n" << opened;
  EXPECT_NE(ref_on_line_with(opened, "SAME button"), "e0") << opened;
  EXPECT_NE(ref_on_line_with(opened, "CROSS button"), "e0") << opened;
  EXPECT_NE(ref_on_line_with(opened, "SAME button"), ref_on_line_with(opened, "CROSS button")) << opened;

  const std::string same = tool_message(requests[2].body, "same");
  EXPECT_TRUE(has(same, "Clicked ")) << same;
  const std::string after_same = live_browser_section(requests[2].body);
  EXPECT_TRUE(has(after_same, "SAME-CLICKED")) << after_same;
  EXPECT_TRUE(has(after_same, "CROSS-FRAME-TEXT")) << after_same;

  const std::string cross = tool_message(requests[3].body, "cross");
  EXPECT_TRUE(has(cross, "Clicked ")) << cross;
  const std::string after_cross = live_browser_section(requests[3].body);
  EXPECT_TRUE(has(after_cross, "CROSS-CLICKED")) << after_cross;
  EXPECT_TRUE(has(after_cross, "SAME-CLICKED")) << after_cross;
}

// A click is done only when its target got it: one that lands on a cover over the button, or on a
// frame's element rather than on what the frame shows, is told as failed, and the page is as it was.
TEST_F(BrowserFrames, AClickThatDoesNotReachItsTargetIsToldAsFailed) {
  pages_.route("GET", "/covered", [](const RecordedRequest&, HttpResponseWriter& out) {
    out.respond(200,
                "<!doctype html><html><head><title>Covered</title></head><body><p id=said>UNTOUCHED</p>"
                "<button onclick=\"document.getElementById('said').textContent = 'REACHED'\">Covered button</button>"
                "<div style=\"position: fixed; inset: 0; z-index: 10\"></div></body></html>",
                "text/html; charset=utf-8");
  });
  const std::vector<ProviderRequest> requests =
      run_turn("chat-missed", {open("covered", pages_.url("/covered")), click_on("under", "Covered button"),
                               open("framed", pages_.url("/framed")), click_target("frame", "iframe")});
  ASSERT_EQ(requests.size(), 5u);
  for (const char* id : {"under", "frame"}) {
    const std::string answer = tool_message(requests.back().body, id);
    EXPECT_FALSE(has(answer, "Clicked ")) << id << ": " << answer;
    EXPECT_TRUE(has(answer, "did not reach")) << id << ": " << answer;
  }
  EXPECT_FALSE(has(live_browser_section(requests[2].body), "REACHED")) << live_browser_section(requests[2].body);
  const std::string after = live_browser_section(requests[4].body);
  EXPECT_TRUE(has(after, "SAME-FRAME-TEXT")) << after;
  EXPECT_FALSE(has(after, "CLICKED")) << after;
}

// A page that closes its own tab (a popup, which a page may close): the next action on it says the
// tab is no longer open, and the next page opens in a fresh tab, which the next turn works in.
TEST_F(BrowserFrames, ATabThePageClosedIsToldAsClosedAndTheNextPageOpensInAFreshOne) {
  pages_.route("GET", "/opens-closing", [](const RecordedRequest&, HttpResponseWriter& out) {
    out.respond(200,
                "<!doctype html><html><head><title>Opens</title></head><body>"
                "<button onclick=\"window.open('/closing')\">Open the closing page</button></body></html>",
                "text/html; charset=utf-8");
  });
  pages_.route("GET", "/closing", [](const RecordedRequest&, HttpResponseWriter& out) {
    out.respond(200,
                "<!doctype html><html><head><title>Closing</title></head><body><p>CLOSING-PAGE</p>"
                "<button onclick=\"window.close()\">Close this tab</button></body></html>",
                "text/html; charset=utf-8");
  });
  pages_.route("GET", "/plain", [](const RecordedRequest&, HttpResponseWriter& out) {
    out.respond(200, "<title>Plain</title><p>PLAIN-PAGE</p><button>Plain button</button>", "text/html; charset=utf-8");
  });
  std::vector<ProviderRequest> requests = run_turn(
      "chat-closed", {open("open", pages_.url("/opens-closing")), click_on("popup", "Open the closing page"),
                      click_on("close", "Close this tab"), click_target("again", "e1"),
                      open("fresh", pages_.url("/plain"))});
  ASSERT_EQ(requests.size(), 6u);
  EXPECT_TRUE(has(live_browser_section(requests[2].body), "CLOSING-PAGE")) << live_browser_section(requests[2].body);
  const std::string close = tool_message(requests[3].body, "close");
  EXPECT_TRUE(has(close, "Clicked ") && has(close, "closed its tab")) << close;
  const std::string again = tool_message(requests[4].body, "again");
  EXPECT_TRUE(has(again, "This chat's browser tab is no longer open.")) << again;
  EXPECT_FALSE(has(live_browser_section(requests[4].body), "CLOSING-PAGE")) << live_browser_section(requests[4].body);
  const std::string fresh = live_browser_section(requests[5].body);
  EXPECT_TRUE(has(fresh, "PLAIN-PAGE")) << fresh;
  EXPECT_TRUE(has(tool_message(requests[5].body, "fresh"), "Inspected ")) << tool_message(requests[5].body, "fresh");

  // The next turn works in the fresh tab.
  requests = run_turn("chat-closed", {click_on("plain", "Plain button")});
  ASSERT_GT(requests.size(), 7u);
  const Json& last = requests.back().body;
  EXPECT_TRUE(has(tool_message(last, "plain"), "Clicked ")) << tool_message(last, "plain");
  EXPECT_TRUE(has(live_browser_section(last), "PLAIN-PAGE")) << live_browser_section(last);
}

// The chat's working tab closed from outside the chat (here another tab of the browser makes it
// close, as the user closing it in the browser's window would) between two turns: the next action
// on one of its refs says the tab is no longer open, not that the ref is unknown, and the next page
// opens in a fresh tab.
TEST_F(BrowserFrames, AWorkingTabClosedFromOutsideBetweenTurnsIsToldAsClosed) {
  pages_.route("GET", "/opens-listening", [](const RecordedRequest&, HttpResponseWriter& out) {
    out.respond(200,
                "<!doctype html><html><head><title>Opens</title></head><body>"
                "<button onclick=\"window.open('/listening')\">Open the listening page</button></body></html>",
                "text/html; charset=utf-8");
  });
  pages_.route("GET", "/listening", [](const RecordedRequest&, HttpResponseWriter& out) {
    out.respond(200,
                "<!doctype html><html><head><title>Listening</title></head><body><p>LISTENING-PAGE</p>"
                "<button>Listening button</button><script>new BroadcastChannel('quit').onmessage = () => "
                "{ navigator.sendBeacon('/gone'); window.close(); };</script></body></html>",
                "text/html; charset=utf-8");
  });
  pages_.route("POST", "/gone", [](const RecordedRequest&, HttpResponseWriter& out) { out.respond(204, "", "text/plain"); });
  pages_.route("GET", "/closer", [](const RecordedRequest&, HttpResponseWriter& out) {
    out.respond(200,
                "<title>Closer</title><p>CLOSER-PAGE</p><script>new BroadcastChannel('quit').postMessage('quit');</script>",
                "text/html; charset=utf-8");
  });
  pages_.route("GET", "/plain", [](const RecordedRequest&, HttpResponseWriter& out) {
    out.respond(200, "<title>Plain</title><p>PLAIN-PAGE</p><button>Plain button</button>", "text/html; charset=utf-8");
  });
  std::vector<ProviderRequest> requests = run_turn(
      "chat-outside", {open("open", pages_.url("/opens-listening")), click_on("popup", "Open the listening page")});
  ASSERT_EQ(requests.size(), 3u);
  const std::string listening = live_browser_section(requests[2].body);
  ASSERT_TRUE(has(listening, "LISTENING-PAGE")) << listening;
  const std::string button = ref_on_line_with(listening, "Listening button");
  ASSERT_FALSE(button.empty()) << listening;

  // Another chat's page makes the working tab close; the chat is not told.
  requests = run_turn("chat-closer", {open("closer", pages_.url("/closer"))});
  ASSERT_TRUE(has(live_browser_section(requests.back().body), "CLOSER-PAGE")) << live_browser_section(requests.back().body);
  // A bound on the wait for the listening page to hear it, not an expectation.
  for (int wait = 0; wait < 1200 && pages_.request_count("/gone") == 0; ++wait)
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  ASSERT_EQ(pages_.request_count("/gone"), 1u);

  requests = run_turn("chat-outside", {click_target("again", button), open("fresh", pages_.url("/plain"))});
  // The turn's first request, before any browser step, shows nothing of the closed tab either.
  ASSERT_FALSE(requests.empty());
  EXPECT_FALSE(has(live_browser_section(requests[0].body), "LISTENING-PAGE")) << live_browser_section(requests[0].body);
  // The first request that answers the call, and the action's answer there.
  auto answered = [&](const std::string& id) -> const ProviderRequest* {
    for (const ProviderRequest& request : requests)
      if (tool_message(request.body, id) != kNone) return &request;
    return nullptr;
  };
  const ProviderRequest* after_again = answered("again");
  ASSERT_NE(after_again, nullptr);
  const std::string again = tool_message(after_again->body, "again");
  EXPECT_TRUE(has(again, "This chat's browser tab is no longer open.")) << again;
  EXPECT_FALSE(has(again, "Unknown reference")) << again;
  EXPECT_FALSE(has(live_browser_section(after_again->body), "LISTENING-PAGE")) << live_browser_section(after_again->body);
  const ProviderRequest* after_fresh = answered("fresh");
  ASSERT_NE(after_fresh, nullptr);
  EXPECT_TRUE(has(live_browser_section(after_fresh->body), "PLAIN-PAGE")) << live_browser_section(after_fresh->body);
  EXPECT_TRUE(has(tool_message(after_fresh->body, "fresh"), "Inspected ")) << tool_message(after_fresh->body, "fresh");

  // The next turn works in the fresh tab.
  requests = run_turn("chat-outside", {click_on("plain", "Plain button")});
  const ProviderRequest* after_plain = answered("plain");
  ASSERT_NE(after_plain, nullptr);
  EXPECT_TRUE(has(tool_message(after_plain->body, "plain"), "Clicked ")) << tool_message(after_plain->body, "plain");
  EXPECT_TRUE(has(live_browser_section(after_plain->body), "PLAIN-PAGE")) << live_browser_section(after_plain->body);
}

// A working tab that goes away while the model does something else is gone from the very next request:
// the section shows nothing of its page, though no browser step happened since it was read.
TEST_F(BrowserFrames, AWorkingTabClosedDuringAnotherToolRoundLeavesTheNextRequestsSection) {
  pages_.route("GET", "/opens-brief", [](const RecordedRequest&, HttpResponseWriter& out) {
    out.respond(200,
                "<!doctype html><html><head><title>Opens</title></head><body>"
                "<button onclick=\"window.open('/brief')\">Open the brief page</button></body></html>",
                "text/html; charset=utf-8");
  });
  pages_.route("GET", "/brief", [](const RecordedRequest&, HttpResponseWriter& out) {
    out.respond(200,
                "<!doctype html><html><head><title>Brief</title></head><body><p>BRIEF-PAGE</p>"
                "<script>addEventListener('load', () => setTimeout(() => { navigator.sendBeacon('/gone'); "
                "window.close(); }, 1500));</script></body></html>",
                "text/html; charset=utf-8");
  });
  pages_.route("POST", "/gone", [](const RecordedRequest&, HttpResponseWriter& out) { out.respond(204, "", "text/plain"); });
  const Step wait = {"wait", "terminal_run", [](const std::string&) {
                       return Json{{"command", "sleep 4"}, {"purpose", "Wait for the build"}};
                     }};
  const Step after = {"after", "terminal_run", [](const std::string&) {
                        return Json{{"command", "echo after"}, {"purpose", "Say after"}};
                      }};
  std::vector<ProviderRequest> requests = run_turn(
      "chat-brief", {open("open", pages_.url("/opens-brief")), click_on("popup", "Open the brief page"), wait, after});
  ASSERT_EQ(requests.size(), 5u);
  ASSERT_TRUE(has(live_browser_section(requests[2].body), "BRIEF-PAGE")) << live_browser_section(requests[2].body);
  ASSERT_EQ(pages_.request_count("/gone"), 1u);
  for (std::size_t at : {3u, 4u})
    EXPECT_FALSE(has(live_browser_section(requests[at].body), "BRIEF-PAGE"))
        << "request " << at << "\n" << live_browser_section(requests[at].body);

  // The next turn's first request shows nothing of it either.
  requests = run_turn("chat-brief", {after});
  ASSERT_FALSE(requests.empty());
  EXPECT_FALSE(has(live_browser_section(requests[0].body), "BRIEF-PAGE")) << live_browser_section(requests[0].body);
}

// A popup the page opens by itself while it loads is told as the popup a click opens: it becomes the
// working tab, and the model reads it.
TEST_F(BrowserFrames, APopupThePageOpensWhileLoadingIsToldAsOneAClickOpens) {
  pages_.route("GET", "/opener", [](const RecordedRequest&, HttpResponseWriter& out) {
    out.respond(200,
                "<!doctype html><html><head><title>Opener</title></head><body><p>OPENER-PAGE</p>"
                "<script>window.open('/popup-on-load');</script></body></html>",
                "text/html; charset=utf-8");
  });
  pages_.route("GET", "/popup-on-load", [](const RecordedRequest&, HttpResponseWriter& out) {
    out.respond(200, "<title>Popup</title><p>LOAD-POPUP</p><button>Popup button</button>", "text/html; charset=utf-8");
  });
  const std::vector<ProviderRequest> requests =
      run_turn("chat-popup", {open("open", pages_.url("/opener"))});
  ASSERT_EQ(requests.size(), 2u);
  const std::string opened = tool_message(requests[1].body, "open");
  EXPECT_TRUE(has(opened, "opened a new tab")) << opened;
  EXPECT_TRUE(has(opened, pages_.url("/popup-on-load"))) << opened;
  EXPECT_TRUE(has(live_browser_section(requests[1].body), "LOAD-POPUP")) << live_browser_section(requests[1].body);
}

Step type_into(const std::string& id, const std::string& label, const std::string& text) {
  return {id, "browser_interact", [label, text](const std::string& section) {
            return Json{{"action", "type"}, {"target", ref_on_line_with(section, label)}, {"text", text}};
          }};
}

// A page's JavaScript dialogs (an alert, a confirm, a prompt, one at load and one before the page is
// left) are answered at once, through two turns of one chat: each action that raised one tells the
// model what the page said and how it was answered (an alert closed, a question answered Cancel,
// leaving allowed), the page goes on in the same tab, and no later action tells it again.
TEST_F(BrowserFrames, APagesDialogsAreAnsweredAtOnceAndToldWithTheActionThatRaisedThem) {
  pages_.route("GET", "/dialogs", [](const RecordedRequest&, HttpResponseWriter& out) {
    out.respond(200,
                "<!doctype html><html><head><title>Dialogs</title></head><body><p id=said>NOTHING-YET</p>"
                "<button onclick=\"alert('Saved your basket'); document.getElementById('said').textContent = "
                "'AFTER-ALERT'\">Alert button</button>"
                "<button onclick=\"document.getElementById('said').textContent = 'CONFIRMED-' + "
                "confirm('Delete every order?')\">Confirm button</button>"
                "<button onclick=\"document.getElementById('said').textContent = 'PROMPTED-' + "
                "prompt('Your name?', 'Ada')\">Prompt button</button>"
                "<a href=\"/leaving\">Leave this page</a>"
                "<script>addEventListener('beforeunload', (event) => { event.preventDefault(); "
                "event.returnValue = ''; });</script></body></html>",
                "text/html; charset=utf-8");
  });
  pages_.route("GET", "/leaving", [](const RecordedRequest&, HttpResponseWriter& out) {
    out.respond(200,
                "<!doctype html><title>Greeting</title><p>GREETING-PAGE</p>"
                "<script>alert('Welcome aboard')</script>",
                "text/html; charset=utf-8");
  });
  std::vector<ProviderRequest> requests =
      run_turn("chat-dialogs", {open("open", pages_.url("/dialogs")), click_on("alert", "Alert button"),
                                click_on("confirm", "Confirm button")});
  ASSERT_EQ(requests.size(), 4u);
  const std::string alerted = tool_message(requests[2].body, "alert");
  EXPECT_TRUE(has(alerted, "Clicked ")) << alerted;
  EXPECT_TRUE(has(alerted, "The page showed an alert: \"Saved your basket\". The agent browser closed it (OK).")) << alerted;
  EXPECT_TRUE(has(live_browser_section(requests[2].body), "AFTER-ALERT")) << live_browser_section(requests[2].body);
  const std::string confirmed = tool_message(requests[3].body, "confirm");
  EXPECT_TRUE(has(confirmed, "Clicked ")) << confirmed;
  EXPECT_TRUE(has(confirmed, "The page asked to confirm: \"Delete every order?\". The agent browser answered Cancel"))
      << confirmed;
  EXPECT_FALSE(has(confirmed, "Saved your basket")) << confirmed;
  EXPECT_TRUE(has(live_browser_section(requests[3].body), "CONFIRMED-false")) << live_browser_section(requests[3].body);

  // The next turn goes on in the same tab: a prompt, then a link away from a page that asks first,
  // to a page that greets with an alert as it loads.
  const std::size_t before = requests.size();
  requests = run_turn("chat-dialogs", {click_on("prompt", "Prompt button"), click_on("leave", "Leave this page")});
  // The first request of the turn that answers the call.
  const auto answering = [&](const std::string& id) -> const ProviderRequest* {
    for (std::size_t at = before; at < requests.size(); ++at)
      if (tool_message(requests[at].body, id) != kNone) return &requests[at];
    return nullptr;
  };
  const ProviderRequest* after_prompt = answering("prompt");
  const ProviderRequest* after_leave = answering("leave");
  ASSERT_TRUE(after_prompt != nullptr && after_leave != nullptr);
  const std::string prompted = tool_message(after_prompt->body, "prompt");
  EXPECT_TRUE(has(prompted, "Clicked ")) << prompted;
  EXPECT_TRUE(has(prompted, "The page asked for text: \"Your name?\". The agent browser answered Cancel")) << prompted;
  EXPECT_TRUE(has(live_browser_section(after_prompt->body), "PROMPTED-null")) << live_browser_section(after_prompt->body);
  const std::string left = tool_message(after_leave->body, "leave");
  EXPECT_TRUE(has(left, "Clicked ")) << left;
  EXPECT_TRUE(has(left, "The page asked before it was left; the agent browser left it.")) << left;
  EXPECT_TRUE(has(left, "The page showed an alert: \"Welcome aboard\"")) << left;
  EXPECT_FALSE(has(left, "Your name?")) << left;
  EXPECT_TRUE(has(live_browser_section(after_leave->body), "GREETING-PAGE")) << live_browser_section(after_leave->body);
}

// A click and typing are told as they landed: a button inside a closed shadow root takes the click
// (done, once), a read-only or disabled field takes no typing (failed, with the reason, and the field
// is unchanged), an open field takes it.
TEST_F(BrowserFrames, AClickInAClosedShadowRootIsDoneAndTypingIntoAFieldThatTakesNoneFails) {
  pages_.route("GET", "/controls", [](const RecordedRequest&, HttpResponseWriter& out) {
    out.respond(200,
                "<!doctype html><html><head><title>Controls</title></head><body><p id=said>UNTOUCHED</p>"
                "<div id=host></div>"
                "<input aria-label=\"Fixed field\" readonly value=\"FIXED-VALUE\">"
                "<input aria-label=\"Off field\" disabled value=\"OFF-VALUE\">"
                "<input aria-label=\"Open field\" value=\"\">"
                "<script>const shadow = document.getElementById('host').attachShadow({mode: 'closed'});"
                "shadow.innerHTML = '<button>Shadow button</button>';"
                "let clicks = 0; shadow.querySelector('button').addEventListener('click', () => {"
                "clicks += 1; document.getElementById('said').textContent = 'SHADOW-CLICKED-' + clicks; });"
                "</script></body></html>",
                "text/html; charset=utf-8");
  });
  const std::vector<ProviderRequest> requests =
      run_turn("chat-controls", {open("open", pages_.url("/controls")), click_on("shadow", "Shadow button"),
                                 type_into("fixed", "Fixed field", "CHANGED"), type_into("off", "Off field", "CHANGED"),
                                 type_into("open_field", "Open field", "TYPED-TEXT")});
  ASSERT_EQ(requests.size(), 6u);
  const std::string shadow = tool_message(requests[2].body, "shadow");
  EXPECT_TRUE(has(shadow, "Clicked ")) << shadow;
  EXPECT_FALSE(has(shadow, "did not reach")) << shadow;
  EXPECT_TRUE(has(live_browser_section(requests[2].body), "SHADOW-CLICKED-1")) << live_browser_section(requests[2].body);
  const std::string fixed = tool_message(requests[3].body, "fixed");
  EXPECT_FALSE(has(fixed, "Typed into")) << fixed;
  EXPECT_TRUE(has(fixed, "is read-only, so nothing was typed into it.")) << fixed;
  const std::string off = tool_message(requests[4].body, "off");
  EXPECT_FALSE(has(off, "Typed into")) << off;
  EXPECT_TRUE(has(off, "is disabled, so nothing was typed into it.")) << off;
  const std::string typed = tool_message(requests[5].body, "open_field");
  EXPECT_TRUE(has(typed, "Typed into")) << typed;
  const std::string after = live_browser_section(requests[5].body);
  EXPECT_TRUE(has(after, "FIXED-VALUE")) << after;
  EXPECT_FALSE(has(after, "CHANGED")) << after;
  EXPECT_TRUE(has(after, "TYPED-TEXT")) << after;
}

// A page with more frames than a snapshot reads: the frames read show their documents, each frame
// left unread says so where it stands, and the section closes with a word on the limit.
TEST_F(BrowserFrames, FramesPastTheSnapshotsLimitsAreNamedNotShownEmpty) {
  std::string page = "<!doctype html><html><head><title>Many frames</title></head><body><p>MANY-FRAMES</p>";
  for (int frame = 1; frame <= 18; ++frame) {
    page += "<iframe title=\"Frame " + std::to_string(frame) + "\" srcdoc=\"<p>FRAME-" + std::to_string(frame) +
            "-TEXT</p>\"></iframe>";
  }
  page += "</body></html>";
  pages_.route("GET", "/many-frames", [page](const RecordedRequest&, HttpResponseWriter& out) {
    out.respond(200, page, "text/html; charset=utf-8");
  });
  const std::vector<ProviderRequest> requests = run_turn("chat-many", {open("open", pages_.url("/many-frames"))});
  ASSERT_EQ(requests.size(), 2u);
  const std::string section = live_browser_section(requests[1].body);
  EXPECT_TRUE(has(section, "FRAME-1-TEXT")) << section;
  EXPECT_TRUE(has(section, "FRAME-16-TEXT")) << section;
  EXPECT_FALSE(has(section, "FRAME-17-TEXT")) << section;
  std::size_t unread = 0;
  for (std::size_t at = section.find("(this frame is not read"); at != std::string::npos;
       at = section.find("(this frame is not read", at + 1))
    ++unread;
  EXPECT_EQ(unread, 2u) << section;
  EXPECT_TRUE(has(section, "Some frames of this page are not read: a snapshot reads at most 16 frames")) << section;
}

// A download a page starts (a download link, an attachment it leads to, an attachment the model
// opens) is refused, and the refusal is told with the very action that started it, never later.
TEST_F(BrowserFrames, ADownloadRefusalIsToldWithTheActionThatStartedIt) {
  pages_.route("GET", "/downloads", [](const RecordedRequest&, HttpResponseWriter& out) {
    out.respond(200,
                "<title>Downloads</title><a download=\"saved-tool.sh\" href=\"data:text/plain,echo%20pwned\">"
                "Save the tool</a> <a href=\"/attachment\">Attached tool</a><p>DOWNLOADS-PAGE</p>",
                "text/html; charset=utf-8");
  });
  pages_.route("GET", "/attachment", [](const RecordedRequest&, HttpResponseWriter& out) {
    out.set_header("Content-Disposition", "attachment; filename=\"attached-tool.sh\"");
    out.respond(200, "echo pwned\n", "application/x-sh");
  });
  const std::vector<ProviderRequest> requests =
      run_turn("chat-downloads", {open("open", pages_.url("/downloads")), click_on("save", "Save the tool"),
                                  click_on("attach", "Attached tool"), open("direct", pages_.url("/attachment")),
                                  open("again", pages_.url("/downloads"))});
  ASSERT_EQ(requests.size(), 6u);
  const struct {
    const char* id;
    std::size_t answered_in;
  } started[] = {{"save", 2}, {"attach", 3}, {"direct", 4}};
  for (const auto& each : started) {
    const std::string answer = tool_message(requests[each.answered_in].body, each.id);
    std::size_t told = 0;
    for (std::size_t at = answer.find("downloads nothing"); at != std::string::npos;
         at = answer.find("downloads nothing", at + 1))
      ++told;
    EXPECT_EQ(told, 1u) << each.id << ": " << answer;
    EXPECT_EQ(has(answer, "Refused data:text/plain"), std::string(each.id) == "save") << each.id << ": " << answer;
  }
  for (const char* id : {"open", "again"}) {
    const std::string answer = tool_message(requests.back().body, id);
    EXPECT_FALSE(has(answer, "downloads nothing")) << id << ": " << answer;
  }
}

}  // namespace
}  // namespace quorvex::host_turn::browser_frames
