// A page's WebMCP tools, whichever interface it registers them on, listed in the page text and run
// with arguments on a real headless chromium: the browser's own `document.modelContext`, the older
// `navigator.modelContext` with `registerTool`/`unregisterTool` or `provideContext`, and a page's own
// object with `listTools()`/`executeTool(name, args)`, also where a page's script adds those to the
// older interface the agent's browser supplies. A tool that throws is a failed run that says
// what it threw.
#include <string>

#include "browser/actions/agent_browser_fixture.h"

namespace quorvex::browser {
namespace {

using testing::AgentBrowserTest;

// The two tools every page registers, the interface's own code around them.
constexpr const char* kToolsScript = R"JS(
  const add = {
    name: 'add',
    description: 'Adds two numbers and shows the sum',
    inputSchema: {type: 'object', properties: {a: {type: 'number'}, b: {type: 'number'}}},
    execute: async ({a, b}) => { document.getElementById('sum').textContent = 'Sum ' + (a + b); return {sum: a + b}; },
  };
  const explode = {name: 'explode', description: 'Always fails', execute: () => { throw new Error('boom'); }};
  const stale = {name: 'stale', description: 'Taken back before anyone asks', execute: () => 'stale'};
)JS";

std::string tool_page(const std::string& registration) {
  return std::string("<!doctype html><title>Calculator</title><body><p id=\"sum\">No sum</p>"
                     "<p id=\"native\"></p><script>") +
         kToolsScript +
         "document.getElementById('native').textContent = typeof ModelContext === 'function' && "
         "document.modelContext instanceof ModelContext ? 'Browser interface' : 'No browser interface';\n" +
         registration + "</script></body>";
}

TEST_F(AgentBrowserTest, EachWebMcpInterfaceListsItsToolsAndRunsThem) {
  const struct {
    const char* path;
    const char* registration;
  } pages[] = {
      {"/document", R"JS(
        document.modelContext.registerTool(add, {signal: new AbortController().signal});
        document.modelContext.registerTool(explode);
      )JS"},
      {"/document-abort", R"JS(
        const taken = new AbortController();
        document.modelContext.registerTool(stale, {signal: taken.signal}).catch(() => {});
        taken.abort();
        document.modelContext.registerTool(add);
        document.modelContext.registerTool(explode);
      )JS"},
      {"/navigator-register", R"JS(
        navigator.modelContext.registerTool(add);
        navigator.modelContext.registerTool(stale);
        navigator.modelContext.registerTool(explode);
        navigator.modelContext.unregisterTool('stale');
      )JS"},
      {"/navigator-provide", R"JS(
        navigator.modelContext.provideContext({tools: [stale]});
        navigator.modelContext.provideContext({tools: [add, explode]});
      )JS"},
      {"/polyfill-on-the-supplied-object", R"JS(
        const context = navigator.modelContext;
        context.registerTool(add);
        context.listTools = async () => [explode];
        context.executeTool = async (name, args) => {
          if (name !== 'explode') throw new Error('Tool not found: ' + name);
          return explode.execute(args);
        };
      )JS"},
      {"/polyfill", R"JS(
        const tools = new Map([[add.name, add], [explode.name, explode]]);
        Object.defineProperty(navigator, 'modelContext', {configurable: true, value: {
          listTools: async () => [...tools.values()].map(t => ({
              name: t.name, description: t.description,
              inputSchema: JSON.stringify(t.inputSchema || {type: 'object'})})),
          executeTool: async (name, args) => {
            if (!tools.has(name)) throw new Error('Tool not found: ' + name);
            return tools.get(name).execute(args);
          },
        }});
      )JS"},
  };
  for (const auto& page : pages) {
    SCOPED_TRACE(page.path);
    serve(page.path, tool_page(page.registration));
  }
  // One page's checks; a failed step ends that page's checks only.
  auto check_page = [&](const std::string& path) {
    BrowserActionOutcome opened = inspect(server_.url(path), "chat");
    ASSERT_TRUE(opened.ok) << opened.summary;
    EXPECT_NE(opened.page_text->find("Browser interface"), std::string::npos)
        << "the agent browser has the browser's own interface: " << *opened.page_text;
    EXPECT_NE(opened.snapshot->find("WEBMCP tools (2) — call browser_webmcp with the exact name:\n"), std::string::npos)
        << *opened.snapshot;
    EXPECT_NE(opened.snapshot->find("- add: Adds two numbers and shows the sum\n"
                                    "  input: {\"properties\":{\"a\":{\"type\":\"number\"},\"b\":{\"type\":\"number\"}},"
                                    "\"type\":\"object\"}\n"
                                    "- explode: Always fails"),
              std::string::npos)
        << *opened.snapshot;
    EXPECT_EQ(opened.snapshot->find("stale"), std::string::npos) << *opened.snapshot;

    BrowserActionRequest call;
    call.action = "webmcp";
    call.chat_key = "chat";
    call.target = "add";
    call.webmcp_arguments = R"({"a":2,"b":3})";
    BrowserActionOutcome ran = act(call);
    ASSERT_TRUE(ran.ok) << ran.summary;
    EXPECT_EQ(ran.summary, R"(WebMCP tool add returned: {"sum":5})");
    EXPECT_NE(act("page_text", "chat").page_text->find("Sum 5"), std::string::npos);

    call.target = "explode";
    call.webmcp_arguments.reset();
    BrowserActionOutcome failed = act(call);
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.error, "WebMCP execute failed. boom");
    call.target = "missing";
    EXPECT_EQ(act(call).error, "WebMCP execute failed. No WebMCP tool named missing.");
  };
  for (const auto& page : pages) {
    SCOPED_TRACE(page.path);
    check_page(page.path);
  }
}

}  // namespace
}  // namespace quorvex::browser
