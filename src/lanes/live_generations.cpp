#include "lanes/live_generations.h"

#include <chrono>

#include "lanes/lane_checks.h"
#include "lanes/lane_reads.h"
#include "records/record_json.h"

namespace quorvex::lanes {

std::string lane_key(std::string_view chat_id) { return std::string(kLaneKeyPrefix) + std::string(chat_id); }

Result<LiveGeneration> register_live_generation(lanes::ChatLaneState& lanes, std::string_view chat_id,
                                                const std::optional<runtime::CancellationToken>& parent) {
  // The binding is read before the registry lock is taken, never under it.
  std::optional<std::string> folder;
  if (auto binding = binding_for_chat(lanes, chat_id); binding && !is_blank_text(binding->main.folder)) {
    folder = binding->main.folder;
  }
  const std::string key = lane_key(chat_id);
  auto live = lanes.live.lock();
  if (!live.ok()) return Err(live.error());
  if (auto earlier = (*live)->find(key); earlier != (*live)->end()) {
    earlier->second.token.cancel();
    (*live)->erase(earlier);
  }
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count();
  const std::uint64_t generation = lanes.generation_counter.fetch_add(1) + 1;
  runtime::CancellationToken token = parent ? parent->child() : runtime::CancellationToken();
  (*live)->insert_or_assign(key, lanes::LiveEntry{token, generation});
  return LiveGeneration{std::string(chat_id), std::move(folder), token, ms < 0 ? 0 : ms, generation};
}

bool finish_generation_if_current(lanes::ChatLaneState& lanes, std::string_view chat_id,
                                  std::uint64_t generation) {
  std::optional<lanes::LiveEntry> removed;
  {
    auto live = lanes.live.lock();
    if (!live.ok()) return false;
    const auto it = (*live)->find(lane_key(chat_id));
    if (it == (*live)->end() || it->second.generation != generation) return false;
    removed = std::move(it->second);
    (*live)->erase(it);
  }
  return removed.has_value();  // the registry's handle is dropped here, uncancelled
}

bool finish_generation(lanes::ChatLaneState& lanes, std::string_view chat_id) {
  auto live = lanes.live.lock();
  if (!live.ok()) return true;
  const auto it = (*live)->find(lane_key(chat_id));
  if (it == (*live)->end()) return true;
  it->second.token.cancel();
  (*live)->erase(it);
  return false;
}

bool is_lane_generating(lanes::ChatLaneState& lanes, std::string_view chat_id) {
  auto live = lanes.live.lock();
  if (!live.ok()) return false;
  return (*live)->count(lane_key(chat_id)) > 0;
}

std::vector<std::string> generating_lanes(lanes::ChatLaneState& lanes) {
  std::vector<std::string> chats;
  auto live = lanes.live.lock();
  if (!live.ok()) return chats;
  auto bindings = lanes.bindings.lock();
  if (!bindings.ok()) return chats;
  for (const auto& [key, entry] : **live) {
    if (key.size() > kLaneKeyPrefix.size() && key.compare(0, kLaneKeyPrefix.size(), kLaneKeyPrefix) == 0) {
      chats.push_back(key.substr(kLaneKeyPrefix.size()));
    }
  }
  return chats;
}

const records::RecordDescription<GeneratingChatLane>& describe(records::Tag<GeneratingChatLane>) {
  using R = GeneratingChatLane;
  static const auto description = records::RecordDescription<R>("GeneratingChatLane")
                                      .required("kind", &R::kind)
                                      .offered_enum({"chat"})
                                      .required("chatId", &R::chat_id);
  return description;
}

const records::RecordDescription<GeneratingChange>& describe(records::Tag<GeneratingChange>) {
  using R = GeneratingChange;
  static const auto description = records::RecordDescription<R>("GeneratingChange")
                                      .required("generating", &R::generating)
                                      .required("chatIds", &R::chat_ids);
  return description;
}

Json lane_generating_payload(const std::vector<std::string>& chat_ids) {
  GeneratingChange change{{}, chat_ids};
  for (const auto& id : chat_ids) change.generating.push_back(GeneratingChatLane{"chat", id});
  return records::to_json_value(change);
}

void emit_lane_generating_changed(lanes::ChatLaneHost& host) {
  const auto chats = generating_lanes(host.lanes());
  host.emit(kGeneratingChangedEvent, lane_generating_payload(chats));
}

Result<LiveGeneration> start_live_generation(lanes::ChatLaneHost& host, std::string_view chat_id,
                                             const std::optional<runtime::CancellationToken>& parent) {
  auto started = register_live_generation(host.lanes(), chat_id, parent);
  if (started.ok()) emit_lane_generating_changed(host);
  return started;
}

bool end_lane_generation_if_current(lanes::ChatLaneHost& host, std::string_view chat_id,
                                    std::uint64_t generation) {
  const bool removed = finish_generation_if_current(host.lanes(), chat_id, generation);
  if (removed) emit_lane_generating_changed(host);
  return removed;
}

bool end_lane_generation(lanes::ChatLaneHost& host, std::string_view chat_id) {
  const bool nothing = finish_generation(host.lanes(), chat_id);
  if (!nothing) emit_lane_generating_changed(host);
  return nothing;
}

}  // namespace quorvex::lanes
