// A whole window turn whose model uses a page's WebMCP tools, through the test host against the
// scripted provider, on a real headless Chromium: the page registers its tools on the browser's own
// `document.modelContext`; the model reads them in the live browser section, runs one with
// arguments and reads its result, and a tool that throws comes back as a tool error naming what it
// threw.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/host_turn_fixture.h"
#include "testing/local_http_server.h"

namespace quorvex::host_turn::webmcp_turn {
namespace {

using testing::HttpResponseWriter;
using testing::ProviderRequest;
using testing::RecordedRequest;
using testing::live_browser_section;
using testing::tool_message;
constexpr const char* kNone = testing::kNoToolMessage;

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

class WebMcpTurn : public testing::HostTurnTest {
 protected:
  WebMcpTurn() {
    pages_.route("GET", "/todo", [](const RecordedRequest&, HttpResponseWriter& out) {
      out.respond(200, kTodoPage, "text/html; charset=utf-8");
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

TEST_F(WebMcpTurn, TheModelRunsAPagesToolAndHearsOfOneThatThrows) {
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
  auto offered = [](const ProviderRequest& request, const std::string& name) {
    for (const Json& tool : request.body.value("tools", Json::array()))
      if (tool["function"].value("name", "") == name) return true;
    return false;
  };
  EXPECT_FALSE(offered(requests[0], "browser_webmcp"));
  EXPECT_TRUE(offered(requests[1], "browser_webmcp"));

  const std::string added = tool_message(requests[2].body, "call_add");
  EXPECT_NE(added.find(R"(WebMCP tool add_todo returned: {"added":"buy milk","count":1})"), std::string::npos)
      << added;
  EXPECT_NE(live_browser_section(requests[2].body).find("buy milk"), std::string::npos)
      << live_browser_section(requests[2].body);
  const std::string cleared = tool_message(requests[3].body, "call_clear");
  EXPECT_NE(cleared.find("WebMCP execute failed. The list is locked"), std::string::npos) << cleared;

  std::vector<Json> receipts;
  for (const Json& result : events.feed("tool_results"))
    for (const Json& receipt : result["delta"]["events"]) receipts.push_back(receipt);
  ASSERT_EQ(receipts.size(), 3u);
  EXPECT_EQ(receipts[1]["status"], "done") << receipts[1].dump();
  EXPECT_EQ(receipts[2]["status"], "error") << receipts[2].dump();
}

}  // namespace
}  // namespace quorvex::host_turn::webmcp_turn
