#pragma once
// The window a peer's Roduzazed job is shown in: the window the peer names, else one that has the
// job's folder open; when none has, the job opens a coding window on the folder and waits until its
// page has opened the folder and answers host turns.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "peer/core/peer_route.h"
#include "lanes/chat_lane_host.h"
#include "ports/windows.h"
#include "registry/window_routing.h"
#include "support/result.h"

namespace quorvex::peer {

// The first open window whose host-turn worker is ready and that shows the folder: the folder of its
// desk chat, or, for a window that has no desk chat yet, the one its worker was made ready with. A
// turn marks its window ready with its own chat's folder, and a side chat's folder (a peer's oneshot
// on another folder) is not the one the window shows.
std::optional<std::string> window_showing_folder(registry::WindowRouting& routing,
                                                 const ports::WindowDirectory& windows, lanes::ChatLaneHost& lanes,
                                                 const std::filesystem::path& folder);

// The body's `windowLabel` (or `window_label`), trimmed, when given.
std::optional<std::string> named_attach_window(const Json& body);

// The named window when given; else window_showing_folder; else the first open window the core works on the folder in
// (one opened for it whose page is still on its way).
std::optional<std::string> pick_attach_window(const PeerServices& services, const Json& body,
                                              const std::string& folder);

// A new window on the (canonical) folder, through the application's coding windows; blocks, so it
// runs on the blocking pool. "No Quorvex window shows `<folder>`, and Quorvex cannot open a window
// here." when the application has none to open.
Result<std::string> open_attach_window(const PeerServices& services, const std::string& folder);

struct WindowShowingWait {
  std::chrono::milliseconds deadline{20'000};
  std::chrono::milliseconds poll{50};
};

// Suspends until the window's host-turn worker is ready with the folder open (then none), else the
// peer's reply: 502 "Quorvex window `<label>` was closed before it opened `<folder>`.", 504 "Quorvex
// window `<label>` did not open `<folder>` within <ms>ms." or, once `stop` is cancelled (the peer went
// away), 503.
runtime::Task<std::optional<PeerReply>> await_window_showing(registry::WindowRouting& routing,
                                                             const ports::WindowDirectory& windows,
                                                             runtime::CancellationToken stop, std::string label,
                                                             std::string folder, WindowShowingWait wait = {});

}  // namespace quorvex::peer
