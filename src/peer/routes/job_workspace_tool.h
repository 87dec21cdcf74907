#pragma once
// One Roduzazed workspace tool for a job a peer drives, run by the desktop's host backend in the
// job's coding thread (the body's `threadId` when it is one of the job's two threads, else thread
// A), so every path it touches is judged against the project folder that thread is bound to.

#include <string>

#include "orchestrator/host/host_backend.h"
#include "peer/core/peer_route.h"

namespace quorvex::peer {

inline constexpr const char* kHandoffTool = "files_to_pass_coding_agent_this_turn";

// The tool's call arguments: an object as given, a text holding a JSON object parsed, else {}.
Json tool_arguments(const Json& body);

// {ok: true, resultText}; the hand-off adds depositBlocks, narrowToPaths (null when it keeps no
// exact set) and currentVersionsCleared.
OrderedJson tool_outcome_body(const std::string& tool_name, const orchestrator::host::WorkspaceToolOutcome& outcome);

// POST /v1/roduzazed-tool; see job_routes.h.
runtime::Task<PeerReply> run_peer_workspace_tool(PeerRouteCall call);

}  // namespace quorvex::peer
