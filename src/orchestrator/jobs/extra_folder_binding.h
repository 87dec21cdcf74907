#pragma once
// The extra folders of a Roduzazed start attached to both of the job's chats: each folder that is
// not blank and not the project folder itself goes to the first chat (whose failure is the call's)
// and to the second (whose failure is dropped), then every window hears
// `vantor://chat-lane-binding-changed` for the two chats, each carrying the project folder.

#include <string>
#include <string_view>
#include <vector>

#include "lanes/chat_lane_host.h"
#include "records/stored/roduzazed_requests.h"
#include "support/result.h"

namespace quorvex::orchestrator::jobs {

inline constexpr const char* kChatLaneBindingChangedEvent = "vantor://chat-lane-binding-changed";

// Without a chat-lane host nothing is attached and nothing is sent.
Status bind_extra_folders_to_chats(lanes::ChatLaneHost* lanes, std::string_view first_chat,
                                   std::string_view second_chat, std::string_view project_folder,
                                   const std::vector<records::stored::AttachedLaneFolder>& folders);

}  // namespace quorvex::orchestrator::jobs
