#pragma once
// A command of the test host alone: one gate of a chat turn run with the real core, as the turn
// loop runs it at its closer, after a tool round or while it seals, so tests drive the gates (their
// side calls to a local provider, their builds in a real terminal and their events to the window).
//
//   {"id": 1, "command": "test_host_turn_gate", "args": {"gate": "quality", "threadId": "chat-1",
//    "windowLabel": "main", "model": "m", "apiKey": "k", "endpoint": "http://127.0.0.1:<port>/v1",
//    "closer": "Done.", "userRequest": "Fix it.", "editedPaths": ["a.ts"],
//    "conversation": [{"role": "user", "content": "Fix it."}], "wakeIndex": 1, "stopAfterMs": 200}}
//
// - "quality": the quality gate, then its settlement as the turn applies it (the release notice
//   included). Answers {result: "judged" | "skipped" | "cancelled", settlement: "hand_back" |
//   "redo" | "cancelled", releaseText, transition, verdict, effectiveVerdict, nextPass,
//   agentInstruction, trace, usage}; the judgement's members only when it judged.
// - "condense": the reasoning condenser on an assistant message, args "reasoning" and
//   "reasoningDetails" (the round reply's). Answers {reasoning (null: none), reasoningDetails,
//   traces, usage}.
// - "verify": the automatic verification, args "mutationReceipts" and "roundResults"; the chat is
//   first bound to the window as a turn's start binds it. Answers {receipts}.
//
// "stopAfterMs" stops the turn that long after the gate started (0: stopped before it starts).

#include <string_view>

#include "shell/app.h"
#include "shell/invoke_call.h"

namespace quorvex::test_host {

inline constexpr std::string_view kTurnGateCommand = "test_host_turn_gate";

class TurnGateCommand {
 public:
  // Takes the call when it names this command; the call is then answered later.
  bool take(shell::App& app, shell::InvokeCall& call);
};

}  // namespace quorvex::test_host
