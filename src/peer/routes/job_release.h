#pragma once
// A peer hands a Roduzazed job back: the job is settled in the job table with the peer's completion,
// the job's window hears it (the "release" notice), the job is no longer routed to that window and
// leaves the set of jobs the user stopped.

#include "peer/core/peer_route.h"
#include "records/stored/peer_release.h"

namespace quorvex::peer {

inline constexpr const char* kInvalidCompletion = "Invalid Roduzazed completion receipt: ";

// "done", "blocked", "failed" or "cancelled".
const char* completion_status_word(records::stored::PeerCompletionStatus status);

// POST /v1/release; see job_routes.h.
runtime::Task<PeerReply> release_peer_job(PeerRouteCall call);

}  // namespace quorvex::peer
