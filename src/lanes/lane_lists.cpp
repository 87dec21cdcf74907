#include "lanes/lane_lists.h"

#include "lanes/lane_checks.h"
#include "lanes/lane_reads.h"
#include "support/text.h"

namespace quorvex::lanes {

std::optional<std::string> first_open_chat(const std::vector<std::string>& candidates,
                                           const std::set<std::string>& open) {
  for (const auto& chat : candidates) {
    if (open.count(chat) > 0) return chat;
  }
  return std::nullopt;
}

std::optional<std::string> first_open_chat_of_folder(lanes::ChatLaneState& lanes,
                                                     const std::vector<std::string>& candidates,
                                                     const std::set<std::string>& open, std::string_view folder) {
  for (const auto& chat : candidates) {
    if (open.count(chat) == 0) continue;
    const auto binding = binding_for_chat(lanes, chat);
    if (!binding || is_same_path(binding->main.folder, folder)) return chat;
  }
  return std::nullopt;
}

bool is_in_flight_status(std::string_view status) {
  const std::string_view clean = trim_white_space(status);
  return clean == "running" || clean == "paused" || clean == "cancelling";
}

}  // namespace quorvex::lanes
