#pragma once
// The live generations of the chat lanes: per lane the one turn that is
// producing a reply now, with its cancellation token and generation number.
// Lane keys are "chat:" and the chat id exactly as passed (not trimmed).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lanes/chat_lane_host.h"
#include "records/description.h"
#include "runtime/cancellation.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::lanes {

inline constexpr std::string_view kLaneKeyPrefix = "chat:";
inline constexpr const char* kGeneratingChangedEvent = "vantor://chat-lane-generating-changed";

struct LiveGeneration {
  std::string chat_id;                       // as passed
  std::optional<std::string> bound_folder;   // the chat's main folder, when bound and not blank
  runtime::CancellationToken token;          // the registry holds a second handle
  std::int64_t started_at_ms = 0;            // Unix epoch milliseconds; 0 before the epoch
  std::uint64_t generation = 0;
};

std::string lane_key(std::string_view chat_id);

// Registers a new generation, cancelling the lane's earlier one. The token is a
// child of `parent` when one is given.
Result<LiveGeneration> register_live_generation(lanes::ChatLaneState& lanes, std::string_view chat_id,
                                                const std::optional<runtime::CancellationToken>& parent);
// Removes the lane's entry when it is still this generation (token not cancelled);
// true when it removed it.
bool finish_generation_if_current(lanes::ChatLaneState& lanes, std::string_view chat_id,
                                  std::uint64_t generation);
// Removes and cancels the lane's entry: false when it did, true when there was
// nothing to remove (or the lock had failed).
bool finish_generation(lanes::ChatLaneState& lanes, std::string_view chat_id);
bool is_lane_generating(lanes::ChatLaneState& lanes, std::string_view chat_id);
// Chat ids of the generating lanes (live registry lock, then bindings lock);
// empty when either lock has failed.
std::vector<std::string> generating_lanes(lanes::ChatLaneState& lanes);

// The same with the event to every window, sent through the host's app handle.
Result<LiveGeneration> start_live_generation(lanes::ChatLaneHost& host, std::string_view chat_id,
                                             const std::optional<runtime::CancellationToken>& parent);
bool end_lane_generation_if_current(lanes::ChatLaneHost& host, std::string_view chat_id,
                                    std::uint64_t generation);
bool end_lane_generation(lanes::ChatLaneHost& host, std::string_view chat_id);
// {"generating": [LaneId...], "chatIds": [...]}; nothing without an app handle.
void emit_lane_generating_changed(lanes::ChatLaneHost& host);
Json lane_generating_payload(const std::vector<std::string>& chat_ids);

// The payload of kGeneratingChangedEvent, described for the page's types: the generating chats as lanes
// ({"kind": "chat", "chatId"}) and as ids, in the same order.
struct GeneratingChatLane {
  std::string kind = "chat";
  std::string chat_id;
};
const records::RecordDescription<GeneratingChatLane>& describe(records::Tag<GeneratingChatLane>);
struct GeneratingChange {
  std::vector<GeneratingChatLane> generating;
  std::vector<std::string> chat_ids;
};
const records::RecordDescription<GeneratingChange>& describe(records::Tag<GeneratingChange>);

}  // namespace quorvex::lanes
