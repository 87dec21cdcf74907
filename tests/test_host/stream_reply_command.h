#pragma once
// A command of the test host alone (the page has no such command): one streamed model reply of a
// chat carried through the turn's stream feed to the window, as a chat turn carries it, so tests
// see the feed events a streamed reply makes.
//
//   {"id": 1, "command": "test_host_stream_reply",
//    "args": {"windowLabel": "main", "chatId": "chat-1", "endpoint":
//    "http://127.0.0.1:<port>/chat/completions"}}
//
// It starts the feed, marks the attempt, streams the reply from the endpoint into the feed and
// flushes it; a failed reply then seals the turn. The answer ({"content", "toolCalls"} or the
// call's error text) comes after the last event.

#include <string_view>

#include "http/transfer_loop.h"
#include "shell/app.h"
#include "shell/invoke_call.h"

namespace quorvex::test_host {

inline constexpr std::string_view kStreamReplyCommand = "test_host_stream_reply";

class StreamReplyCommand {
 public:
  // Takes the call when it names this command; the call is then answered later.
  bool take(shell::App& app, shell::InvokeCall& call);

 private:
  http::TransferLoop transfers_;  // drives the model streams
};

}  // namespace quorvex::test_host
