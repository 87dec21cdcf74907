#pragma once
// List steps over the chat lanes' own records: picking an open chat for a
// desk folder and keeping the Roduzazed jobs that are still in flight.

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "lanes/chat_lane_state.h"

namespace quorvex::lanes {

// The first candidate that is in `open` (exact match).
std::optional<std::string> first_open_chat(const std::vector<std::string>& candidates,
                                           const std::set<std::string>& open);
// The same, passing over candidates bound to another folder than `folder`.
std::optional<std::string> first_open_chat_of_folder(lanes::ChatLaneState& lanes,
                                                     const std::vector<std::string>& candidates,
                                                     const std::set<std::string>& open, std::string_view folder);

// Whether a job status (trimmed) is "running", "paused" or "cancelling".
bool is_in_flight_status(std::string_view status);

}  // namespace quorvex::lanes
