#pragma once
// The projects a remote device can pick: every window's desk chat and seated side chats that have
// a folder, each chat once, named by its thread's stored title (else its folder's last name).

#include "brain/history_stores.h"
#include "lanes/chat_lane_host.h"
#include "support/json.h"

namespace quorvex::gateway {

// [{id, chatId, windowLabel, name, path, kind "desk"|"side", active}], in the lanes' window
// order; only the focused window's desk is active. Reads brain stores: not on a runtime worker.
Json list_gateway_projects(lanes::ChatLaneHost& lanes, const std::string& focused_label, brain::HistoryStores& stores);

// The folder's last path component, or "Workspace" when it has none.
std::string folder_display_name(const std::string& folder);

}  // namespace quorvex::gateway
