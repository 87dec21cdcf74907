#pragma once
// The projects a remote device can pick: every window's desk chat and seated side chats that have
// a folder, each chat once, named by its thread's stored title (else its folder's last name).

#include "brain/history_stores.h"
#include "lanes/chat_lane_host.h"
#include "ports/gateway_control.h"

namespace quorvex::gateway {

// The desks in the lanes' window order, then the side chats, the one that changed last first; only the
// focused window's desk is active. Reads brain stores: not on a runtime worker.
std::vector<ports::GatewayProject> list_gateway_projects(lanes::ChatLaneHost& lanes, const std::string& focused_label,
                                                         brain::HistoryStores& stores);

// The folder's last path component, or "Workspace" when it has none.
std::string folder_display_name(const std::string& folder);

}  // namespace quorvex::gateway
