#pragma once
// The peer routes that make the running app take a chat turn or open a chat: each reads its body,
// resolves the LLM settings (the body's own, llm::read_request_llm_overlay, else the ones the
// window seated) and goes through agent/start or the orchestrator's controller, never through the
// window's commands.

#include "peer/core/peer_route.h"

namespace quorvex::peer {

// POST /v1/oneshot {folder, prompt}: one coding turn in a new, empty side chat of the folder, the
// user's turn (its edits wait for the user's approval in the window); answers when the turn ends:
// {ok, threadId, turnId, status ("turn_complete", "failed", "cancelled"), assistantText, error}.
runtime::Task<PeerReply> oneshot_route(PeerRouteCall call);

// POST /v1/handle {folder, prompt}: a new chat of the folder is taken over by Roduzazed Lite;
// answers once the job is under way (its intent call minted the job's stop) with the Lite start's
// answer and {ok: true, threadId, jobId}, or fails with the reason the job ended or paused first.
runtime::Task<PeerReply> handle_route(PeerRouteCall call);

// POST /v1/message {threadId, message, mode, jobId, polishDirectives, workspaceRoot, llm...}: one
// turn on an existing chat through the backend host turn dispatch; the user's turn unless the mode
// names the Roduzazed. Answers when the turn ends, with its receipt.
runtime::Task<PeerReply> message_route(PeerRouteCall call);

// POST /v1/desk {folder}: opens the folder as the workspace of the main window's desk chat.
runtime::Task<PeerReply> desk_route(PeerRouteCall call);

}  // namespace quorvex::peer
