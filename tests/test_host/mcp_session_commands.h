#pragma once
// Commands of the test host alone (the page has none such: the agent's MCP tool opens and calls
// sessions inside chat turns), so host tests reach the application's MCP session registry as a
// turn would:
//
//   {"id": 1, "command": "test_host_mcp_open", "args": {"server": <McpServerPayload>}}
//     -> {"tools": [{"name", "description"}...]}: the connection of the record (read as this
//        computer's window's own, with the secrets stored for its id) opened in the registry
//   {"id": 2, "command": "test_host_mcp_call",
//    "args": {"serverId": "...", "tool": "...", "arguments": {...}, "timeoutMs": 45000}}
//     -> the tool's text, through a copy of the live session's handle

#include <string_view>

#include "shell/app.h"
#include "shell/invoke_call.h"

namespace quorvex::test_host {

inline constexpr std::string_view kMcpOpenCommand = "test_host_mcp_open";
inline constexpr std::string_view kMcpCallCommand = "test_host_mcp_call";

// Takes the call when it names one of these commands; the call is then answered later.
bool take_mcp_session_command(shell::App& app, shell::InvokeCall& call);

}  // namespace quorvex::test_host
