#pragma once
// A command of the test host alone: one round of tool calls of a chat run through the agent tool
// dispatcher, as a chat turn runs the calls of one model reply, so tests drive the tool arms (and
// the window requests they raise) with the real core.
//
//   {"id": 1, "command": "test_host_tool_round",
//    "args": {"threadId": "chat-1", "windowLabel": "main", "turnId": "turn-1",
//             "calls": [{"id": "call_1", "name": "workspace_read_files", "arguments": {...}}],
//             "metadata": {...}, "viaRoduzazed": false,
//             "sideCallModel": "m", "apiKey": "k", "endpoint": "http://127.0.0.1:<port>/v1/chat/completions",
//             "folderTree": "...", "stopAfterMs": 200, "requestTimeoutMs": 500, "liveTurn": true,
//             "mcpServers": [<McpServerPayload>...]}}
//
// The answer is the round's JSON (results, toolEvents, sideTraces, sideUsage...). The repeat
// tracker of each thread lives on from round to round, as a turn's does; "folderTree" is the
// workspace map's folder tree the turn holds; "stopAfterMs" stops the round's turn that long after
// it started. "requestTimeoutMs" shortens how long the round's requests to the window (edit
// approvals, questions) wait for an answer. With "liveTurn" the round runs as the chat's live
// generation, so the window's `vantor_host_chat_turn_stop` stops it. "mcpServers" are the MCP
// servers of the turn, read as the window's own settings (so those that name a program may start it).

#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "shell/app.h"
#include "shell/invoke_call.h"
#include "agent/core/round/tool_repeat_tracker.h"

namespace quorvex::test_host {

inline constexpr std::string_view kToolRoundCommand = "test_host_tool_round";

class ToolRoundCommand {
 public:
  // Takes the call when it names this command; the call is then answered later.
  bool take(shell::App& app, shell::InvokeCall& call);

 private:
  std::mutex mutex_;
  std::map<std::string, tools::ToolRepeatTracker> trackers_;  // by thread id
};

}  // namespace quorvex::test_host
