#pragma once
// A command of the test host alone: a running Roduzazed job that a peer runs (run owner
// "tolvaris_peer") filed in the application's job table, as a peer's attach files it, so tests stop
// it with the window's own cancel commands.
//
//   {"id": 1, "command": "test_host_peer_job", "args": {"jobId": "job-1", "threadId": "chat-1"}}
//
// With "own": true the job is the window's own (run owner "vantor_host") instead.
// Answers null; "jobId is required." for a blank id.

#include <string_view>

#include "shell/app.h"
#include "shell/invoke_call.h"

namespace quorvex::test_host {

inline constexpr std::string_view kPeerJobCommand = "test_host_peer_job";

// Takes the call when it names this command, and answers it.
bool take_peer_job(shell::App& app, shell::InvokeCall& call);

}  // namespace quorvex::test_host
