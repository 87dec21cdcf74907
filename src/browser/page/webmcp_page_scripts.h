#pragma once
// The page-side scripts that list a page's WebMCP tools and run one of them. A page registers its
// tools on `document.modelContext` or `navigator.modelContext`; the list is read from its `tools`
// (an array, a Map or an object of tools) or from a `listTools()`/`getTools()` method, and a tool
// runs through the context's `executeTool(name, args)`/`callTool(name, args)` or the tool's own
// `execute(args)`.

#include <string>
#include <string_view>

namespace quorvex::browser {

// Evaluated with awaitPromise and returnByValue: an array of {name, description, inputSchema}, empty
// when the page registers none or does not answer within `wait_ms`.
std::string webmcp_list_expression(int wait_ms);

// Evaluated with awaitPromise and returnByValue: {ok: true, result: <the tool's value>} or {ok: false,
// error: <text>}. `arguments_json` is a JSON object text.
std::string webmcp_execute_expression(std::string_view tool_name, std::string_view arguments_json);

}  // namespace quorvex::browser
