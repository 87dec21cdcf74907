#pragma once
// A command of the test host alone: a chat turn started as a start that did not come through the
// window's own command path would be (a remote caller's), so host tests can show what such a turn
// may not do: its settings are prepared with the untrusted origin, and an MCP server in them that
// names a process to start is neither offered nor run.
//
//   {"id": 1, "command": "test_host_remote_chat_turn_start", "args": {"request": {...}}, "window": "main"}
//
// The request and the answer are those of `vantor_host_chat_turn_start`.

#include <string_view>

#include "shell/app.h"
#include "shell/invoke_call.h"

namespace quorvex::test_host {

inline constexpr std::string_view kRemoteChatTurnStartCommand = "test_host_remote_chat_turn_start";

// Takes the call when it names this command; the call is then answered later.
bool take_remote_chat_turn_start(shell::App& app, shell::InvokeCall& call);

}  // namespace quorvex::test_host
