#pragma once
// The page-side scripts of WebMCP: the bridge each page of the agent browser starts with, the list
// of a page's tools, and the run of one.
//
// A page registers its tools on `document.modelContext` (the browser's own interface:
// `registerTool(tool)`, read back with `getTools()` and run with `executeTool(registeredTool, input)`,
// which answers the result as JSON text) or on `navigator.modelContext` (the older interface:
// `provideContext({tools})`, `registerTool`, `unregisterTool`, `clearContext`). Where the browser has
// no `navigator.modelContext`, the bridge supplies that older interface, with `getTools()` and
// `executeTool()` of the same shape, so both are read alike (through the methods they had when the
// page started). A page's own object (a polyfill), or what a page's script adds to one of those, is
// read from its `tools` (an array, a Map or an object of tools) or a `listTools()`/`getTools()`
// method, and a tool runs through `executeTool(name, args)`/`callTool(name, args)` or the tool's own
// `execute(args)`.

#include <string>
#include <string_view>

namespace quorvex::browser {

// Evaluated at the start of every document of the agent browser's pages (before the page's own
// scripts): supplies `navigator.modelContext` where the browser has none, and keeps what each tool
// registered on the browser's own interface last threw (the browser answers a failed run only with
// a general error). Does nothing on a page that is no secure context, as the browser's interface.
std::string_view webmcp_bridge_script();

// Evaluated with awaitPromise and returnByValue: an array of {name, description, inputSchema}, empty
// when the page registers none or does not answer within `wait_ms`.
std::string webmcp_list_expression(int wait_ms);

// Evaluated with awaitPromise and returnByValue: {ok: true, result: <the tool's value>} or {ok: false,
// error: <text>}. `arguments_json` is a JSON object text.
std::string webmcp_execute_expression(std::string_view tool_name, std::string_view arguments_json);

}  // namespace quorvex::browser
