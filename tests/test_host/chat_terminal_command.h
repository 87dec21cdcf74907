#pragma once
// A command of the test host alone: a terminal session started for a chat, in the chat's main bound
// folder of the window's terminal host, owned by the chat as the sessions of the agent's own
// terminal runs are (a session the window starts with `vantor_execute_command` belongs to no chat,
// so the chat's terminal control never sees it). Tests use it to have live sessions for
// `terminal_send` and `terminal_stop`. With "origin": "app" the session is the app's own, as those of
// its dependency repairs and checks are (never offered to the model).
//
//   {"id": 1, "command": "test_host_start_chat_terminal",
//    "args": {"threadId": "chat-1", "command": "sleep 300"}, "window": "main"}
//
// The answer is {"sessionId", "initialStatus"}; the session's boundary and completion events go to
// the calling window.

#include <string_view>

#include "shell/app.h"
#include "shell/invoke_call.h"

namespace quorvex::test_host {

inline constexpr std::string_view kStartChatTerminalCommand = "test_host_start_chat_terminal";

// Takes the call when it names this command; the call is then answered later.
bool take_chat_terminal_start(shell::App& app, shell::InvokeCall& call);

}  // namespace quorvex::test_host
