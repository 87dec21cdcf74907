#pragma once
// A peer attaches a Roduzazed job it drives (run owner "tolvaris_peer") to the desktop: the job is
// filed in the job table, its two coding threads are seated in the project folder (or, for a job
// the peer attached before, kept), the job and its threads are routed to one window, and that
// window is asked ("attach") to show them. What the attach filed is taken back when the window
// cannot be asked or refuses (the record of an earlier attach is put back); the threads it created
// stay in the brain store.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "peer/core/peer_route.h"
#include "ports/windows.h"
#include "registry/window_routing.h"

namespace quorvex::peer {

// The first open window whose host-turn worker has the folder open.
std::optional<std::string> window_showing_folder(registry::WindowRouting& routing,
                                                 const ports::WindowDirectory& windows,
                                                 const std::filesystem::path& folder);

// The window that shows an attached job: the body's `windowLabel` (or `window_label`) when given;
// else the first open window whose host-turn worker has the project folder open; else the open
// window the job is bound to already; else the focused window; else the first open window.
std::optional<std::string> pick_attach_window(registry::WindowRouting& routing, const ports::WindowDirectory& windows,
                                              const Json& body, const std::string& project_folder,
                                              const std::string& job_id);

// POST /v1/attach; see job_routes.h.
runtime::Task<PeerReply> attach_peer_job(PeerRouteCall call);

}  // namespace quorvex::peer
