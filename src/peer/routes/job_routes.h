#pragma once
// The peer routes of a Roduzazed job that a peer drives (run owner "tolvaris_peer"): the window's
// cooperation is asked through the host-turn request protocol (30-second time-out), the job's
// workspace tools and framework scaffold run on the desktop's host backend.

#include "peer/core/peer_route.h"

namespace quorvex::peer {

// POST /v1/ensure-thread {jobId, ...}: host-turn action "ensure_thread".
runtime::Task<PeerReply> ensure_thread_route(PeerRouteCall call);
// POST /v1/attach {rootPath, jobId, outcomeIntent, ...}: clears the job from the cancelled set,
// seats the job's two coding threads and asks the window ("attach").
runtime::Task<PeerReply> attach_route(PeerRouteCall call);
// POST /v1/prep {jobId, threadId, salienceQuery, ...}: host-turn action "begin_prep".
runtime::Task<PeerReply> prep_route(PeerRouteCall call);
// POST /v1/cancel {jobId, ...}: host-turn action "cancel".
runtime::Task<PeerReply> cancel_route(PeerRouteCall call);
// POST /v1/release {jobId, completion}: finishes the job with the peer's completion, unbinds its
// window, tells the window ("release"), clears the cancelled set; {"ok":true,"status":"released","jobId"}.
runtime::Task<PeerReply> release_route(PeerRouteCall call);
// POST /v1/roduzazed-tool {jobId, name, arguments, ...}: one Roduzazed workspace tool.
runtime::Task<PeerReply> roduzazed_tool_route(PeerRouteCall call);
// POST /v1/install-framework {threadId, framework, frameworkRootPath}: the pinned scaffold inside the
// chat's bound folder, after the user agreed in the window.
runtime::Task<PeerReply> install_framework_route(PeerRouteCall call);

}  // namespace quorvex::peer
