#pragma once
// The chats whose host turn task still runs in this process, from the turn's start to the end of its
// task (its seal and last store included), and a wait for them to end. A stop ends a chat's live
// generation at once while its turn winds down and stores what it has; whoever must come after that
// store (a chat's deletion or archiving) waits here.

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/runtime.h"

namespace quorvex::host_turn {

class ChatTurnTask {
 public:
  // Held by a turn task for the chat for its whole life. Move-only.
  explicit ChatTurnTask(std::string chat_id);
  ChatTurnTask(ChatTurnTask&& other) noexcept : chat_id_(std::move(other.chat_id_)) { other.chat_id_.clear(); }
  ChatTurnTask& operator=(ChatTurnTask&&) = delete;
  ChatTurnTask(const ChatTurnTask&) = delete;
  ChatTurnTask& operator=(const ChatTurnTask&) = delete;
  ~ChatTurnTask();

 private:
  std::string chat_id_;
};

// Whether a turn task of the chat runs.
bool chat_turn_running(std::string_view chat_id);

// Suspends until no turn task of these chats runs, or until `limit` has passed; whether they all ended.
runtime::Task<bool> chat_turns_ended(std::vector<std::string> chat_ids, std::chrono::milliseconds limit);

}  // namespace quorvex::host_turn
