#pragma once
// A peer attaches a Roduzazed job it drives (run owner "tolvaris_peer") to the desktop: the job is
// filed in the job table, its two coding threads are seated in the project folder (or, for a job
// the peer attached before, kept), the job and its threads are routed to one window (one that has
// the folder open, else a coding window opened on it: job_attach_window.h), and that window is
// asked ("attach") to show them. What the attach filed is taken back when the window
// cannot be asked or refuses (the record of an earlier attach is put back); the threads it created
// stay in the brain store.

#include "peer/core/peer_route.h"

namespace quorvex::peer {

// POST /v1/attach; see job_routes.h.
runtime::Task<PeerReply> attach_peer_job(PeerRouteCall call);

}  // namespace quorvex::peer
